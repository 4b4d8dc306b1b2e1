// Index refresh: re-walks every selected source, publishes which source is
// being walked and its count, records each source's refresh time, and the
// hourly timer that refreshes once a day.
#include "Model/AppState/AppState.h"

#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"

#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace {

// The run stays open for this long after the last root reports its end. activeScanId is still set
// in that gap, so a snapshot arriving late still updates the counts and the number of skipped
// names.
constexpr int refreshEndDelayMs = 500;
// This is how often the due check runs, not how often a refresh happens; autoRefreshIfDue compares
// the stored time with autoRefreshInterval.
constexpr int autoCheckIntervalMs = 3600 * 1000;
constexpr int firstAutoCheckMs = 120 * 1000;

} // namespace

// Returns true only once a walk has been started, and autoRefreshIfDue relies on that to decide
// whether to store the time. An automatic run stays silent when it is declined, when it starts and
// when it ends cleanly, but names skipped during the walk are reported in either case.
bool AppState::refreshIndexNow(bool isAuto)
{
    if (scanning()) {
        if (!isAuto)
            flashToast(QStringLiteral("A scan is already running — hang on a moment."));
        return false;
    }
    const QStringList selected = selectedRootPaths();
    if (selected.isEmpty()) {
        if (!isAuto)
            flashToast(QStringLiteral("No sources to refresh yet — add a source first."));
        return false;
    }
    const QStringList rootPaths = connectedRoots(selected);
    if (rootPaths.isEmpty()) {
        if (!isAuto)
            flashToast(QStringLiteral("The sources are not connected — their index is kept"));
        return false;
    }
    setScanning(true);
    setAutoIndexing(true);
    // The walker drops roots inside other roots; count only those it reports.
    autoScanRemaining = FileScanner::normalizeRoots(rootPaths).size();
    setRefreshingPath(std::nullopt);
    setRefreshingCount(0);
    // Snapshots carry a running total over the whole walk, while the screen shows the count of the
    // current source. If the first source ends at 1200 files, the base becomes 1200 when the
    // second one starts, and a snapshot of 1500 is shown as 300.
    refreshCumBase = 0;
    refreshCumLast = 0;
    if (!isAuto)
        flashToast(QStringLiteral("Refreshing index…"));
    walkRoots = rootPaths;
    const qint64 id = takeScanId();
    QPointer<AppState> self(this);
    const auto skippedNames = std::make_shared<qint64>(0);
    m_scanner->scan(
        rootPaths, 80000, m_store.get(), id,
        [self, id, isAuto, skippedNames](const QString& root, bool finished) {
            if (!self || self->activeScanId != id)
                return;
            if (!finished) {
                self->refreshCumBase = self->refreshCumLast;
                self->setRefreshingPath(root);
                self->setRefreshingCount(0);
                return;
            }
            // Stored as soon as this root ends, so a run stopped later keeps the times of the
            // sources it completed.
            self->markSourceRefreshed(root);
            if (--self->autoScanRemaining > 0)
                return;
            self->m_services.timers->singleShot(refreshEndDelayMs, self.data(), [self, id, isAuto, skippedNames] {
                // Checked again because cancelScan may have cleared the id, or another walk
                // replaced it, during the delay; closing the run then would reset state that
                // belongs to someone else.
                if (!self || self->activeScanId != id)
                    return;
                self->setScanning(false);
                self->setAutoIndexing(false);
                self->activeScanId.reset();
                self->walkRoots.clear();
                self->setRefreshingPath(std::nullopt);
                self->setRefreshingCount(0);
                self->setLastIndexRefresh(self->clock());
                self->refreshIndexStats();
                self->refreshSourceConnectivity();
                if (*skippedNames > 0)
                    self->flashToast(QStringLiteral("Index up to date — ") + skippedNamesText(*skippedNames));
                else if (!isAuto)
                    self->flashToast(QStringLiteral("Index up to date"));
            });
        },
        [self, id, skippedNames](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            self->refreshCumLast = snap.files;
            if (self->refreshingPath())
                self->setRefreshingCount(std::max<qint64>(0, snap.files - self->refreshCumBase));
        },
        nullptr);
    return true;
}

// Writes the whole map back to the settings, with the times as seconds since the epoch: 1500 ms is
// stored as 1.5.
void AppState::markSourceRefreshed(const QString& path)
{
    DateMap map = sourceLastRefreshed();
    const QDateTime now = clock();
    map.insert(path, now);
    setSourceClock(now);
    setSourceLastRefreshed(map);
    QJsonObject stored;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        stored.insert(it.key(), double(it.value().toMSecsSinceEpoch()) / 1000.0);
    m_settings.setValue(sourceRefreshKey, stored);
}

void AppState::startAutoIndexTimer()
{
    // A second call must not add another repeating timer or another first check.
    if (autoIndexTimer)
        return;
    QPointer<AppState> self(this);
    autoIndexTimer = m_services.timers->repeating(autoCheckIntervalMs, this, [self] {
        if (self)
            self->autoRefreshIfDue();
    });
    m_services.timers->singleShot(firstAutoCheckMs, this, [self] {
        if (self)
            self->autoRefreshIfDue();
    });
}

void AppState::autoRefreshIfDue()
{
    // With no stored time the last refresh counts as the epoch, which makes the first check due.
    const double last = m_settings.number(lastAutoRefreshKey).value_or(0);
    const double now = double(clock().toMSecsSinceEpoch()) / 1000.0;
    if (now - last < autoRefreshInterval)
        return;
    // The day's refresh is used up only by a refresh that really starts: one
    // declined because a walk runs or no source is selected is tried again at
    // the next hourly check.
    if (refreshIndexNow(true))
        m_settings.setReal(lastAutoRefreshKey, now);
}
