// What the sources' walks change in the other features: the library figures,
// the results, the open collections, the enrichment pass, the browse view's
// folder status and the offline sources the searches leave out.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"

namespace {

// What the last walk left in the index.
struct ScanFacts {
    bool hasEmbeddings = false;
    QSet<qint64> shared;
    QSet<qint64> analyzed;
};

} // namespace

void AppState::wireSources()
{
    SourcesState* s = m_sources.get();
    // Read away from the UI thread; a newer walk's reading replaces an older one.
    auto reloadScanFacts = [this] {
        std::shared_ptr<SQLiteStore> db = m_store;
        m_scanFactsRun.start(
            *m_search->executor, this,
            [db] {
                ScanFacts facts;
                // What appeared in a shared folder is shared with it.
                db->exposeNewUnderSharedFolders();
                facts.hasEmbeddings =
                    db->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM embedding LIMIT 1)")) == 1;
                facts.shared = db->ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path"));
                facts.analyzed = db->ids(QStringLiteral("SELECT f.rowid FROM analysis a JOIN file f ON f.path = a.path"));
                return facts;
            },
            [this](const ScanFacts& facts) {
                m_facts->setHasEmbeddings(facts.hasEmbeddings);
                const bool sharesMoved = facts.shared != m_access->nominated();
                m_access->setNominated(facts.shared);
                // The open AI access screen lists what assistants may read
                // now: a walk shares what appeared in a shared folder and
                // takes away what left the disk, and the count above the list
                // has just followed.
                if (sharesMoved && m_shell->screen() == AppScreen::access)
                    m_access->refreshSharedGroups();
                m_facts->setAnalyzedIds(facts.analyzed);
            });
    };
    // The open Free Disk Space screen follows the index: its figures and its
    // rows are read again when a refresh or a scan has changed it.
    const auto followOnCleanup = [this] {
        if (m_shell->screen() != AppScreen::cleanup)
            return;
        run("loadCleanup", m_cleanup, &CleanupState::loadCleanup);
        run("reloadCleanupRows", m_cleanup, &CleanupState::reloadCleanupRows);
    };
    // The open Find screen lists what the index holds now: a refresh (the
    // top bar's, or the daily one) or a folder's scan may have added files or
    // taken some away. A folder being browsed is listed again in place.
    const auto followOnFind = [this] {
        if (m_shell->screen() == AppScreen::find)
            run("refreshShown", m_find, &FindState::refreshShown);
    };
    // The open collections screen shows what the index holds now: a link
    // whose file a walk took away reads unavailable, one whose file came back
    // available, and the cards' counts and sizes follow. The selected
    // collection and its ticks stay.
    const auto followOnCollections = [this] {
        if (m_shell->screen() == AppScreen::collections)
            run("refreshCollections", m_collections, &CollectionsState::refreshCollections);
    };
    const auto followIndex = [this, reloadScanFacts, followOnCleanup, followOnFind, followOnCollections] {
        m_statistics->refreshIndexStats();
        reloadScanFacts();
        followOnCleanup();
        followOnFind();
        followOnCollections();
    };
    connect(s, &SourcesState::indexChanged, this, followIndex);
    // An item the file menu moved took its rows with it.
    connect(m_fileActions, &FileActions::indexRowsMoved, this, followIndex);
    connect(s, &SourcesState::sourceDataRemoved, this, [this, reloadScanFacts, followOnCollections] {
        m_statistics->refreshIndexStats();
        // The rows taken away took their shares and analyses with them.
        reloadScanFacts();
        m_find->refreshResults();
        followOnCollections();
    });
    connect(s, &SourcesState::fullScanStarting, this, [this, reloadScanFacts] {
        m_enrichment->setEnrichResults({});
        m_enrichment->stopBackgroundEnrich();
        reloadScanFacts();
    });
    connect(s, &SourcesState::fullScanProgress, this, [this](const ScanSnapshot& snapshot) {
        m_facts->setDbSizeBytes(store().sizeBytes());
        m_facts->setTotalIndexed(snapshot.files);
        QMap<QString, qint64> groups;
        for (auto it = snapshot.typeCounts.cbegin(); it != snapshot.typeCounts.cend(); ++it)
            groups.insert(it.key(), it.value());
        m_facts->setGroupCounts(groups);
    });
    connect(s, &SourcesState::fullScanFinished, this, [this, reloadScanFacts, followOnCleanup, followOnCollections] {
        m_statistics->refreshIndexStats();
        reloadScanFacts();
        m_find->refreshShown();
        followOnCleanup();
        followOnCollections();
        m_enrichment->startBackgroundEnrich();
    });
    connect(s, &SourcesState::filesWritten, this, [this] {
        // The Find step shows the scan's files as they arrive.
        if (m_shell->step() == FlowStep::search)
            m_find->refreshResults();
    });
    connect(s, &SourcesState::foldersIndexed, this, [this](const QStringList& paths) {
        m_find->forgetDirStatus(paths);
    });
    connect(s, &SourcesState::enrichFolderRequested, m_enrichment, &EnrichmentState::requestEnrichFolder);
    connect(s, &SourcesState::folderProgress, this, [this](const QString& path, qint64 files) {
        if (!m_drives->optimizeDrive().isEmpty() && m_drives->optimizeDrive() == path)
            m_drives->setOptimizeIndexedCount(files);
    });
    connect(s, &SourcesState::offlineSourcesFound, this, [this](const QSet<QString>& offline) {
        if (offline == m_search->offlineSourcePaths())
            return;
        m_search->setOfflineSourcePaths(offline);
        if (!m_find->displayResults().isEmpty() || m_find->browsePath())
            m_find->refreshShown();
    });
}
