// Scan progress: what the onboarding scan's reports do to the published
// totals, and the completion of the scan on its final report.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"

bool AppState::acceptsScan(qint64 scanId) const
{
    // Reports are queued on the main thread; a newer scan or a stop moved
    // the id on, so whatever is still queued of an older scan is dropped here.
    return activeScanId.has_value() && *activeScanId == scanId;
}

void AppState::apply(const ScanSnapshot& snapshot)
{
    if (!acceptsScan(snapshot.scanId))
        return;
    setDbSizeBytes(store().sizeBytes());
    setTotalIndexed(snapshot.files);
    CountMap groups;
    for (auto it = snapshot.typeCounts.cbegin(); it != snapshot.typeCounts.cend(); ++it)
        groups.insert(it.key(), it.value());
    setGroupCounts(groups);
    if (!snapshot.done)
        return;

    // Any final report ends the scan, a cancelled one too: otherwise the
    // screens would show a scan running forever.
    setScanning(false);
    activeScanId.reset();
    if (snapshot.cancelled)
        return;

    refreshIndexStats();
    SQLiteStore& db = store();
    setHasEmbeddings(db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM embedding LIMIT 1)")) == 1);
    setNominated(sharedIds());
    setAnalyzedIds(db.ids(QStringLiteral("SELECT f.rowid FROM analysis a JOIN file f ON f.path = a.path")));
    refreshResults();
    startBackgroundEnrich();
}

void AppState::applyFilesBatch(qint64 scanId)
{
    if (!acceptsScan(scanId))
        return;
    if (step() == FlowStep::search)
        refreshResults();
}
