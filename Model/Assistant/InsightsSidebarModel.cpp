/*
 * Mirrors the shared files and picks of an InsightsState into the sidebar's two lists and sends
 * row actions back to it. The actions change nothing here directly: the state's signals lead to
 * refreshShared and refreshPicks, which read it again. Without a state the lists are empty and
 * actions do nothing.
 */
#include "Model/Assistant/InsightsSidebarModel.h"

#include "Model/Assistant/InsightsState.h"

namespace P = InsightsPresentation;

InsightsSidebarModel::InsightsSidebarModel(QObject* parent) : FileSearchPane(parent) {}

void InsightsSidebarModel::setInsights(InsightsState* insights)
{
    if (m_insights == insights)
        return;
    // Without this, the previous state's signals would go on refreshing this sidebar.
    if (m_insights)
        disconnect(m_insights, nullptr, this, nullptr);
    m_insights = insights;
    if (m_insights) {
        connect(m_insights, &InsightsState::filesChanged, this, &InsightsSidebarModel::refreshShared);
        connect(m_insights, &InsightsState::insightsSelectedChanged, this, &InsightsSidebarModel::refreshPicks);
    }
    // Runs for a null state too, which empties the shared list and the picks.
    refreshShared();
    Q_EMIT insightsChanged();
}

void InsightsSidebarModel::setTab(const QString& tab)
{
    if (tab != QLatin1String("enabled") && tab != QLatin1String("search"))
        return;
    setTabValue(tab);
}

void InsightsSidebarModel::setSearchShown(bool shown)
{
    // Set before restartSearch, since searchReady reads this flag.
    m_searchShown = shown;
    if (shown)
        restartSearch();
    else
        stopSearch();
}

void InsightsSidebarModel::later(int ms, std::function<void()> work)
{
    // Without a state the work is dropped, not run at once.
    if (m_insights)
        m_insights->later(ms, this, std::move(work));
}

void InsightsSidebarModel::searchIndex(const QString& query, const std::optional<QString>& group, Found done)
{
    if (m_insights)
        m_insights->korvaneSearch(query, group, std::move(done));
}

void InsightsSidebarModel::refreshShared()
{
    const QList<ScannedFile> all = m_insights ? m_insights->mcpEnabledFiles() : QList<ScannedFile>();
    const P::Filtered kept = P::filterShared(all, filter());
    shared()->setFiles(kept.rows);
    publishSharedCapped(kept.capped);
    // Counts the shared files before the filter, so typing in the filter does not change the
    // total.
    publishSharedTotal(int(all.size()));
    // Must follow publishSharedTotal, because the selection text is built from that total.
    refreshPicks();
}

void InsightsSidebarModel::refreshPicks()
{
    const QSet<qint64> picks = m_insights ? m_insights->insightsSelected() : QSet<qint64>();
    shared()->setSelectedIds(picks);
    results()->setSelectedIds(picks);
    publishPicked(int(picks.size()));
    publishSelectionText(P::selectionText(picks.size(), sharedTotal()));
}

void InsightsSidebarModel::toggle(const FileRow& file)
{
    if (m_insights)
        m_insights->toggleInsightsSelect(file);
}

void InsightsSidebarModel::revoke(const FileRow& file)
{
    if (!m_insights)
        return;
    const ScannedFile& f = file.file();
    m_insights->removeSharedFile(f);
    // Unsharing leaves the pick in place, so it is removed separately; a file that was not picked
    // is left alone.
    m_insights->unpickInsightsFile(f.id);
}

void InsightsSidebarModel::choose(const FileRow& file)
{
    if (!m_insights)
        return;
    const ScannedFile& f = file.file();
    // Unpicking here leaves the file shared; only revoke stops the sharing.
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
