// The Accessible object attached to a Qt Quick item (what `Accessible.name`
// and the rest are set on in QML), if it has one yet; Qt makes it a child of
// the item.
#pragma once

#include <QObject>

inline QObject* accessibleObjectOf(const QObject* item)
{
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}
