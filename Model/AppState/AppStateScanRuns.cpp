// Scan runs: the full scan, one folder, several folders inside a drive, the
// index pop-up and stopping a walk. One walk at a time; each walk gets a scan
// id and only the callbacks carrying the active id change any state.
#include "Model/AppState/AppState.h"

#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

constexpr int maxCollect = 80000;
constexpr int runEndDelayMs = 500;

// Falls back to the full path where there is no last component, so the root folder is shown as "/"
// and not as an empty name.
QString lastComponent(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Selects the entry at `path`, or appends one the user added (with a URL
// when `withUrl`).
void selectOrAdd(QList<SuggestedRoot>& list, const QString& path, bool withUrl)
{
    // Compared by location, not by name, so indexing a folder that is already listed ticks the
    // existing entry instead of adding a duplicate.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const SuggestedRoot& r) { return AppState::rootLocation(r) == path; });
    if (it != list.end()) {
        it->selected = true;
        return;
    }
    SuggestedRoot r;
    r.name = lastComponent(path);
    r.path = path;
    if (withUrl)
        r.url = QUrl::fromLocalFile(path);
    r.meta = QStringLiteral("added folder");
    r.icon = QStringLiteral("folder");
    r.selected = true;
    list.append(r);
}

} // namespace

QString AppState::skippedNamesText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 item skipped: its name is not valid UTF-8")
                      : grouped(count) + QStringLiteral(" items skipped: their names are not valid UTF-8");
}

// Makes the new id the active one, which at once turns the callbacks of an earlier walk into
// no-ops. Ids are clock milliseconds but must keep rising even when two scans start in the same
// millisecond or the clock is set back: with a last id of 5000 and a clock at 4990 the next id is
// 5001.
qint64 AppState::takeScanId()
{
    const qint64 now = clock().toMSecsSinceEpoch();
    lastScanId = std::max(now, lastScanId + 1);
    activeScanId = lastScanId;
    return lastScanId;
}

// The URL takes precedence over the plain path when an entry has both. Entries that yield no local
// path are left out, so callers can treat an empty list as nothing to walk.
QStringList AppState::selectedRootPaths() const
{
    QStringList out;
    for (const SuggestedRoot& r : roots()) {
        if (!r.selected)
            continue;
        const QString loc = r.url ? r.url->toLocalFile() : r.path;
        if (!loc.isEmpty())
            out << loc;
    }
    return out;
}

// The full scan differs from the other runs in how it ends: there is no per-root callback and no
// end delay. Progress goes through apply, which closes the scan on the final snapshot. It returns
// without a message when a walk is running or no source is selected.
void AppState::startScan()
{
    if (scanning())
        return;
    const QStringList selected = selectedRootPaths();
    if (selected.isEmpty())
        return;
    const QStringList rootPaths = connectedRoots(selected);
    if (rootPaths.isEmpty()) {
        flashToast(QStringLiteral("The sources are not connected — their index is kept"));
        return;
    }
    // Earlier enrichment results are dropped before the walk; apply starts the background
    // enrichment again on the final report, unless the scan was cancelled.
    setEnrichResults({});
    ++bgToken;
    setBgRunning(false);
    // Published from what the store holds now, so the screens have these values during the walk;
    // apply reads them again at the end.
    setHasEmbeddings(m_store->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM embedding LIMIT 1)")) == 1);
    setAnalyzedIds(m_store->ids(QStringLiteral("SELECT f.rowid FROM analysis a JOIN file f ON f.path = a.path")));
    setNominated(sharedIds());
    setScanning(true);
    walkRoots = rootPaths;
    const qint64 id = takeScanId();
    QPointer<AppState> self(this);
    m_scanner->scan(
        rootPaths, maxCollect, m_store.get(), id, nullptr,
        [self](const ScanSnapshot& snap) {
            if (!self)
                return;
            self->apply(snap);
            // apply clears the active id when it handles the final report, so an empty id here
            // means the walk is over and its roots can go.
            if (!self->activeScanId)
                self->walkRoots.clear();
        },
        [self, id](const QList<ScannedFile>&, bool) {
            // The files in the batch are not used: applyFilesBatch checks the id and refreshes the
            // results instead.
            if (self)
                self->applyFilesBatch(id);
        });
}

