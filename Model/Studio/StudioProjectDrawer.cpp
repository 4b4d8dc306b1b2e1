/*
 * Turns the saved projects into the flat list of rows a drawer shows, and answers questions about
 * those rows by position. The free functions are pure: rows() sorts projects into templates and
 * others and fills each row's metadata through meta(), with the caller supplying the current time.
 * The model keeps such a list through setRows() and serves it by role, building a row's menu only
 * when that role is read. Label rows share the list with projects, so the lookups test the section
 * flag before they trust a row's project.
 */
#include "Model/Studio/StudioProjectDrawer.h"

#include "Model/Studio/StudioProjectGroups.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// Only exactly 1 takes the singular: 1 gives "1 source", 2 gives "2 sources", and 0 would give "0
// sources", which meta() avoids by skipping an empty source list.
QString counted(qint64 n, const char* unit)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

namespace StudioProjectDrawer {

QString meta(const StudioProject& project, const QDateTime& now)
{
    // Absent pieces are left out before joining, so no separator dangles: version count 0, no page
    // label, one source and an empty date give "v0 · 1 source".
    QStringList pieces;
    pieces << QStringLiteral("v%1").arg(project.versionCount);
    if (project.pageLabel && !project.pageLabel->isEmpty())
        pieces << *project.pageLabel;
    if (!project.sourcePaths.isEmpty())
        pieces << counted(project.sourcePaths.size(), "source");
    const QString since = StudioProjectGroups::relativeDate(project.updatedAt, now);
    if (!since.isEmpty())
        pieces << since;
    return pieces.join(QStringLiteral(" · "));
}

QList<MenuItem> menu(const StudioProject& project)
{
    QList<MenuItem> items;
    items.append({QStringLiteral("open"), QStringLiteral("Open")});
    items.append({QStringLiteral("clone"), QStringLiteral("Clone as a base")});
    if (project.isTemplate)
        items.append({QStringLiteral("base"), QStringLiteral("New document from this template")});
    // The command is the same in both directions; only the text follows the project's present
    // state.
    items.append({QStringLiteral("template"),
                  project.isTemplate ? QStringLiteral("Remove from templates") : QStringLiteral("Save as template")});
    items.append({QStringLiteral("rename"), QStringLiteral("Rename…")});
    items.append({QStringLiteral("reveal"), QStringLiteral("Show in Files")});
    // The two flags are destructive and dividerBefore, in the order MenuItem declares them.
    items.append({QStringLiteral("delete"), QStringLiteral("Delete project"), true, true});
    return items;
}

bool closesDrawer(const QString& command)
{
    return command == QLatin1String("open") || command == QLatin1String("clone") || command == QLatin1String("base");
}

QList<Row> rows(const QList<StudioProject>& projects, const std::optional<QString>& currentID, const QDateTime& now)
{
    auto rowOf = [&](const StudioProject& p) {
        Row r;
        r.project = p;
        r.current = currentID && *currentID == p.id;
        r.meta = meta(p, now);
        return r;
    };
    auto label = [](const QString& text) {
        Row r;
        r.section = true;
        r.label = text;
        return r;
    };
    QList<Row> templates;
    QList<Row> others;
    // Appending in input order keeps the caller's sorting within both groups.
    for (const StudioProject& p : projects)
        (p.isTemplate ? templates : others) << rowOf(p);
    if (templates.isEmpty())
        return others;
    // Projects A, T, B with only T a template become TEMPLATES, T, PROJECTS, A, B. When every
    // project is a template, the PROJECTS label still appears with nothing below it.
    QList<Row> out;
    out << label(QStringLiteral("TEMPLATES")) << templates << label(QStringLiteral("PROJECTS")) << others;
    return out;
}

} // namespace StudioProjectDrawer

StudioProjectDrawerRows::StudioProjectDrawerRows(QObject* parent) : RowListModel<StudioProjectDrawer::Row>(parent) {}

QVariant StudioProjectDrawerRows::data(const QModelIndex& index, int role) const
{
    const StudioProjectDrawer::Row* r = rowAt(index);
    if (!r)
        return {};
    switch (role) {
    case IsSectionRole: return r->section;
    case LabelRole: return r->label;
    case IdRole: return r->project.id;
    case NameRole: return r->project.name;
    case MetaRole: return r->meta;
    case IsCurrentRole: return r->current;
    case IsTemplateRole: return r->project.isTemplate;
    case FolderRole: return r->project.folder;
    case MenuRole: {
        // A label row carries a default project, for which menu() would still return entries.
        if (r->section)
            return QVariantList();
        QVariantList items;
        for (const StudioProjectDrawer::MenuItem& item : StudioProjectDrawer::menu(r->project))
            items << QVariantMap{{QStringLiteral("command"), item.command},
                                 {QStringLiteral("text"), item.text},
                                 {QStringLiteral("destructive"), item.destructive},
                                 {QStringLiteral("dividerBefore"), item.dividerBefore}};
        return items;
    }
    default: return {};
    }
}

QHash<int, QByteArray> StudioProjectDrawerRows::roleNames() const
{
    return {{IsSectionRole, "isSection"}, {LabelRole, "label"},         {IdRole, "projectID"},
            {NameRole, "name"},           {MetaRole, "meta"},           {IsCurrentRole, "isCurrent"},
            {IsTemplateRole, "isTemplate"}, {FolderRole, "folder"},     {MenuRole, "menu"}};
}

int StudioProjectDrawerRows::projectCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const StudioProjectDrawer::Row& r) { return !r.section; }));
}

QString StudioProjectDrawerRows::projectAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).section)
        return {};
    return m_rows.at(row).project.id;
}

int StudioProjectDrawerRows::rowOfProject(const QString& projectID) const
{
    // Label rows have an empty project id, so without the section test an empty projectID would
    // match a label.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!m_rows.at(i).section && m_rows.at(i).project.id == projectID)
            return int(i);
    return -1;
}

int StudioProjectDrawerRows::currentRow() const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!m_rows.at(i).section && m_rows.at(i).current)
            return int(i);
    return -1;
}

int StudioProjectDrawerRows::nextProjectRow(int from, int step) const
{
    if (step == 0)
        return -1;
    // Only the sign of step counts, and from may lie just outside the list: -1 going down starts
    // at row 0. In TEMPLATES, T, PROJECTS, A, going down from 1 skips the label at 2 and returns
    // 3; going up from 1 returns -1.
    for (qsizetype i = qsizetype(from) + (step > 0 ? 1 : -1); i >= 0 && i < m_rows.size(); i += step > 0 ? 1 : -1)
        if (!m_rows.at(i).section)
            return int(i);
    return -1;
}

void StudioProjectDrawerRows::setRows(const QList<StudioProjectDrawer::Row>& rows)
{
    replaceRows(
        rows,
        [](const StudioProjectDrawer::Row& a, const StudioProjectDrawer::Row& b) {
            // This comparison decides identity, the next one equality: a project whose metadata
            // changed is the same row with different content. Labels compare by text because their
            // project ids are all empty.
            return a.section == b.section && (a.section ? a.label == b.label : a.project.id == b.project.id);
        },
        [](const StudioProjectDrawer::Row& a, const StudioProjectDrawer::Row& b) { return a == b; },
        [this] { Q_EMIT countChanged(); });
}
