// Reading the assistant's own records back from JSON without guessing: a field
// that is missing or null reads as absent, a field of the wrong kind fails the
// whole record. The caller decides which absent fields are defaults and which
// are failures.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class StrictJsonReader {
public:
    explicit StrictJsonReader(const QJsonObject& object) : m_object(object) {}

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    std::optional<QString> text(const QString& key);
    std::optional<double> number(const QString& key);
    // A number without a fractional part that fits 64 bits.
    std::optional<qint64> integer(const QString& key);
    // The same, within the range of int.
    std::optional<int> smallInteger(const QString& key);
    std::optional<bool> boolean(const QString& key);
    // Every element must be text.
    std::optional<QStringList> texts(const QString& key);
    std::optional<QJsonArray> array(const QString& key);
    std::optional<QJsonObject> object(const QString& key);
    // A UUID in its text form, with or without braces, any letter case.
    std::optional<QUuid> uuid(const QString& key);

    // Marks the record failed when an absent value is not allowed.
    template <typename T>
    T required(std::optional<T> value)
    {
        if (!value) {
            m_failed = true;
            return T{};
        }
        return *std::move(value);
    }

private:
    // The value, or an undefined one when the key is missing or null.
    QJsonValue present(const QString& key) const;
    template <typename T>
    std::optional<T> wrongKind()
    {
        m_failed = true;
        return std::nullopt;
    }

    QJsonObject m_object;
    bool m_failed = false;
};

// The upper-case 8-4-4-4-12 form the assistant writes.
QString uuidText(const QUuid& id);