// Walks one folder and makes it a selected source. The source list is saved before the walk
// begins, so the folder stays listed if the walk is stopped. Without showProgress the pop-up is
// left as it is.
void AppState::indexFolder(const QString& rawPath, bool showProgress)
{
    if (scanning()) {
        flashToast(QStringLiteral("A scan is already running — try again when it finishes"));
        return;
    }
    const QString path = QDir::cleanPath(rawPath);
    // Tested before the list is changed, so a declined folder is not added to the sources.
    if (connectedRoots({path}).isEmpty()) {
        flashToast(QStringLiteral("“") + lastComponent(path) + QStringLiteral("” is not connected — its index is kept"));
        return;
    }
    QList<SuggestedRoot> list = roots();
    selectOrAdd(list, path, false);
    setRoots(list);
    saveRoots();

    setScanning(true);
    setIndexingFolder(path);
    if (showProgress) {
        setIndexPopupName(lastComponent(path));
        setIndexPopupPath(path);
        setIndexPopupCount(0);
        setIndexPopupCurrent(QString());
        setIndexPopupStage(IndexPopupStage::indexing);
        setIndexPopupOpen(true);
    }
    walkRoots = {path};
    const qint64 id = takeScanId();
    QPointer<AppState> self(this);
    // Shared by the two callbacks below: the snapshot callback writes the latest number, and the
    // end block reads it for the toast.
    const auto skippedNames = std::make_shared<qint64>(0);
    m_scanner->scan(
        {path}, maxCollect, m_store.get(), id,
        [self, id, path, showProgress, skippedNames](const QString&, bool finished) {
            // There is a single root, so its finish report ends the run; the report of its start
            // is ignored.
            if (!finished || !self || self->activeScanId != id)
                return;
            self->m_services.timers->singleShot(runEndDelayMs, self.data(), [self, id, path, showProgress,
                                                                             skippedNames] {
                if (!self || self->activeScanId != id)
                    return;
                self->setScanning(false);
                self->setIndexingFolder(std::nullopt);
                self->activeScanId.reset();
                self->walkRoots.clear();
                self->markSourceRefreshed(path);
                self->refreshIndexStats();
                self->refreshSourceConnectivity();
                self->find()->forgetDirStatus({path});
                // The pop-up may have been given another path meanwhile, and it is marked done
                // only while it still shows this one.
                if (showProgress && self->indexPopupPath() == path)
                    self->setIndexPopupStage(IndexPopupStage::done);
                if (*skippedNames > 0)
                    self->flashToast(skippedNamesText(*skippedNames));
            });
        },
        [self, id, path, showProgress, skippedNames](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            if (self->optimizeDrive() == path)
                self->setOptimizeIndexedCount(snap.files);
            if (showProgress && self->indexPopupPath() == path) {
                self->setIndexPopupCount(snap.files);
                // A snapshot without a current path leaves the last shown path in place rather
                // than blanking the line.
                if (!snap.currentPath.isEmpty())
                    self->setIndexPopupCurrent(snap.currentPath);
            }
        },
        nullptr);
}

