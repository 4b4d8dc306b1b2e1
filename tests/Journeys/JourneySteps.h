// Steps journeys share beyond the desktop itself: finding a control by the
// role and name a screen reader gets (with where it lies on the screen),
// clicking it with the pointer, and a stand-in for the desktop's opener that
// records what the application asked it to open.
#pragma once

#include "tests/Journeys/JourneyDesktop.h"

#include <QList>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct JourneyControl {
    QString role;
    QString name;
    QRect box; // on the screen
    bool showing = false;
};

// The showing objects of the application named `appName` whose role is
// `role` (one name, or several as "check box|toggle button") and whose name matches `name`, in tree order, with their boxes on
// the screen; nothing (and `why`) when the tree cannot be read.
std::optional<QList<JourneyControl>> journeyControls(const QString& appName, const QString& role,
                                                     const QRegularExpression& name, QString* why);
// Waits until such a control shows with a box on the screen, then clicks
// its middle.
bool journeyClickControl(const JourneyDesktop& desktop, const QString& role, const QRegularExpression& name,
                         int timeoutMs, QString* why);
// Waits until `count(controls)` is true of the showing controls of `role`;
// the last ones read.
std::optional<QList<JourneyControl>> journeyWaitControls(const QString& role, const QRegularExpression& name,
                                                         const std::function<bool(const QList<JourneyControl>&)>& ready,
                                                         int timeoutMs, QString* why);

// Waits until text recognition reads `words` on the screen (read at twice
// its size, for small labels); where they are.
std::optional<QPoint> journeyWaitWords(const JourneyDesktop& desktop, const QString& words, int timeoutMs);

// The text of one area of the screen, read at `scale` times its size (a
// line of small text alone reads where the whole screen does not).
QString journeyReadArea(const JourneyDesktop& desktop, const QRect& area, int scale = 3);
// Find's "N found" under its search field (whose box is `field`); nothing
// while it does not read.
std::optional<int> journeyFoundCount(const JourneyDesktop& desktop, const QRect& field, QString* read = nullptr);
// Waits until Find's count reads `count`; `lastRead` gets the line's text.
bool journeyWaitFound(const JourneyDesktop& desktop, const QRect& field, int count, int timeoutMs,
                      QString* lastRead = nullptr);

// Runs xdotool on the desktop ("click --repeat 2 1", "click 3", "click 5").
void journeyXdotool(const JourneyDesktop& desktop, const QStringList& args);
void journeyPointAt(const JourneyDesktop& desktop, QPoint at);

// A folder holding an `xdg-open` that appends its arguments, one call a
// line, to `record` and succeeds; put first on PATH of the application.
QString journeyRecordingOpener(const QString& folder, const QString& record);
