#include "mcp-server/ArgumentCheck.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace ArgumentCheck {
namespace {

QString invalid(const QString& what) { return QStringLiteral("Invalid arguments: ") + what; }

bool hasType(const QJsonValue& v, const QString& type)
{
    if (type == QLatin1String("string"))
        return v.isString();
    if (type == QLatin1String("boolean"))
        return v.isBool();
    if (type == QLatin1String("number"))
        return v.isDouble() && std::isfinite(v.toDouble());
    if (type == QLatin1String("integer")) {
        // JSON Schema counts 3.0 as an integer; "3" is a string.
        const double d = v.toDouble();
        return v.isDouble() && std::isfinite(d) && d == std::trunc(d);
    }
    if (type == QLatin1String("object"))
        return v.isObject();
    if (type == QLatin1String("array"))
        return v.isArray();
    return true; // a type this check does not know is not held against the caller
}

QString article(const QString& type)
{
    return (type == QLatin1String("integer") || type == QLatin1String("object") || type == QLatin1String("array"))
        ? QStringLiteral("an ")
        : QStringLiteral("a ");
}

std::optional<QString> checkValue(const QString& name, const QJsonObject& schema, const QJsonValue& v)
{
    const QString type = schema.value(QStringLiteral("type")).toString();
    if (!type.isEmpty() && !hasType(v, type))
        return invalid(name + QStringLiteral(" must be ") + article(type) + type);
    if (v.isString() && schema.contains(QStringLiteral("minLength"))
        && v.toString().size() < schema.value(QStringLiteral("minLength")).toInteger())
        return invalid(name + QStringLiteral(" must not be empty"));
    if (v.isDouble() && schema.contains(QStringLiteral("minimum"))
        && v.toDouble() < schema.value(QStringLiteral("minimum")).toDouble())
        return invalid(name + QStringLiteral(" must be at least ")
                       + QString::number(schema.value(QStringLiteral("minimum")).toDouble()));
    if (v.isDouble() && schema.contains(QStringLiteral("maximum"))
        && v.toDouble() > schema.value(QStringLiteral("maximum")).toDouble())
        return invalid(name + QStringLiteral(" must be at most ")
                       + QString::number(schema.value(QStringLiteral("maximum")).toDouble()));
    return std::nullopt;
}

} // namespace

std::optional<QString> check(const QJsonObject& inputSchema, const QJsonObject& arguments)
{
    const QJsonObject properties = inputSchema.value(QStringLiteral("properties")).toObject();
    for (const QJsonValue& required : inputSchema.value(QStringLiteral("required")).toArray()) {
        if (!arguments.contains(required.toString()))
            return invalid(QStringLiteral("missing required argument ") + required.toString());
    }
    const bool closed = inputSchema.value(QStringLiteral("additionalProperties")) == QJsonValue(false);
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (!properties.contains(it.key())) {
            if (closed)
                return invalid(QStringLiteral("unknown argument ") + it.key());
            continue;
        }
        if (auto problem = checkValue(it.key(), properties.value(it.key()).toObject(), it.value()))
            return problem;
    }
    return std::nullopt;
}

} // namespace ArgumentCheck
