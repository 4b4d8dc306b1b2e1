#include "Model/Slack/SlackDateRange.h"

QString slackDatePrecisionText(SlackDatePrecision p)
{
    switch (p) {
    case SlackDatePrecision::all: return QStringLiteral("All");
    case SlackDatePrecision::year: return QStringLiteral("Year");
    case SlackDatePrecision::month: return QStringLiteral("Month");
    case SlackDatePrecision::day: return QStringLiteral("Day");
    }
    return {};
}

const QList<SlackDatePrecision>& slackDatePrecisions()
{
    static const QList<SlackDatePrecision> all = {SlackDatePrecision::all, SlackDatePrecision::year,
                                                  SlackDatePrecision::month, SlackDatePrecision::day};
    return all;
}

std::optional<SlackDatePrecision> slackDatePrecisionFromText(const QString& text)
{
    for (SlackDatePrecision p : slackDatePrecisions())
        if (slackDatePrecisionText(p) == text)
            return p;
    return std::nullopt;
}

namespace {

qint64 secondsTowardZero(const QDateTime& t)
{
    return t.toMSecsSinceEpoch() / 1000; // integer division cuts toward zero
}

// The calendar of one zone, or of the local time when none is given.
struct Calendar {
    std::optional<QTimeZone> zone;
    QDate dateOf(const QDateTime& t) const { return zone ? t.toTimeZone(*zone).date() : t.toLocalTime().date(); }
    // The first instant of a day (a midnight that a clock change skips
    // becomes the first time that exists).
    QDateTime startOf(const QDate& d) const { return zone ? d.startOfDay(*zone) : d.startOfDay(Qt::LocalTime); }
};

std::optional<SlackDateRange> makeIn(const Calendar& calendar, SlackDatePrecision precision, const QDateTime& start,
                                     const QDateTime& end)
{
    if (precision == SlackDatePrecision::all)
        return std::nullopt;
    const QDateTime lower = end < start ? end : start;
    const QDateTime upper = end < start ? start : end;
    const QDate low = calendar.dateOf(lower);
    const QDate high = calendar.dateOf(upper);
    QDate first, afterLast;
    switch (precision) {
    case SlackDatePrecision::year:
        first = QDate(low.year(), 1, 1);
        afterLast = QDate(high.year() + 1, 1, 1);
        break;
    case SlackDatePrecision::month:
        first = QDate(low.year(), low.month(), 1);
        afterLast = QDate(high.year(), high.month(), 1).addMonths(1);
        break;
    case SlackDatePrecision::day:
        first = low;
        afterLast = high.addDays(1);
        break;
    case SlackDatePrecision::all: return std::nullopt;
    }
    if (!first.isValid() || !afterLast.isValid())
        return std::nullopt;
    SlackDateRange range{calendar.startOf(first), calendar.startOf(afterLast)};
    if (!range.start.isValid() || !range.end.isValid())
        return std::nullopt;
    return range;
}

} // namespace

std::optional<SlackDateRange> SlackDateRange::make(SlackDatePrecision precision, const QDateTime& start,
                                                   const QDateTime& end)
{
    return makeIn(Calendar{}, precision, start, end);
}

std::optional<SlackDateRange> SlackDateRange::make(SlackDatePrecision precision, const QDateTime& start,
                                                   const QDateTime& end, const QTimeZone& zone)
{
    return makeIn(Calendar{zone}, precision, start, end);
}

qint64 SlackDateRange::tsFrom() const
{
    return secondsTowardZero(start);
}

qint64 SlackDateRange::tsTo() const
{
    return secondsTowardZero(end) - 1;
}
