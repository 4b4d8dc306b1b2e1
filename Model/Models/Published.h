// How a state object publishes a value to QML. Every state object (AppState
// and the feature objects it owns) declares its properties with these macros;
// values whose type QML cannot read directly are offered as a QVariant made by
// toQml(): an absent optional value null, records plain objects, lists arrays,
// sets unordered arrays, maps objects keyed by text. Each type's own toQml()
// overload is declared beside the type (or in AppStateQml.h).
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <concepts>
#include <iterator>
#include <optional>
#include <type_traits>

// Stores `value` in `slot`; false (and nothing stored) when equal.
template <class T>
bool publishValue(T& slot, const T& value)
{
    if constexpr (std::equality_comparable<T>) {
        if (slot == value)
            return false;
    }
    slot = value;
    return true;
}

// Declares one published property: the Q_PROPERTY, its storage m_<name> with
// its initial value, the getter <name>(), a setter that stores the value and
// emits <name>Changed() only when it changed, and the change signal.
// KORVANE_PROPERTY is for types QML reads directly (the property is writable
// from QML through the setter); KORVANE_VALUE offers any other type to QML
// read-only as toQml(value). The setter is named by the caller: set<Name>,
// or publish<Name> where a feature's own set<Name> does more than store.
#define KORVANE_PUBLISHED_(Type, name, setter, ...)                                                          \
public:                                                                                                      \
    const Type& name() const { return m_##name; }                                                            \
    void setter(const Type& value)                                                                           \
    {                                                                                                        \
        if (publishValue(m_##name, value))                                                                   \
            Q_EMIT name##Changed();                                                                          \
    }                                                                                                        \
    Q_SIGNAL void name##Changed();                                                                           \
                                                                                                             \
private:                                                                                                     \
    Type m_##name{__VA_ARGS__};

#define KORVANE_PROPERTY(Type, name, setter, ...)                                                            \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                                        \
    KORVANE_PUBLISHED_(Type, name, setter, __VA_ARGS__)

#define KORVANE_VALUE(Type, name, setter, ...)                                                               \
    Q_PROPERTY(QVariant name READ name##Qml NOTIFY name##Changed)                                            \
public:                                                                                                      \
    QVariant name##Qml() const { return toQml(m_##name); }                                                   \
    KORVANE_PUBLISHED_(Type, name, setter, __VA_ARGS__)

inline QVariant toQml(bool v) { return v; }
inline QVariant toQml(qint64 v) { return v; }
inline QVariant toQml(double v) { return v; }
inline QVariant toQml(float v) { return double(v); }
inline QVariant toQml(const QString& v) { return v; }
inline QVariant toQml(const QStringList& v) { return v; }
inline QVariant toQml(const QVariant& v) { return v; }
inline QVariant toQml(const QVariantList& v) { return v; }
inline QVariant toQml(const QVariantMap& v) { return v; }
inline QVariant toQml(const QDateTime& v) { return v; }
inline QVariant toQml(const QUuid& v) { return v.toString(QUuid::WithoutBraces); }

// Absent is null: an invalid QVariant would reach QML as `undefined`, and a
// view's `x !== null` would then hold for "nothing".
template <class T>
QVariant toQml(const std::optional<T>& v)
{
    return v ? toQml(*v) : QVariant::fromValue(nullptr);
}

// Lists, vectors and sets (a set in no particular order).
template <class Seq>
    requires requires(const Seq& s) { toQml(*std::begin(s)); std::size(s); }
QVariant toQml(const Seq& v)
{
    QVariantList out;
    out.reserve(qsizetype(std::size(v)));
    for (const auto& item : v)
        out << toQml(item);
    return out;
}

// Maps keyed by text or by file id become objects keyed by text.
template <class K, class V>
QVariant toQml(const QMap<K, V>& v)
{
    QVariantMap out;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        if constexpr (std::is_integral_v<K>)
            out.insert(QString::number(it.key()), toQml(it.value()));
        else
            out.insert(it.key(), toQml(it.value()));
    }
    return out;
}
