// Finding items of a loaded QML view by object name, through the visual item
// tree (where items made by Repeaters, Loaders and list views live).
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

inline QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* c : from->childItems())
        if (QQuickItem* hit = findItem(c, name))
            return hit;
    return nullptr;
}

inline QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}
