/*
 * Feeds a project browser: the studio's projects and brand kits pass through the query and the
 * period filter into groups, which are then flattened into one list of rows. Changes to the
 * studio, the query or the period all lead to the same regrouping, which rebuilds groups and rows
 * together. Activating a row hands its project back to the studio.
 */
#include "Model/Studio/StudioProjectBrowserModel.h"

using namespace StudioProjectGroups;

StudioProjectBrowserRows::StudioProjectBrowserRows(QObject* parent) : QAbstractListModel(parent) {}

void StudioProjectBrowserRows::setRows(const QList<StudioBrowserRow>& rows)
{
    // A full reset makes views drop their delegates and read every row afresh, so no index from
    // before stays valid.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QVariant StudioProjectBrowserRows::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StudioBrowserRow& row = m_rows.at(index.row());
    const StudioProject& p = row.project;
    switch (role) {
    case IdRole: return p.id;
    case NameRole: return p.name;
    case MetaRole: return row.meta;
    case IsTemplateRole: return p.isTemplate;
    case TooltipRole:
        return p.isTemplate ? QStringLiteral("Start a new document from “%1” — pages and brand carry over, the chat doesn't")
                                  .arg(p.name)
                            : QStringLiteral("Open “%1”").arg(p.name);
    case SectionRole: return row.section;
    default: return {};
    }
}

QHash<int, QByteArray> StudioProjectBrowserRows::roleNames() const
{
    return {{IdRole, "projectId"},          {NameRole, "name"},       {MetaRole, "meta"},
            {IsTemplateRole, "isTemplate"}, {TooltipRole, "tooltip"}, {SectionRole, "section"}};
}

StudioProjectBrowserModel::StudioProjectBrowserModel(QObject* parent)
    : QObject(parent), m_rows(new StudioProjectBrowserRows(this))
{
    connect(this, &StudioProjectBrowserModel::queryChanged, this, &StudioProjectBrowserModel::regroup);
    connect(this, &StudioProjectBrowserModel::dateFilterChanged, this, &StudioProjectBrowserModel::regroup);
}

void StudioProjectBrowserModel::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // Cuts every connection from the previous studio to this object, so its later changes no
    // longer regroup the list.
    if (m_studio)
        disconnect(m_studio, nullptr, this, nullptr);
    m_studio = studio;
    if (studio) {
        connect(studio, &StudioState::projectListChanged, this, &StudioProjectBrowserModel::regroup);
        connect(studio, &StudioState::kitListChanged, this, &StudioProjectBrowserModel::regroup);
    }
    // Regrouping comes before the signal, so whoever reacts to the new studio already finds its
    // groups and rows.
    regroup();
    Q_EMIT studioChanged();
}

QVariantList StudioProjectBrowserModel::filters()
{
    QVariantList list;
    // `raw` is the value to write back into `dateFilter`, where regroup() turns it into a filter
    // again.
    for (DateFilter f : allFilters)
        list << QVariantMap{{QStringLiteral("raw"), rawValue(f)}, {QStringLiteral("label"), chipLabel(f)}};
    return list;
}

void StudioProjectBrowserModel::regroup()
{
    // One moment serves the period filter and the date text of all rows, so they cannot disagree
    // around midnight.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    // A period that names no filter filters nothing.
    const DateFilter filter = filterFromRaw(m_dateFilter).value_or(DateFilter::all);
    // The studio is held by a QPointer, so one that has been destroyed reads as null here and
    // gives an empty list.
    m_groups = m_studio ? StudioProjectGroups::groups(m_studio->projectList(), m_studio->kitList(), m_query, filter, now)
                        : QList<Group>();
    QList<StudioBrowserRow> rows;
    // A group's number is its position in `m_groups`, the same number groupTitle() and
    // groupCount() take. The second group, titled T and holding three projects, gives each of its
    // rows the section "1\x1fT\x1f3".
    for (int g = 0; g < m_groups.size(); ++g)
        for (const StudioProject& p : m_groups[g].projects)
            rows << StudioBrowserRow{p, meta(p, now),
                                     QStringList{QString::number(g), m_groups[g].title,
                                                 QString::number(m_groups[g].projects.size())}
                                         .join(QChar(0x1f))};
    m_rows->setRows(rows);
    Q_EMIT regrouped();
}

QString StudioProjectBrowserModel::groupTitle(int group) const
{
    return group >= 0 && group < m_groups.size() ? m_groups[group].title : QString();
}

int StudioProjectBrowserModel::groupCount(int group) const
{
    return group >= 0 && group < m_groups.size() ? int(m_groups[group].projects.size()) : 0;
}

void StudioProjectBrowserModel::activate(const QString& id)
{
    if (!m_studio)
        return;
    // Only the rows now listed are searched, so an id that the filters hide, or an unknown one,
    // does nothing.
    for (const StudioBrowserRow& row : m_rows->rows()) {
        if (row.project.id != id)
            continue;
        if (row.project.isTemplate)
            m_studio->useProjectAsBase(row.project);
        else
            m_studio->openProject(row.project);
        // Leaving at once matters: the studio may have reported a changed list during the call,
        // and regroup() would then have replaced the rows this loop walks over.
        return;
    }
}
