#include "Model/Assistant/InsightsSidebarModel.h"

#include "Model/Assistant/InsightsState.h"
#include "Model/Models/TypeGroups.h"

namespace P = InsightsPresentation;

InsightsSidebarModel::InsightsSidebarModel(QObject* parent)
    : QObject(parent)
    , m_shared(new FileRowModel(this))
    , m_results(new FileRowModel(this))
    , m_chips(new InsightsChipModel(this))
{
    reloadTypeChips();
    publishNoMatchText(P::noMatchText(QString()));
}

void InsightsSidebarModel::setInsights(InsightsState* insights)
{
    if (m_insights == insights)
        return;
    if (m_insights)
        disconnect(m_insights, nullptr, this, nullptr);
    m_insights = insights;
    if (m_insights) {
        connect(m_insights, &InsightsState::filesChanged, this, &InsightsSidebarModel::refreshShared);
        connect(m_insights, &InsightsState::insightsSelectedChanged, this, &InsightsSidebarModel::refreshPicks);
    }
    refreshShared();
    Q_EMIT insightsChanged();
}

void InsightsSidebarModel::setTab(const QString& tab)
{
    if (tab != QLatin1String("enabled") && tab != QLatin1String("search"))
        return;
    setTabValue(tab);
}

void InsightsSidebarModel::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    refreshShared();
}

void InsightsSidebarModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    restartSearch();
}

void InsightsSidebarModel::setSearchGroup(const QString& group)
{
    if (group == m_group)
        return;
    m_group = group;
    Q_EMIT searchGroupChanged();
    reloadTypeChips();
    publishNoMatchText(P::noMatchText(m_group));
    restartSearch();
}

void InsightsSidebarModel::setSearchShown(bool shown)
{
    m_searchShown = shown;
    if (shown)
        restartSearch();
    else
        ++m_run; // what is pending stops
}

void InsightsSidebarModel::reloadTypeChips()
{
    QList<InsightsChip> chips;
    InsightsChip all;
    all.title = QStringLiteral("All");
    all.on = m_group.isEmpty();
    chips << all;
    for (const TypeGroups::Entry& e : TypeGroups::order()) {
        InsightsChip c;
        c.key = e.name;
        c.title = e.name;
        c.light = e.color.light;
        c.dark = e.color.dark;
        c.on = e.name == m_group; // exact, letter case included
        chips << c;
    }
    m_chips->setChips(chips);
}

void InsightsSidebarModel::refreshShared()
{
    const QList<ScannedFile> all = m_insights ? m_insights->mcpEnabledFiles() : QList<ScannedFile>();
    const P::Filtered kept = P::filterShared(all, m_filter);
    m_shared->setFiles(kept.rows);
    publishSharedCapped(kept.capped);
    publishSharedTotal(int(all.size()));
    refreshPicks();
}

void InsightsSidebarModel::refreshPicks()
{
    const QSet<qint64> picks = m_insights ? m_insights->insightsSelected() : QSet<qint64>();
    m_shared->setSelectedIds(picks);
    m_results->setSelectedIds(picks);
    publishPicked(int(picks.size()));
    publishSelectionText(P::selectionText(picks.size(), m_sharedTotal));
}

void InsightsSidebarModel::restartSearch()
{
    const int run = ++m_run;
    if (!m_searchShown || !m_insights)
        return;
    const QString query = P::trimSpacesAndTabs(m_query);
    const bool idle = query.isEmpty() && m_group.isEmpty();
    publishSearchIdle(idle);
    if (idle) {
        m_results->setFiles({});
        return;
    }
    const QString group = m_group;
    QPointer<InsightsSidebarModel> self(this);
    m_insights->later(P::searchPauseMs, this, [self, run, query, group] {
        if (!self || self->m_run != run || !self->m_insights)
            return;
        self->publishSearchesRun(self->m_searchesRun + 1);
        self->m_insights->korvaneSearch(query, group.isEmpty() ? std::nullopt : std::optional<QString>(group),
                                        [self, run](const QList<ScannedFile>& found) {
                                            // A list for a key that has changed since is dropped.
                                            if (!self || self->m_run != run)
                                                return;
                                            self->m_results->setFiles(found);
                                            self->refreshPicks();
                                        });
    });
}

void InsightsSidebarModel::toggle(const QVariantMap& file)
{
    if (m_insights)
        m_insights->toggleInsightsSelect(file);
}

void InsightsSidebarModel::revoke(const QVariantMap& file)
{
    if (!m_insights)
        return;
    const ScannedFile f = FileRowModel::fromMap(file);
    m_insights->removeSharedFile(f);
    m_insights->unpickInsightsFile(f.id);
}

void InsightsSidebarModel::choose(const QVariantMap& file)
{
    if (!m_insights)
        return;
    const ScannedFile f = FileRowModel::fromMap(file);
    if (m_insights->insightsSelected().contains(f.id))
        m_insights->toggleInsightsSelect(f);
    else
        m_insights->addInsightsFile(f);
}

void InsightsSidebarModel::clearPicks()
{
    if (m_insights)
        m_insights->clearInsightsSelection();
}
