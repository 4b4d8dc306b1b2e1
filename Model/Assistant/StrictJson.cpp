#include "Model/Assistant/StrictJson.h"

#include <cmath>
#include <limits>


QJsonValue StrictJsonReader::present(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

std::optional<QString> StrictJsonReader::text(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        return wrongKind<QString>();
    return value.toString();
}

std::optional<double> StrictJsonReader::number(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble())
        return wrongKind<double>();
    return value.toDouble();
}

std::optional<qint64> StrictJsonReader::integer(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble())
        return wrongKind<qint64>();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18)
        return wrongKind<qint64>();
    // toInteger keeps the exact value of integers above 2^53 as they were read.
    return value.toInteger(static_cast<qint64>(d));
}

std::optional<int> StrictJsonReader::smallInteger(const QString& key)
{
    const std::optional<qint64> whole = integer(key);
    if (!whole)
        return std::nullopt;
    if (*whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
        return wrongKind<int>();
    return static_cast<int>(*whole);
}

std::optional<bool> StrictJsonReader::boolean(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool())
        return wrongKind<bool>();
    return value.toBool();
}

std::optional<QStringList> StrictJsonReader::texts(const QString& key)
{
    const std::optional<QJsonArray> items = array(key);
    if (!items)
        return std::nullopt;
    QStringList out;
    out.reserve(items->size());
    for (const QJsonValue& item : *items) {
        if (!item.isString())
            return wrongKind<QStringList>();
        out.append(item.toString());
    }
    return out;
}

std::optional<QJsonArray> StrictJsonReader::array(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        return wrongKind<QJsonArray>();
    return value.toArray();
}

std::optional<QJsonObject> StrictJsonReader::object(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        return wrongKind<QJsonObject>();
    return value.toObject();
}

std::optional<QUuid> StrictJsonReader::uuid(const QString& key)
{
    const std::optional<QString> raw = text(key);
    if (!raw)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*raw);
    // fromString gives the nil UUID for text it cannot read; only the nil
    // UUID's own text may read as nil.
    if (id.isNull() && raw->trimmed() != QUuid().toString(QUuid::WithoutBraces)
        && raw->trimmed() != QUuid().toString(QUuid::WithBraces))
        return wrongKind<QUuid>();
    return id;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
