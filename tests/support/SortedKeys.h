// An object's keys in sorted order: what assertions on the fields a JSON
// object carries compare.
#pragma once

#include <QJsonObject>
#include <QStringList>

inline QStringList sortedKeys(const QJsonObject& json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}
