// The walks of the index: the full scan and its progress reports, one folder,
// several folders inside a drive, the index pop-up, stopping a walk, and the
// refresh of every source with the hourly check that refreshes once a day.
#include "Model/Scanning/SourcesState.h"

#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

constexpr int maxCollect = 80000;
// Between a walk's last report and its clean-up the state still says scanning, so no other walk
// can start in that half second. A stop in that time resets the scan id, and the delayed step then
// does nothing.
constexpr int runEndDelayMs = 500;
constexpr int autoCheckIntervalMs = 3600 * 1000;
constexpr int firstAutoCheckMs = 120 * 1000;

QString lastComponent(const QString& path)
{
    // fileName() is empty for "/" and for a path with a trailing slash, so the whole path stands
    // in and no message or pop-up shows an empty name. "/data/music" gives "music", "/" stays "/".
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Selects the entry at `path`, or appends one the user added (with a URL
// when `withUrl`).
void selectOrAdd(QList<SuggestedRoot>& list, const QString& path, bool withUrl)
{
    // Matches on rootLocation, the same key moveRoot and sourceRemove use, so an entry already
    // known under this location is selected again instead of being listed twice.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const SuggestedRoot& r) { return SourcesState::rootLocation(r) == path; });
    if (it != list.end()) {
        it->selected = true;
        return;
    }
    SuggestedRoot r;
    r.name = lastComponent(path);
    r.path = path;
    if (withUrl)
        r.url = QUrl::fromLocalFile(path);
    // sourceRemove looks for "added folder" in this text to decide whether an entry is erased or
    // only deselected, so the wording is more than a label.
    r.meta = QStringLiteral("added folder");
    r.icon = QStringLiteral("folder");
    r.selected = true;
    list.append(r);
}

} // namespace

QString SourcesState::skippedNamesText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 item skipped: its name is not valid UTF-8")
                      : QLocale().toString(count) + QStringLiteral(" items skipped: their names are not valid UTF-8");
}

QString SourcesState::storeFailureText(const QString& what, const QString& error)
{
    // Both values go in with one arg() call, which fills the places in a single pass. With two
    // chained calls, a folder name holding "%2" would itself be replaced by the error text.
    return QStringLiteral("Couldn't store %1 in the index (%2) — the index keeps what it held before.").arg(what, error);
}

QString SourcesState::unreadableText(const QStringList& roots)
{
    // Any count but one takes the general sentence, which also keeps first() below from being
    // reached with an empty list. Callers ask for this text only when at least one root was
    // unreadable.
    if (roots.size() != 1)
        return QLocale().toString(roots.size()) + QStringLiteral(" folders couldn't be read, so nothing in them was indexed.");
    const QString& root = roots.first();
    const QString name = lastComponent(root);
    // The disk is looked at when the message is built, not when the walk failed, to tell a folder
    // that has gone from one that exists but could not be opened.
    if (!QFileInfo::exists(root))
        return QStringLiteral("“%1” isn't there any more, so nothing in it was indexed.").arg(name);
    return QStringLiteral("Korvane can't read “%1”, so nothing in it was indexed.").arg(name);
}

// Gives each walk an id larger than any before it in this object, and makes it the active one.
// Reports carry or capture their id, and those that no longer match are dropped.
qint64 SourcesState::takeScanId()
{
    const qint64 now = m_context.now().toMSecsSinceEpoch();
    // The clock alone could repeat or step back. If the last id was 5000 and the clock reads 5000
    // or 4200, the new id is 5001; if it reads 6000, the id is 6000.
    m_lastScanId = std::max(now, m_lastScanId + 1);
    activeScanId = m_lastScanId;
    return m_lastScanId;
}

