// Dates the app writes into its own Slack records (a connection's expiry, the
// workspace settings' dates) count seconds, with fraction, from 1 January
// 2001 00:00:00 UTC; Slack's own times and the earlier settings keys count
// from 1970. These keep the two apart.
#pragma once

#include <QDateTime>

#include <cmath>
#include <optional>

namespace SlackReferenceDate {

// 2001-01-01T00:00:00Z in seconds since 1970.
inline constexpr qint64 offsetSeconds = 978307200;

inline double toSeconds(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch() - offsetSeconds * 1000) / 1000.0;
}

// Nothing for a value no date can hold (infinite, not a number).
inline std::optional<QDateTime> fromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(offsetSeconds * 1000 + qint64(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}

} // namespace SlackReferenceDate
