// The upload dates a workspace's sync takes: whole years, months or days of
// the user's calendar, from local midnight to local midnight (so a day
// across a daylight-saving change lasts 23 or 25 hours).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Stored in the workspace settings by its label.
enum class SlackDatePrecision { all, year, month, day };

// "All", "Year", "Month", "Day".
QString slackDatePrecisionText(SlackDatePrecision p);
std::optional<SlackDatePrecision> slackDatePrecisionFromText(const QString& text);
const QList<SlackDatePrecision>& slackDatePrecisions();

struct SlackDateRange {
    QDateTime start; // first instant inside the range
    QDateTime end;   // first instant after it

    bool operator==(const SlackDateRange& o) const { return start == o.start && end == o.end; }

    // The range of `precision` that covers both dates (given in either
    // order) in the user's local time; nothing for `all` (no limit) or a
    // date the calendar cannot form.
    static std::optional<SlackDateRange> make(SlackDatePrecision precision, const QDateTime& start,
                                              const QDateTime& end);
    // The same in `zone`.
    static std::optional<SlackDateRange> make(SlackDatePrecision precision, const QDateTime& start,
                                              const QDateTime& end, const QTimeZone& zone);

    // The listing bounds: whole seconds since 1970 of `start`, and of `end`
    // minus one (the end is exclusive), both cut toward zero.
    qint64 tsFrom() const;
    qint64 tsTo() const;
};
