#include "Model/Studio/StudioProjectGroups.h"

#include "Model/Models/KeyedSort.h"
#include "Model/Models/WholeMonths.h"

#include <QTimeZone>

#include <algorithm>

namespace StudioProjectGroups {

namespace {

// Tabs and the space separators (not line breaks) are trimmed from a query.
bool trimmable(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString folded(const QString& text) { return text.toLower().normalized(QString::NormalizationForm_C); }

// Newest first; projects saved at the same moment keep their order.
void newestFirst(QList<StudioProject>& projects)
{
    keyedSort(projects, [](const StudioProject& p) { return p.updatedAt.toMSecsSinceEpoch(); },
              [](qint64 a, qint64 b) { return a > b; });
}

QString counted(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

QString rawValue(DateFilter filter)
{
    switch (filter) {
    case DateFilter::all: return QStringLiteral("all");
    case DateFilter::today: return QStringLiteral("today");
    case DateFilter::week: return QStringLiteral("week");
    case DateFilter::month: return QStringLiteral("month");
    }
    return {};
}

std::optional<DateFilter> filterFromRaw(const QString& raw)
{
    for (DateFilter f : allFilters)
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

QString chipLabel(DateFilter filter)
{
    switch (filter) {
    case DateFilter::all: return QStringLiteral("All");
    case DateFilter::today: return QStringLiteral("Today");
    case DateFilter::week: return QStringLiteral("7 days");
    case DateFilter::month: return QStringLiteral("30 days");
    }
    return {};
}

std::optional<QDateTime> cutoff(DateFilter filter, const QDateTime& now)
{
    std::optional<QDateTime> at;
    switch (filter) {
    case DateFilter::all: return std::nullopt;
    case DateFilter::today: at = now.date().startOfDay(now.timeZone()); break;
    case DateFilter::week: at = now.addDays(-7); break;
    case DateFilter::month: at = now.addDays(-30); break;
    }
    if (!at || !at->isValid())
        return std::nullopt;
    return at;
}

QString searchKey(const QString& query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && trimmable(query.at(begin)))
        ++begin;
    while (end > begin && trimmable(query.at(end - 1)))
        --end;
    return folded(query.mid(begin, end - begin));
}

QList<Group> groups(const QList<StudioProject>& projects, const QList<BrandKit>& kits, const QString& query,
                    DateFilter filter, const QDateTime& now)
{
    const QString q = searchKey(query);
    const std::optional<QDateTime> from = cutoff(filter, now);

    QList<StudioProject> templates;
    QList<Group> byBrand;
    for (const StudioProject& p : projects) {
        if (from && p.updatedAt < *from)
            continue;
        if (!q.isEmpty() && !folded(p.name).contains(q))
            continue;
        if (p.isTemplate) {
            templates << p;
            continue;
        }
        QString title = noDesignSystem;
        if (p.brandID) {
            for (const BrandKit& kit : kits)
                if (kit.id == *p.brandID) {
                    title = kit.name;
                    break;
                }
        }
        auto group = std::find_if(byBrand.begin(), byBrand.end(), [&](const Group& g) { return g.title == title; });
        if (group == byBrand.end())
            byBrand << Group{title, {p}, false};
        else
            group->projects << p;
    }

    for (Group& g : byBrand)
        newestFirst(g.projects);
    keyedSort(byBrand, [](const Group& g) { return g.projects.first().updatedAt.toMSecsSinceEpoch(); },
              [](qint64 a, qint64 b) { return a > b; });

    QList<Group> result;
    if (!templates.isEmpty()) {
        newestFirst(templates);
        result << Group{templatesTitle, templates, true};
    }
    result << byBrand;
    return result;
}

QString meta(const StudioProject& project, const QDateTime& now)
{
    QStringList parts{QStringLiteral("v%1").arg(project.versionCount)};
    if (project.pageLabel && !project.pageLabel->isEmpty())
        parts << *project.pageLabel;
    parts << relativeDate(project.updatedAt, now);
    return parts.join(QStringLiteral(" · "));
}

QString relativeDate(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid() || !now.isValid())
        return {};
    const bool ahead = date > now;
    // Counted in now's time zone, so calendar days and months are the user's.
    const QDateTime from = (ahead ? now : date).toTimeZone(now.timeZone());
    const QDateTime to = (ahead ? date : now).toTimeZone(now.timeZone());
    const qint64 seconds = from.secsTo(to);
    if (seconds < 1)
        return QStringLiteral("now");

    const auto phrase = [ahead](const QString& amount) {
        return ahead ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
    };
    if (seconds < 60)
        return phrase(counted(seconds, "second", "seconds"));
    if (seconds < 3600)
        return phrase(counted(seconds / 60, "minute", "minutes"));
    qint64 days = from.date().daysTo(to.date());
    while (days > 0 && from.addDays(days) > to)
        --days;
    if (days < 1)
        return phrase(counted(seconds / 3600, "hour", "hours"));
    const qint64 months = wholeMonths(from, to);
    if (months >= 12) {
        const qint64 years = months / 12;
        return years == 1 ? (ahead ? QStringLiteral("next year") : QStringLiteral("last year"))
                          : phrase(counted(years, "year", "years"));
    }
    if (months >= 1)
        return months == 1 ? (ahead ? QStringLiteral("next month") : QStringLiteral("last month"))
                           : phrase(counted(months, "month", "months"));
    if (days >= 7) {
        const qint64 weeks = days / 7;
        return weeks == 1 ? (ahead ? QStringLiteral("next week") : QStringLiteral("last week"))
                          : phrase(counted(weeks, "week", "weeks"));
    }
    if (days == 1)
        return ahead ? QStringLiteral("tomorrow") : QStringLiteral("yesterday");
    return phrase(counted(days, "day", "days"));
}

QString emptyMessage(const QString& query)
{
    if (query.isEmpty())
        return QStringLiteral("No projects in this period");
    return QStringLiteral("No projects match “") + query + QStringLiteral("”");
}

} // namespace StudioProjectGroups
