// The controls of the application as a journey reaches them: found in the
// accessibility tree by their role and name, as a screen reader finds them,
// and pressed through their accessible action, or clicked in the middle of
// the box the tree gives where only a pointer does it (a right click, a
// Ctrl-click, a double click). Every call waits for what it looks for.
#pragma once

#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The accessible name the application gives itself.
inline const QString kJourneyApp = QStringLiteral("Korvane");

// Waits until a showing control has `role` ("push button", or several as
// "check box|toggle button") and a name matching `name` (a regular
// expression); `index` picks among several in tree order (-1: the last).
// Nothing, and `why`, when none shows in time.
std::optional<AtspiNode> waitForControl(const QString& role, const QString& name, QString* why, int timeoutMs = kHangMs,
                                        int index = 0);
// Waits for the control to come to rest (a menu or a sheet still moving in
// shows at another place each time: its box is the same on two readings in
// a row).
std::optional<AtspiNode> waitForControlAtRest(const QString& role, const QString& name, QString* why, int index = 0);
// Waits for the control and presses it ("Press").
bool pressControl(const QString& role, const QString& name, QString* why, int timeoutMs = kHangMs, int index = 0);
// Waits for the control to come to rest (a menu or a sheet still moving in
// shows at another place each time) and clicks the middle of its box.
bool clickControl(const JourneyDesktop& desktop, const QString& role, const QString& name, QString* why,
                  const QString& modifier = {}, int button = 1, int index = 0);
bool doubleClickControl(const JourneyDesktop& desktop, const QString& role, const QString& name, QString* why,
                        int index = 0);
// Waits until the keys are on a save dialog's field named "File name" and
// reads the name in it as a screen reader does (where the keys are instead,
// in angle brackets, when they do not get there in time).
QString keysOnFileName(int timeoutMs = kHangMs);
// Waits for the control and hands it the key focus (a field to type in).
bool focusControl(const QString& role, const QString& name, QString* why, int timeoutMs = kHangMs, int index = 0);
// Waits until no showing control has `role` and such a name.
bool waitForNoControl(const QString& role, const QString& name, QString* why, int timeoutMs = kHangMs);
// Waits until the showing radio buttons named in `chosen` are checked and
// those named in `others` are not: one choice of several, as a screen reader
// hears which is chosen. False, and `why` (the tree read last), when they do
// not read so in time.
bool waitForChoices(const QStringList& chosen, const QStringList& others, QString* why, int timeoutMs = kHangMs);
// The bar's "Menu", then the entry named `screen` (a regular expression) in
// it, each pressed over the accessibility bus.
bool goToScreen(const QString& screen, QString* why);
// The application's tree now, as text (for a failure's message).
std::string treeNow();
