#include "Model/Scanning/LibraryStatistics.h"

#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Store/SQLiteStore.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr qint64 kThirtyDays = 2592000;

LibraryFacts::CountMap toMap(const QHash<QString, qint64>& h)
{
    LibraryFacts::CountMap m;
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}
} // namespace

LibraryStatistics::LibraryStatistics(FeatureContext context, LibraryFacts* facts, EnrichmentState* enrichment,
                                     const SourcesState* sources, const std::shared_ptr<SearchExecutor>* executor,
                                     Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_facts(facts), m_enrichment(enrichment), m_sources(sources),
      m_executor(executor), m_services(std::move(services))
{
}

void LibraryStatistics::inBackground(std::function<std::function<void()>()> work)
{
    runInBackground(**m_executor, this, std::move(work));
}

void LibraryStatistics::refreshIndexStats()
{
    Q_EMIT indexFilesChanged();
    readIndexStats();
}

void LibraryStatistics::readIndexStats()
{
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    QStringList rootPaths, selectedPaths;
    for (const SuggestedRoot& r : m_sources ? m_sources->roots() : QList<SuggestedRoot>()) {
        rootPaths << SourcesState::rootLocation(r);
        if (r.selected)
            selectedPaths << SourcesState::rootLocation(r);
    }
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - kThirtyDays;
    std::shared_ptr<SQLiteStore> st = m_context.sharedStore();
    inBackground([this, st, rootPaths, selectedPaths, recentSince]() -> std::function<void()> {
        const SQLiteStore::IndexStats stats = st->indexStats(rootPaths, selectedPaths, recentSince);
        // A scan whose name-index write failed clears the marker; name search
        // then may not trust the index until it is built again.
        const bool nameIndexMarked = st->ftsBuilt();
        return [this, st, stats, nameIndexMarked] {
            if (m_facts->ftsReady() && !nameIndexMarked) {
                m_facts->setFtsReady(false);
                if (m_services.rebuildNameIndex)
                    m_services.rebuildNameIndex(stats.total);
            } else if (m_facts->ftsReady()) {
                // After a scan what searches keep in memory is read again before
                // the next search needs it (nothing is read when nothing changed).
                (void)QtConcurrent::run([st] { st->refreshKeptRows(); });
            }
            m_facts->setTotalIndexed(stats.total);
            m_facts->setGroupCounts(toMap(stats.groups));
            m_facts->setDbSizeBytes(stats.size);
            m_facts->setRootCounts(toMap(stats.rootCounts));
            m_facts->setRootEnriched(toMap(stats.rootEnriched));
            m_facts->setRootBytes(toMap(stats.rootBytes));
            m_facts->setRootRecentBytes(toMap(stats.rootRecentBytes));
            refreshEnrichUniverse();
            m_refreshing = false;
            // (Its request was told as it came.)
            if (m_refreshAgain) {
                m_refreshAgain = false;
                readIndexStats();
            }
        };
    });
}

void LibraryStatistics::refreshEnrichUniverse()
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
    const std::optional<QString> prefix = e.enrichFocusPath();
    std::shared_ptr<SQLiteStore> st = m_context.sharedStore();
    inBackground([this, st, prefix, exts]() -> std::function<void()> {
        const qint64 total = st->indexedCount(prefix, exts);
        const qint64 done = st->enrichedCount(prefix, exts);
        return [this, total, done] {
            m_enrichment->setEnrichUniverseTotal(total);
            m_enrichment->setEnrichUniverseReady(std::min(total, done));
        };
    });
}
