// The saved projects as the start sheet's browser lists them: narrowed by a
// name search and a period, gathered under their design systems (brand kits)
// with the templates in a group of their own first, newest first within a
// group and groups by their newest project. Also the row's meta line
// ("v3 · A4 · portrait · yesterday") and the text of an empty list.
//
// Pure functions over the lists and a moment; any thread.
#pragma once

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioProject.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace StudioProjectGroups {

// The period filter, in the order of its chips.
enum class DateFilter { all, today, week, month };
inline constexpr DateFilter allFilters[] = {DateFilter::all, DateFilter::today, DateFilter::week, DateFilter::month};
// "all", "today", "week", "month"; another text names no filter.
QString rawValue(DateFilter filter);
std::optional<DateFilter> filterFromRaw(const QString& raw);
// "All", "Today", "7 days", "30 days".
QString chipLabel(DateFilter filter);
// The earliest moment a project may be saved at to stay (inclusive), in the
// time zone of `now`: none for all; the start of now's day for today; now
// moved back 7 or 30 calendar days (wall-clock time kept across a clock
// change).
std::optional<QDateTime> cutoff(DateFilter filter, const QDateTime& now);

struct Group {
    QString title;
    QList<StudioProject> projects;
    bool templates = false; // the templates group (a design system may be named "Templates" too)
};

inline const QString noDesignSystem = QStringLiteral("No design system");
inline const QString templatesTitle = QStringLiteral("Templates");

// The query as it is matched: space separators and tabs (not line breaks)
// removed at both ends, lower-cased, in composed form.
QString searchKey(const QString& query);

// The groups of the projects kept by `query` and `filter` at `now`: first
// "Templates" (when a template is kept), then one group per design-system
// title ("No design system" for a missing or deleted kit); projects newest
// first, stable; groups by their newest project.
QList<Group> groups(const QList<StudioProject>& projects, const QList<BrandKit>& kits, const QString& query,
                    DateFilter filter, const QDateTime& now);

// "v3 · A4 · portrait · yesterday": the versions, the page label when there
// is one, and the time of the last save relative to `now`.
QString meta(const StudioProject& project, const QDateTime& now);

// `date` relative to `now` in words: "now", "5 minutes ago", "3 hours ago",
// "yesterday", "4 days ago", "last week", "3 weeks ago", "last month",
// "last year", and "in …", "tomorrow", "next week" … ahead of `now`.
QString relativeDate(const QDateTime& date, const QDateTime& now);

// The text over an empty list: "No projects match “<query>”" for a typed
// query (as typed), else "No projects in this period".
QString emptyMessage(const QString& query);

} // namespace StudioProjectGroups
