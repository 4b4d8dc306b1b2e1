// Relative dates as the Slack views write them ("synced 5 min. ago",
// "next in 2 hours"): the distance between a date and the current moment in
// its largest whole unit, before or after, in an abbreviated or a full form.
// English only, like the rest of the interface.
#pragma once

#include <QDateTime>
#include <QString>

namespace SlackRelativeDate {

enum class Style {
    abbreviated, // "5 min. ago", "in 2 hr.", "3 days ago"
    full,        // "5 minutes ago", "in 2 hours", "3 days ago"
};

// `date` relative to `now`: the largest unit (year, month, week, day, hour,
// minute, second) of which at least one whole lies between them, counted in
// the calendar (a month is a calendar month), cut toward zero. Less than a
// second apart reads "now". An invalid date gives an empty text.
QString format(const QDateTime& date, const QDateTime& now, Style style);

} // namespace SlackRelativeDate
