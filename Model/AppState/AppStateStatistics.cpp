// Library statistics: totals, per-group and per-source figures, and the
// enrichment scope counts, refreshed off the main thread without piling up.
#include "Model/AppState/AppState.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr qint64 kThirtyDays = 2592000;

AppState::CountMap toMap(const QHash<QString, qint64>& h)
{
    AppState::CountMap m;
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}
} // namespace

void AppState::refreshIndexStats()
{
    if (statsRefreshing) {
        statsRefreshAgain = true;
        return;
    }
    statsRefreshing = true;
    QStringList rootPaths, selectedPaths;
    for (const SuggestedRoot& r : roots()) {
        rootPaths << rootLocation(r);
        if (r.selected)
            selectedPaths << rootLocation(r);
    }
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - kThirtyDays;
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([this, st, rootPaths, selectedPaths, recentSince]() -> std::function<void()> {
        const SQLiteStore::IndexStats stats = st->indexStats(rootPaths, selectedPaths, recentSince);
        // A scan whose name-index write failed clears the marker; name search
        // then may not trust the index until it is built again.
        const bool nameIndexMarked = st->ftsBuilt();
        return [this, stats, nameIndexMarked] {
            if (m_facts->ftsReady() && !nameIndexMarked) {
                m_facts->setFtsReady(false);
                startNameIndex(stats.total);
            } else if (m_facts->ftsReady()) {
                // After a scan what searches keep in memory is read again before
                // the next search needs it (nothing is read when nothing changed).
                std::shared_ptr<SQLiteStore> kept = m_store;
                (void)QtConcurrent::run([kept] { kept->refreshKeptRows(); });
            }
            m_facts->setTotalIndexed(stats.total);
            m_facts->setGroupCounts(toMap(stats.groups));
            m_facts->setDbSizeBytes(stats.size);
            m_facts->setRootCounts(toMap(stats.rootCounts));
            m_facts->setRootEnriched(toMap(stats.rootEnriched));
            m_facts->setRootBytes(toMap(stats.rootBytes));
            m_facts->setRootRecentBytes(toMap(stats.rootRecentBytes));
            refreshEnrichUniverse();
            statsRefreshing = false;
            if (statsRefreshAgain) {
                statsRefreshAgain = false;
                refreshIndexStats();
            }
        };
    });
}

void AppState::refreshEnrichUniverse()
{
    EnrichmentState& e = *m_enrichment;
    if (!e.enrichScoped()) {
        e.setEnrichUniverseTotal(m_facts->totalIndexed());
        e.setEnrichUniverseReady(std::min<qint64>(m_facts->totalIndexed(), m_facts->analyzedIds().size()));
        return;
    }
    std::optional<QStringList> exts;
    if (!e.enrichTypeGroups().isEmpty()) {
        QStringList all;
        for (const QString& g : e.enrichTypeGroups())
            all += TypeGroups::extensions(g);
        exts = all;
    }
    const OptText prefix = e.enrichFocusPath();
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([this, st, prefix, exts]() -> std::function<void()> {
        const qint64 total = st->indexedCount(prefix, exts);
        const qint64 done = st->enrichedCount(prefix, exts);
        return [this, total, done] {
            m_enrichment->setEnrichUniverseTotal(total);
            m_enrichment->setEnrichUniverseReady(std::min(total, done));
        };
    });
}
