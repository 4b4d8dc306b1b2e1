// The key focus as a screen reader follows it over the AT-SPI bus, and the
// keys a person without a pointer presses to move it.
#pragma once

#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QStringList>

// The roles of the objects a person acts on.
extern const QStringList kActedOn;

// The focused, showing object to act on in `tree` (none: an empty role and
// name).
AtspiNode focusedIn(const QList<AtspiNode>& tree);
// The same, read from the application now.
AtspiNode focusedNode();
QString focusedNow();

// Presses `key` and waits (a second and a half at most) for the focus to
// leave `from`; where it is then.
AtspiNode pressAndFollow(JourneyDesktop& desktop, const QString& key, const AtspiNode& from);

// Presses `key` until the focused object's name starts with `name` (and,
// when given, its role is `role`), at most `most` times; `path` gathers
// where the focus went on the way.
bool moveFocusTo(JourneyDesktop& desktop, const QString& key, const QString& name, int most, QStringList* path,
                 const QString& role = {});

// What a listener could not use among the showing objects: an object to act
// on without a name, and two children of one parent with one role and name.
QStringList listenerFaults(const QList<AtspiNode>& tree);
