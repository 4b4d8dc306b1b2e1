// The calendar months between two moments, as the relative dates of the
// screens count them ("3 months ago", "last year").
#pragma once

#include <QDate>
#include <QDateTime>

// Whole calendar months from `from` to `to` (from <= to).
inline qint64 wholeMonths(const QDateTime& from, const QDateTime& to)
{
    const QDate a = from.date();
    const QDate b = to.date();
    qint64 months = (qint64(b.year()) - a.year()) * 12 + (b.month() - a.month());
    // Not a whole month yet when the later date has not reached the earlier
    // one's place in its month.
    while (months > 0 && from.addMonths(int(months)) > to)
        --months;
    return months;
}
