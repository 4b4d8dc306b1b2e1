// The accessibility tree a screen reader gets of a program: read over the
// session's AT-SPI bus (org.a11y.Bus, started on demand by the session bus),
// as Orca reads it. A Qt program joins it with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
#pragma once

#include <QList>
#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

struct AtspiNode {
    QString role; // AT-SPI's role name: "push button", "page tab", "list item", …
    QString name;
    QString description;
    bool showing = false;
    bool focused = false; // has the key focus (read by readAtspiTree only)
    bool selected = false; // is selected (a list's row; read by readAtspiTree only)
    bool checked = false; // is checked (a check box, a radio button; read by readAtspiTree only)
    int depth = 0;
    QRect box; // on the screen; read by findAtspi only
    // Where the object lives on the accessibility bus, for acting on it.
    QString service;
    QString path;
};

// The objects of the application whose accessible name is `appName`, in tree
// order (the application itself first); nothing (and `why`) when the bus or
// the application is not there. At most `limit` objects are read.
std::optional<QList<AtspiNode>> readAtspiTree(const QString& appName, QString* why, int limit = 5000);

// Reads the whole tree again and again until `ready` holds for it; nothing
// after `timeoutMs`, with `last` saying what was read last.
std::optional<QList<AtspiNode>> waitForAtspiTree(const QString& appName,
                                                 const std::function<bool(const QList<AtspiNode>&)>& ready,
                                                 int timeoutMs, QString* last);

// The tree as text, an object a line, indented by depth, with its
// description when it has one (for messages).
QString printAtspi(const QList<AtspiNode>& nodes);

// How many of `nodes` are showing and have `role` and, when given, `name`.
int countAtspi(const QList<AtspiNode>& nodes, const QString& role, const QString& name = {});

// The showing objects of the application `appName` whose role matches
// `role` ("push button", or several as "check box|toggle button") and whose
// name matches `name`, in tree order, with their boxes on the screen. Reads
// only what it needs of each object, so it is quick enough to poll.
std::optional<QList<AtspiNode>> findAtspi(const QString& appName, const QString& role, const QRegularExpression& name,
                                          QString* why);
// Polls findAtspi until at least `atLeast` such objects show (or, with
// `atLeast` 0, until none does); the last ones read.
std::optional<QList<AtspiNode>> waitForAtspi(const QString& appName, const QString& role, const QRegularExpression& name,
                                             int atLeast, int timeoutMs, QString* why);

// Does the object's action as a screen reader does: "Press" (a check box's
// "Toggle" when it has no press); false, with `why`, when it has neither or
// the call fails.
bool pressAtspiNode(const AtspiNode& node, QString* why);
// Hands the key focus to the object (a field to type in).
bool focusAtspiNode(const AtspiNode& node, QString* why);
// The text the object holds (a field's), as a screen reader reads it.
std::optional<QString> atspiNodeText(const AtspiNode& node, QString* why);
