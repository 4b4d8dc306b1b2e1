// The accessibility tree a screen reader gets of a program: read over the
// session's AT-SPI bus (org.a11y.Bus, started on demand by the session bus),
// as Orca reads it. A Qt program joins it with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct AtspiNode {
    QString role; // AT-SPI's role name: "push button", "page tab", "list item", …
    QString name;
    QString description;
    bool showing = false;
    int depth = 0;
};

// The objects of the application whose accessible name is `appName`, in tree
// order (the application itself first); nothing (and `why`) when the bus or
// the application is not there. At most `limit` objects are read.
std::optional<QList<AtspiNode>> readAtspiTree(const QString& appName, QString* why, int limit = 5000);

// How many of `nodes` are showing and have `role` and, when given, `name`.
int countAtspi(const QList<AtspiNode>& nodes, const QString& role, const QString& name = {});