// Runs the full scan of the selected sources that are connected. It returns silently when a walk
// is running or nothing is selected; only the case where every selected source is disconnected is
// told to the user. Progress and the end arrive through apply, written rows through
// applyFilesBatch.
void SourcesState::startScan()
{
    if (scanning())
        return;
    const QStringList selected = selectedRootPaths();
    if (selected.isEmpty())
        return;
    const QStringList rootPaths = connectedRoots(selected);
    if (rootPaths.isEmpty()) {
        m_context.flashFailure(QStringLiteral("The sources are not connected — their index is kept"));
        return;
    }
    // Sent only after every refusal above has returned, so listeners that prepare for a full scan
    // are not left waiting for one that never starts.
    Q_EMIT fullScanStarting();
    setScanning(true);
    // sourceRemove reads walkRoots to see whether the running walk touches the source being
    // removed, so it is filled before the walk begins and emptied when the walk ends.
    walkRoots = rootPaths;
    const qint64 id = takeScanId();
    // The reports may arrive after this object is gone. The guarded pointer turns null then, and
    // each callback checks it before touching anything.
    QPointer<SourcesState> self(this);
    // The screens read the new rows back from the index; the batch report only
    // says that rows were written, so the walk gathers none for it.
    m_scanner.scan(
        rootPaths, 0, m_context.store(), id, nullptr,
        [self](const ScanSnapshot& snap) {
            if (!self)
                return;
            self->apply(snap);
            // apply resets the active id on a final report. If a listener of its signals has
            // already started another walk, the id is set again and walkRoots belongs to that
            // walk, so it must not be cleared.
            if (!self->activeScanId)
                self->walkRoots.clear();
        },
        [self, id](const QList<ScannedFile>&, bool) {
            if (self)
                self->applyFilesBatch(id);
        });
}

bool SourcesState::acceptsScan(qint64 scanId) const
{
    // Reports are queued on the main thread; a newer scan or a stop moved
    // the id on, so whatever is still queued of an older scan is dropped here.
    return activeScanId.has_value() && *activeScanId == scanId;
}

// Handles one report of the full scan. Progress is passed on for each accepted report, the final
// one included; the finished signal follows only when the scan was not cancelled.
void SourcesState::apply(const ScanSnapshot& snapshot)
{
    if (!acceptsScan(snapshot.scanId))
        return;
    Q_EMIT fullScanProgress(snapshot);
    if (!snapshot.done)
        return;

    // Any final report ends the scan, a cancelled one too: otherwise the
    // screens would show a scan running forever.
    setScanning(false);
    // The state is released before fullScanFinished goes out, so a slot that runs directly sees no
    // scan running and may start the next walk.
    activeScanId.reset();
    if (snapshot.cancelled)
        return;
    Q_EMIT fullScanFinished();
    if (!snapshot.storeFailure.isEmpty())
        m_context.flashFailure(storeFailureText(QStringLiteral("the scan"), snapshot.storeFailure));
    // A source the walk found disconnected is shown so.
    if (!snapshot.disconnectedRoots.isEmpty())
        refreshSourceConnectivity();
}

void SourcesState::applyFilesBatch(qint64 scanId)
{
    if (acceptsScan(scanId))
        Q_EMIT filesWritten();
}

// The common end of indexFolder and indexFolders, reached through their delayed step. It releases
// the walk state first, then tells the listeners, and last reports what went wrong. A store
// failure takes precedence over unreadable folders, so only one of the two is shown.
void SourcesState::endFolderRun(const QStringList& paths, bool showProgress, qint64 skippedNames,
                                const QString& storeFailure, const QStringList& unreadable)
{
    // These four resets belong together: scanning() is what refuses a new walk, and the id and
    // walkRoots describe the old one. They come before the signals, since a listener reacting to
    // the new index may want to start a walk itself.
    setScanning(false);
    setIndexingFolder(std::nullopt);
    activeScanId.reset();
    walkRoots.clear();
    Q_EMIT indexChanged();
    refreshSourceConnectivity();
    Q_EMIT foldersIndexed(paths);
    if (!storeFailure.isEmpty()) {
        const QString what = paths.size() == 1
            ? QStringLiteral("the scan of “") + lastComponent(paths.first()) + QStringLiteral("”")
            : QStringLiteral("the scan of %1 folders").arg(paths.size());
        const QString text = storeFailureText(what, storeFailure);
        if (showProgress)
            setIndexPopupProblem(text);
        m_context.flashFailure(text);
    } else if (!unreadable.isEmpty()) {
        // A folder that could not be opened is not "now findable".
        const QString text = unreadableText(unreadable);
        if (showProgress)
            setIndexPopupProblem(text);
        m_context.flashFailure(text);
    }
    // The pop-up reaches its done stage after a failure too; the problem text set above is what
    // tells the two outcomes apart.
    if (showProgress)
        setIndexPopupStage(IndexPopupStage::done);
    // Names that could not be taken are reported only if the rows were stored, because the store
    // failure already says that the index keeps its old content.
    if (skippedNames > 0 && storeFailure.isEmpty())
        m_context.flashFailure(skippedNamesText(skippedNames));
}

