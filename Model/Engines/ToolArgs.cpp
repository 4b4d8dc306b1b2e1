#include "Model/Engines/ToolArgs.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ToolArgs {

std::optional<QString> text(const QJsonObject& args, const QString& name)
{
    const QJsonValue v = args.value(name);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> trimmed(const QJsonObject& args, const QString& name)
{
    const std::optional<QString> t = text(args, name);
    if (!t)
        return std::nullopt;
    return t->trimmed();
}

namespace {
// Doubles outside this range do not convert to qint64 defined-ly.
bool fitsInt64(double d)
{
    return d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
}
} // namespace

std::optional<qint64> integer(const QJsonObject& args, const QString& name)
{
    const QJsonValue v = args.value(name);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || !fitsInt64(d))
        return std::nullopt;
    return qint64(d);
}

qint64 clampedInteger(const QJsonObject& args, const QString& name, qint64 fallback, qint64 low, qint64 high)
{
    return std::clamp(integer(args, name).value_or(fallback), low, high);
}

std::optional<qint64> bytes(const QJsonObject& args, const QString& name)
{
    const QJsonValue v = args.value(name);
    if (!v.isDouble())
        return std::nullopt;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || !fitsInt64(d))
        return std::nullopt;
    return qint64(d);
}

std::optional<bool> boolean(const QJsonObject& args, const QString& name)
{
    const QJsonValue v = args.value(name);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QStringList> texts(const QJsonObject& args, const QString& name)
{
    const QJsonValue v = args.value(name);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

} // namespace ToolArgs
