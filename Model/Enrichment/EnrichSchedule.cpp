/*
 * Decides when background enrichment may run. Stored JSON becomes a record whose hours are clamped
 * on reading; the window test clamps its bounds again, and the final rule combines a window result
 * the caller has already worked out with the other flags. Each function depends on its arguments
 * alone.
 */
#include "Model/Enrichment/EnrichSchedule.h"

#include <QJsonObject>

#include <algorithm>

namespace EnrichSchedule {

int clampHour(qint64 hour) { return int(std::clamp<qint64>(hour, 0, 23)); }

std::optional<Record> parse(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Record r;
    const auto flag = [&](const char* key, bool fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isBool() ? v.toBool() : fallback;
    };
    // Whole numbers only; 3.5 is not an hour.
    const auto hour = [&](const char* key, int fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return fallback;
        const double d = v.toDouble();
        // The round trip through an integer exposes fractions: 3.5 becomes 3, differs, and the
        // fallback stays.
        if (d != double(qint64(d)))
            return fallback;
        return clampHour(qint64(d));
    };
    r.enabled = flag("enabled", r.enabled);
    r.start = hour("start", r.start);
    r.end = hour("end", r.end);
    r.idle = flag("idle", r.idle);
    return r;
}

bool inWindow(int hour, int start, int end)
{
    start = clampHour(start);
    end = clampHour(end);
    if (start == end)
        return false;
    if (start < end)
        return start <= hour && hour < end;
    // Crossing midnight needs "or": with 22 to 5, hours 23 and 4 pass, 5 does not.
    return hour >= start || hour < end;
}

bool allowed(const RuleInputs& in)
{
    if (in.scanning || in.paused)
        return false;
    if (in.requireIdle && in.idleSeconds && *in.idleSeconds < kIdleThreshold)
        return false;
    // With a schedule on, the background switch is not consulted.
    if (in.scheduleEnabled)
        return in.inScheduleWindow;
    return in.backgroundEnrich;
}

} // namespace EnrichSchedule
