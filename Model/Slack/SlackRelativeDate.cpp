#include "Model/Slack/SlackRelativeDate.h"

#include "Model/Models/WholeMonths.h"

namespace SlackRelativeDate {

namespace {

enum class Unit { year, month, week, day, hour, minute, second };

QString unitText(Unit unit, qint64 n, Style style)
{
    const bool one = n == 1;
    if (style == Style::full) {
        switch (unit) {
        case Unit::year: return one ? QStringLiteral("year") : QStringLiteral("years");
        case Unit::month: return one ? QStringLiteral("month") : QStringLiteral("months");
        case Unit::week: return one ? QStringLiteral("week") : QStringLiteral("weeks");
        case Unit::day: return one ? QStringLiteral("day") : QStringLiteral("days");
        case Unit::hour: return one ? QStringLiteral("hour") : QStringLiteral("hours");
        case Unit::minute: return one ? QStringLiteral("minute") : QStringLiteral("minutes");
        case Unit::second: return one ? QStringLiteral("second") : QStringLiteral("seconds");
        }
    }
    switch (unit) {
    case Unit::year: return QStringLiteral("yr.");
    case Unit::month: return QStringLiteral("mo.");
    case Unit::week: return QStringLiteral("wk.");
    case Unit::day: return one ? QStringLiteral("day") : QStringLiteral("days");
    case Unit::hour: return QStringLiteral("hr.");
    case Unit::minute: return QStringLiteral("min.");
    case Unit::second: return QStringLiteral("sec.");
    }
    return {};
}

} // namespace

QString format(const QDateTime& date, const QDateTime& now, Style style)
{
    if (!date.isValid() || !now.isValid())
        return {};
    const bool future = date > now;
    const QDateTime& from = future ? now : date;
    const QDateTime& to = future ? date : now;
    const qint64 seconds = from.secsTo(to);
    if (seconds < 1)
        return QStringLiteral("now");

    Unit unit = Unit::second;
    qint64 n = seconds;
    const qint64 months = wholeMonths(from, to);
    // Whole calendar days (a day across a clock change is still one day).
    qint64 days = from.date().daysTo(to.date());
    while (days > 0 && from.addDays(days) > to)
        --days;
    if (months >= 12) {
        unit = Unit::year;
        n = months / 12;
    } else if (months >= 1) {
        unit = Unit::month;
        n = months;
    } else if (days >= 7) {
        unit = Unit::week;
        n = days / 7;
    } else if (days >= 1) {
        unit = Unit::day;
        n = days;
    } else if (seconds >= 3600) {
        unit = Unit::hour;
        n = seconds / 3600;
    } else if (seconds >= 60) {
        unit = Unit::minute;
        n = seconds / 60;
    }
    const QString amount = QString::number(n) + QLatin1Char(' ') + unitText(unit, n, style);
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

} // namespace SlackRelativeDate