// Indexes one folder and makes it a selected source. The choice is saved before the walk starts,
// so it holds even if the walk is stopped or fails. With showProgress the pop-up follows the run.
void SourcesState::indexFolder(const QString& rawPath, bool showProgress)
{
    if (scanning()) {
        m_context.flashFailure(QStringLiteral("A scan is already running — try again when it finishes"));
        return;
    }
    // Cleaned so that "/data/x/" and "/data/./x" both become "/data/x"; the path is later compared
    // as text with list entries and with the pop-up's path.
    const QString path = QDir::cleanPath(rawPath);
    if (connectedRoots({path}).isEmpty()) {
        m_context.flashFailure(QStringLiteral("“") + lastComponent(path) +
                               QStringLiteral("” is not connected — its index is kept"));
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
    QPointer<SourcesState> self(this);
    // The progress callback fills these three values and the delayed end reads them after this
    // method has returned, so they are shared on the heap and live as long as a callback holds
    // them.
    const auto skippedNames = std::make_shared<qint64>(0);
    const auto storeFailure = std::make_shared<QString>();
    const auto unreadable = std::make_shared<QStringList>();
    // Empties the text of an earlier run, which would otherwise still stand beside the result of
    // this one.
    setIndexPopupProblem(QString());
    m_scanner.scan(
        {path}, maxCollect, m_context.store(), id,
        [self, id, path, showProgress, skippedNames, storeFailure, unreadable](const QString&, bool finished) {
            // Comparing an empty optional with an id counts as unequal, so this one test drops
            // both reports after a stop and reports of an older walk. Unfinished reports need no
            // action here because the pop-up was set up above.
            if (!finished || !self || self->activeScanId != id)
                return;
            self->m_context.timers->singleShot(runEndDelayMs, self.data(), [self, id, path, showProgress,
                                                                             skippedNames, storeFailure,
                                                                             unreadable] {
                // Checked a second time because half a second has passed: the walk may have been
                // stopped meanwhile, and cancelScan has then already cleared the state.
                if (!self || self->activeScanId != id)
                    return;
                // A walk whose rows could not all be stored has not refreshed the source.
                if (storeFailure->isEmpty())
                    self->markSourceRefreshed(path);
                // The pop-up is touched only if it still shows this path; otherwise the outcome is
                // reported by message alone.
                self->endFolderRun({path}, showProgress && self->indexPopupPath() == path, *skippedNames,
                                   *storeFailure, *unreadable);
            });
        },
        [self, id, path, showProgress, skippedNames, storeFailure, unreadable](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            *unreadable = snap.unreadableRoots;
            // The other two values are overwritten by each report, but a store failure sticks: a
            // later report without one must not wipe out that rows were lost.
            if (!snap.storeFailure.isEmpty())
                *storeFailure = snap.storeFailure;
            Q_EMIT self->folderProgress(path, snap.files);
            if (showProgress && self->indexPopupPath() == path)
                self->showPopupProgress(snap);
        },
        nullptr);
}

// Indexes several folders as one run with one pop-up. Anything that is not a local folder, and any
// folder that is not connected, is left out; the run goes ahead with the rest and is refused only
// when none remain.
void SourcesState::indexFolders(const QList<QUrl>& urls, const QString& popupName)
{
    if (scanning()) {
        m_context.flashFailure(QStringLiteral("A scan is already running — try again when it finishes"));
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
        m_context.flashFailure(QStringLiteral("The folders are not connected — their index is kept"));
        return;
    }
    QList<SuggestedRoot> list = roots();
    for (const QString& path : paths)
        selectOrAdd(list, path, true);
    setRoots(list);
    saveRoots();

    setScanning(true);
    // Only one path can be shown as being indexed, so the first connected one stands for the whole
    // run, here and in the pop-up.
    setIndexingFolder(paths.first());
    // The walker drops repeats and folders inside another chosen one; only
    // the roots it walks report their end.
    m_multiScanRemaining = FileScanner::normalizeRoots(paths).size();
    setIndexPopupName(popupName);
    setIndexPopupPath(paths.first());
    setIndexPopupCount(0);
    setIndexPopupCurrent(QString());
    setIndexPopupStage(IndexPopupStage::indexing);
    setIndexPopupOpen(true);
    walkRoots = paths;
    const qint64 id = takeScanId();
    QPointer<SourcesState> self(this);
    const auto skippedNames = std::make_shared<qint64>(0);
    const auto storeFailure = std::make_shared<QString>();
    const auto unreadable = std::make_shared<QStringList>();
    setIndexPopupProblem(QString());
    m_scanner.scan(
        paths, maxCollect, m_context.store(), id,
        [self, id, paths, skippedNames, storeFailure, unreadable](const QString&, bool finished) {
            if (!finished || !self || self->activeScanId != id)
                return;
            // Each root reports its end once, and only the one that brings the count to zero
            // schedules the end of the run.
            if (--self->m_multiScanRemaining > 0)
                return;
            self->m_context.timers->singleShot(runEndDelayMs, self.data(), [self, id, paths, skippedNames,
                                                                             storeFailure, unreadable] {
                if (!self || self->activeScanId != id)
                    return;
                self->endFolderRun(paths, true, *skippedNames, *storeFailure, *unreadable);
            });
        },
        [self, id, skippedNames, storeFailure, unreadable](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            *unreadable = snap.unreadableRoots;
            if (!snap.storeFailure.isEmpty())
                *storeFailure = snap.storeFailure;
            if (self->indexPopupStage() == IndexPopupStage::indexing)
                self->showPopupProgress(snap);
        },
        nullptr);
}

void SourcesState::addFolderAndIndex(const QUrl& folder)
{
    if (!folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return;
    indexFolder(folder.toLocalFile(), true);
}

// The pop-up is named after the folder when there is one, otherwise after the number chosen,
// before indexFolders leaves out any that cannot be walked.
void SourcesState::chooseFoldersIn(const QList<QUrl>& chosen)
{
    if (chosen.isEmpty())
        return;
    const QString name = chosen.size() == 1 ? lastComponent(chosen.first().toLocalFile())
                                             : QString::number(chosen.size()) + QStringLiteral(" folders");
    indexFolders(chosen, name);
}

// Stops whichever walk runs: full scan, folder run or refresh. Resetting the id makes the queued
// reports and delayed ends of that walk return early, so their clean-up never runs and all of it
// has to be done here.
void SourcesState::cancelScan()
{
    m_scanner.cancel();
    activeScanId.reset();
    walkRoots.clear();
    setScanning(false);
    setIndexingFolder(std::nullopt);
    m_multiScanRemaining = 0;
    setIndexPopupOpen(false);
    // A refresh stopped here ends too.
    setAutoIndexing(false);
    setRefreshingPath(std::nullopt);
    setRefreshingCount(0);
    m_context.flashToast(QStringLiteral("Indexing stopped"));
    Q_EMIT indexChanged();
}

void SourcesState::showPopupProgress(const ScanSnapshot& snap)
{
    setIndexPopupCount(snap.files);
    // Most reports name no path; the last one named stays on the line.
    if (!snap.currentPath.isEmpty())
        setIndexPopupCurrent(snap.currentPath);
}

QString SourcesState::popupPathLine(const QString& current)
{
    return current.isEmpty() ? QStringLiteral("Reading file names and details — all on this computer.")
                             : abbreviatedPath(current);
}

void SourcesState::indexPopupEnrich()
{
    setIndexPopupOpen(false);
    Q_EMIT enrichFolderRequested(indexPopupPath(), indexPopupName(), indexPopupCount());
}

// ---- Refresh ----

bool SourcesState::refreshIndexNow(bool isAuto)
{
    if (scanning()) {
        if (!isAuto)
            m_context.flashFailure(QStringLiteral("A scan is already running — hang on a moment."));
        return false;
    }
    const QStringList selected = selectedRootPaths();
    if (selected.isEmpty()) {
        if (!isAuto)
            m_context.flashFailure(QStringLiteral("No sources to refresh yet — add a source first."));
        return false;
    }
    const QStringList rootPaths = connectedRoots(selected);
    if (rootPaths.isEmpty()) {
        if (!isAuto)
            m_context.flashFailure(QStringLiteral("The sources are not connected — their index is kept"));
        return false;
    }
    setScanning(true);
    setAutoIndexing(true);
    // The walker drops roots inside other roots; count only those it reports.
    m_autoScanRemaining = FileScanner::normalizeRoots(rootPaths).size();
    setRefreshingPath(std::nullopt);
    setRefreshingCount(0);
    // snap.files counts over all roots of the run, while the screen shows the count of the current
    // one. Base is the total when the current root began, Last the newest total.
    m_refreshCumBase = 0;
    m_refreshCumLast = 0;
    if (!isAuto)
        m_context.flashToast(QStringLiteral("Refreshing index…"));
    walkRoots = rootPaths;
    const qint64 id = takeScanId();
    QPointer<SourcesState> self(this);
    const auto skippedNames = std::make_shared<qint64>(0);
    const auto storeFailure = std::make_shared<QString>();
    const auto unreadable = std::make_shared<QStringList>();
    m_scanner.scan(
        rootPaths, maxCollect, m_context.store(), id,
        [self, id, isAuto, skippedNames, storeFailure, unreadable](const QString& root, bool finished) {
            if (!self || self->activeScanId != id)
                return;
            if (!finished) {
                // An unfinished report marks the start of a root. If the total stands at 1200
                // then, a later total of 1500 shows as 300 for this root.
                self->m_refreshCumBase = self->m_refreshCumLast;
                self->setRefreshingPath(root);
                self->setRefreshingCount(0);
                return;
            }
            // A walk whose rows could not all be stored has not refreshed it.
            if (storeFailure->isEmpty())
                self->markSourceRefreshed(root);
            if (--self->m_autoScanRemaining > 0)
                return;
            self->m_context.timers->singleShot(runEndDelayMs, self.data(), [self, id, isAuto, skippedNames,
                                                                             storeFailure, unreadable] {
                if (!self || self->activeScanId != id)
                    return;
                self->setScanning(false);
                self->setAutoIndexing(false);
                self->activeScanId.reset();
                self->walkRoots.clear();
                self->setRefreshingPath(std::nullopt);
                self->setRefreshingCount(0);
                self->setLastIndexRefresh(self->m_context.now());
                Q_EMIT self->indexChanged();
                self->refreshSourceConnectivity();
                // One message at most, the gravest first: rows not stored, then folders not read,
                // then names skipped. Success is announced only to someone who asked for the
                // refresh.
                if (!storeFailure->isEmpty())
                    self->m_context.flashFailure(storeFailureText(QStringLiteral("the refresh"), *storeFailure));
                else if (!unreadable->isEmpty())
                    self->m_context.flashFailure(QStringLiteral("Index refreshed — ") + unreadableText(*unreadable));
                else if (*skippedNames > 0)
                    self->m_context.flashFailure(QStringLiteral("Index up to date — ") +
                                                 skippedNamesText(*skippedNames));
                else if (!isAuto)
                    self->m_context.flashToast(QStringLiteral("Index up to date"));
            });
        },
        [self, id, skippedNames, storeFailure, unreadable](const ScanSnapshot& snap) {
            if (!self || self->activeScanId != id)
                return;
            *skippedNames = snap.skippedNames;
            *unreadable = snap.unreadableRoots;
            if (!snap.storeFailure.isEmpty())
                *storeFailure = snap.storeFailure;
            self->m_refreshCumLast = snap.files;
            if (self->refreshingPath())
                self->setRefreshingCount(std::max<qint64>(0, snap.files - self->m_refreshCumBase));
        },
        nullptr);
    return true;
}

// Stamps one source as refreshed now, in memory and in the settings. The whole map is written each
// time, as seconds with a fraction, the form loadSourceLastRefreshed reads back.
void SourcesState::markSourceRefreshed(const QString& path)
{
    DateMap map = sourceLastRefreshed();
    const QDateTime now = m_context.now();
    map.insert(path, now);
    // The clock otherwise moves only at its ticks and would lie behind the new stamp until the
    // next one.
    setSourceClock(now);
    setSourceLastRefreshed(map);
    QJsonObject stored;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        stored.insert(it.key(), double(it.value().toMSecsSinceEpoch()) / 1000.0);
    m_context.settings->setValue(SettingsKeys::sourceLastRefreshed, stored);
}

// Starts the hourly check once; further calls return at the guard. The extra single shot makes a
// first check after two minutes, so a session shorter than an hour can refresh too.
void SourcesState::startAutoIndexTimer()
{
    if (m_autoIndexTimer)
        return;
    QPointer<SourcesState> self(this);
    m_autoIndexTimer = m_context.timers->repeating(autoCheckIntervalMs, this, [self] {
        if (self)
            self->autoRefreshIfDue();
    });
    m_context.timers->singleShot(firstAutoCheckMs, this, [self] {
        if (self)
            self->autoRefreshIfDue();
    });
}

void SourcesState::autoRefreshIfDue()
{
    // With nothing stored the last refresh counts as 1970, so the first check finds a refresh due.
    const double last = m_context.settings->number(SettingsKeys::lastAutoRefresh).value_or(0);
    const double now = double(m_context.now().toMSecsSinceEpoch()) / 1000.0;
    if (now - last < autoRefreshInterval)
        return;
    // The day's refresh is used up only by a refresh that really starts: one
    // declined because a walk runs or no source is selected is tried again at
    // the next hourly check.
    if (refreshIndexNow(true))
        m_context.settings->setReal(SettingsKeys::lastAutoRefresh, now);
}
