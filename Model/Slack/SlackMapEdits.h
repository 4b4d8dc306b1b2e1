// One key's change to a copy of a published map or set, for its setter:
// setSyncErrorsByTeam(without(m_syncErrorsByTeam, teamID)); and a map's
// values to and from variants.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <utility>

namespace SlackMapEdits {

template <class Container>
Container without(Container c, const QString& key)
{
    c.remove(key);
    return c;
}

template <class Map, class Value>
Map with(Map m, const QString& key, Value value)
{
    m.insert(key, std::move(value));
    return m;
}

template <class Set>
Set withItem(Set s, const QString& key)
{
    s.insert(key);
    return s;
}

// The values of `values` that hold a T (the start-up readers answer in
// variants; a test's stand-in may answer with something else).
template <class T>
QMap<QString, T> typedValues(const QVariantMap& values)
{
    QMap<QString, T> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.value().metaType() == QMetaType::fromType<T>())
            out.insert(it.key(), it.value().value<T>());
    return out;
}

// The same map with every value in a variant.
template <class T>
QVariantMap variantValues(const QMap<QString, T>& values)
{
    QVariantMap out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), QVariant::fromValue(it.value()));
    return out;
}

} // namespace SlackMapEdits