// Walks several folders as one run under one pop-up, which reaches its done stage after the last
// root has ended. URLs that are not local files are dropped without a message, and folders that
// are not connected are neither added as sources nor walked.
void AppState::indexFolders(const QList<QUrl>& urls, const QString& popupName)
{
    if (scanning()) {
        flashToast(QStringLiteral("A scan is already running — try again when it finishes"));
        return;
    }
    QStringList chosen;
    for (const QUrl& u : urls) {
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            chosen << QDir::cleanPath(u.toLocalFile());
    }
    if (chosen.isEmpty())
        return;
    const QStringList paths = connectedRoots(chosen);
    if (paths.isEmpty()) {
        flashToast(QStringLiteral("The folders are not connected — their index is kept"));
        return;
    }
    QList<SuggestedRoot> list = roots();
    for (const QString& path : paths)
        selectOrAdd(list, path, true);
    setRoots(list);
    saveRoots();

    setScanning(true);
    // One path stands for the whole set in the state that holds a single folder; the pop-up path
    // below is filled the same way.
    setIndexingFolder(paths.first());
    // The walker drops repeats and folders inside another chosen one; only
    // the roots it walks report their end.
    multiScanRemaining = FileScanner::normalizeRoots(paths).size();
    setIndexPopupName(popupName);
    setIndexPopupPath(paths.first());
    setIndexPopupCount(0);
    setIndexPopupCurrent(QString());
    setIndexPopupStage(IndexPopupStage::indexing);
    setIndexPopupOpen(true);
    walkRoots = paths;
    const qint64 id = takeScanId();
    QPointer<AppState> self(this);
    const auto skippedNames = std::make_shared<qint64>(0);
    m_scanner->scan(
        paths, maxCollect, m_store.get(), id,
        [self, id, paths, skippedNames](const QString&, bool finished) {
            if (!finished || !self || self->activeScanId != id)
                return;
            // For /a, /a/b and /c the counter starts at 2, because /a/b lies inside /a. The finish
            // of the first root leaves 1 and returns here; the second brings it to 0 and schedules
            // the end of the run.
            if (--self->multiScanRemaining > 0)
                return;
            self->m_services.timers->singleShot(runEndDelayMs, self.data(), [self, id, paths, skippedNames] {
                if (!self || self->activeScanId != id)
                    return;
                self->setScanning(false);
                self->setIndexingFolder(std::nullopt);
                self->activeScanId.reset();
                self->walkRoots.clear();
                self->refreshIndexStats();
                self->refreshSourceConnectivity();
                self->find()->forgetDirStatus(paths);
                self->setIndexPopupStage(IndexPopupStage::done);
                if (*skippedNames > 0)
                    self->flashToast(skippedNamesText(*skippedNames));
            });
        },
        [self, id, skippedNames](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            // The skipped count is stored above this test, so the closing toast has the right
            // number even when the pop-up has left the indexing stage.
            if (self->indexPopupStage() != IndexPopupStage::indexing)
                return;
            self->setIndexPopupCount(snap.files);
            if (!snap.currentPath.isEmpty())
                self->setIndexPopupCurrent(snap.currentPath);
        },
        nullptr);
}

void AppState::addFolderAndIndex(const QUrl& folder)
{
    if (!folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return;
    indexFolder(folder.toLocalFile(), true);
}

// The pop-up is titled with the folder's own name for a single choice, such as "Photos", and with
// the number otherwise, such as "3 folders".
void AppState::chooseFoldersIn(const QList<QUrl>& chosen)
{
    if (chosen.isEmpty())
        return;
    const QString name = chosen.size() == 1 ? lastComponent(chosen.first().toLocalFile())
                                             : QString::number(chosen.size()) + QStringLiteral(" folders");
    indexFolders(chosen, name);
}

// Stops whichever kind of walk is running. Clearing the active id makes queued callbacks and a
// pending end-of-run timer return early, so the state they would have reset has to be reset here.
// A new run state added to one of the scans needs its reset here as well, or it would stay set
// after a stop.
void AppState::cancelScan()
{
    m_scanner->cancel();
    activeScanId.reset();
    walkRoots.clear();
    setScanning(false);
    setIndexingFolder(std::nullopt);
    multiScanRemaining = 0;
    setIndexPopupOpen(false);
    // A refresh stopped here ends too.
    setAutoIndexing(false);
    setRefreshingPath(std::nullopt);
    setRefreshingCount(0);
    flashToast(QStringLiteral("Indexing stopped"));
    refreshIndexStats();
}
