/*
 * Runs the drive tools for the chosen external drive: it publishes the list of drives, reorganises
 * or restores a layout, packs a drive into cold archives and brings archived files back. A job
 * checks that nothing stands in its way, usually asks through the prompter, and then does its
 * blocking work on a pool thread with copied values. The thread reports by queueing closures back
 * to this object, so properties are set on the object's own thread. Jobs that claim a drive carry
 * the claim inside those closures, which keeps the drive taken until the last report has run. The
 * busy flags and the chosen drive are checked again when answers and results arrive, as both may
 * have changed meanwhile.
 */
#include "Model/Drive/DriveState.h"

#include "Model/Drive/ArchivedFileRestore.h"
#include "Model/Drive/DriveArchives.h"
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/DriveReorganize.h"
#include "Model/Drive/GlacierEstimate.h"
#include "Model/Drive/GlacierFolders.h"
#include "Model/Drive/GlacierScreenTexts.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Models/PostBack.h"

#include "Platform/Desktop/FileOpener.h"
#include "Platform/FolderScope.h"
#include "Platform/Originals.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>

namespace {

// The refusal layoutJobMayStart flashes while the scanning service reports a running scan.
const QString kIndexingRuns = QStringLiteral("Indexing is running — try again when it finishes.");

} // namespace

// Fills services that were not handed in with the real ones, and leaves those that were. The
// prompter, scanning, cloudFolders, trash and refresh services get no default here, so code that
// calls one of them directly has to test it first.
DriveState::DriveState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    // refreshExternalDrives calls this service without a test, so it must be set before the first
    // refresh.
    if (!m_services.volumes)
        m_services.volumes = [] { return DriveList::systemVolumes(); };
    if (m_services.mountPrefixes.isEmpty())
        m_services.mountPrefixes = DriveList::mountPrefixes();
    // This one and `reveal` are called unchecked by the restore methods below, so neither may stay
    // empty.
    if (!m_services.glacierRoot)
        m_services.glacierRoot = [] { return GlacierFolders::glacierDir(); };
    if (!m_services.reveal)
        m_services.reveal = [](const QString& path) { FileOpener::reveal(path); };
    useIndexDefaults();
    // Parented to this object, which therefore deletes it.
    m_archives = new DriveArchiveModel(this);
    // The estimate line is of the chosen drive as its files stand.
    connect(this, &DriveState::optimizeDriveChanged, this, [this] {
        // m_estimateFor stays on the drive last estimated. With an estimate of A running, choosing
        // B empties the line, and coming back to A returns here, so the running result can still
        // be shown. For another drive the pending repeat is dropped with the text.
        if (optimizeDrive() == m_estimateFor)
            return;
        m_estimateAgain = false;
        setDriveGlacierEstimate(QString());
    });
    // A whole job passes no paths, which driveFilesChanged takes as a change to the chosen drive
    // whatever was touched; the single-file restores below name the file they placed, so one put
    // elsewhere starts no new estimate.
    connect(this, &DriveState::reorganizeFinished, this, [this] { driveFilesChanged(); });
    connect(this, &DriveState::glacierizeFinished, this, [this] { driveFilesChanged(); });
    connect(this, &DriveState::unGlacierFinished, this, [this] { driveFilesChanged(); });
    connect(this, &DriveState::archivedFileRestored, this, [this](const QString& placed) { driveFilesChanged({placed}); });
    connect(this, &DriveState::archiveEntryRestored, this, [this](const QString& placed) { driveFilesChanged({placed}); });
}

// The workers share ownership of their flags, so a flag raised here still reaches a run that
// outlives this object. Nothing is waited for: the run stops at its next poll, and its remaining
// reports are dropped.
DriveState::~DriveState()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_glacierCancel)
        m_glacierCancel->store(true);
}

void DriveState::post(std::function<void(DriveState&)> fn) { postBack(QPointer<DriveState>(this), std::move(fn)); }

// cleanPath takes off a trailing slash first; without it "/media/u/Disk/" would give an empty name
// instead of "Disk".
QString DriveState::driveName(const QString& drive) const { return QFileInfo(QDir::cleanPath(drive)).fileName(); }

// Looks the chosen path up in the current list, so the result is empty when no drive is chosen or
// the chosen one is no longer listed.
std::optional<DriveInfo> DriveState::optimizeDriveInfo() const
{
    for (const DriveInfo& d : externalDrives())
        if (d.path == optimizeDrive())
            return d;
    return std::nullopt;
}

QVariantList DriveState::driveList() const
{
    QVariantList out;
    for (const DriveInfo& d : externalDrives())
        out << QVariantMap{{QStringLiteral("name"), d.name},
                           {QStringLiteral("path"), d.path},
                           {QStringLiteral("total"), d.total},
                           {QStringLiteral("free"), d.free}};
    return out;
}

// -- Drives and the chosen one

void DriveState::refreshExternalDrives()
{
    // The cloud folders are asked for here, on the calling thread, while `volumes` is only copied
    // and runs inside the executor's task.
    const QStringList cloud = m_services.cloudFolders ? m_services.cloudFolders() : QStringList();
    const auto volumes = m_services.volumes;
    const QStringList prefixes = m_services.mountPrefixes;
    // The first closure is the work and captures copies only, never this object; the second one
    // publishes the result and may touch it.
    m_drivesRead.start(
        executor(), this, [volumes, cloud, prefixes] { return DriveList::externalDrives(volumes(), cloud, prefixes); },
        [this](const QList<DriveInfo>& drives) { publishDrives(drives); });
}

// Made on first use and then kept, so an executor handed in with the services is the one that
// every read here goes through.
SearchExecutor& DriveState::executor()
{
    if (!m_services.executor)
        m_services.executor = SearchExecutor::threadPool();
    return *m_services.executor;
}

void DriveState::publishDrives(const QList<DriveInfo>& drives)
{
    // An unchanged list ends here without reading the counts or the record again. Code that needs
    // those after a job has to ask for them itself, as the end of startGlacier does.
    if (drives == m_drives)
        return;
    m_drives = drives;
    emit externalDrivesChanged();
    // The choice survives as long as its path is still listed. With B chosen, a new list of A and
    // B keeps B, a list of only A moves the choice to A, and an empty list clears it.
    bool kept = false;
    for (const DriveInfo& d : drives)
        kept = kept || d.path == optimizeDrive();
    if (!kept)
        setOptimizeDrive(drives.isEmpty() ? QString() : drives.first().path);
    // Leaves the drive screen only when it is the one showing; a person working elsewhere is not
    // moved.
    if (drives.isEmpty() && m_services.optimizeShowing && m_services.optimizeShowing())
        m_context.showScreen(QStringLiteral("find"));
    // Both reads take optimizeDrive() at the call, so they must come after the choice above is
    // settled.
    refreshOptimizeStats();
    refreshDriveManifest();
}

// Takes the person's choice of drive. The estimate is emptied here as well, because choosing the
// drive that was last estimated would pass the change handler in the constructor untouched.
void DriveState::selectOptimizeDrive(const QString& path)
{
    // Sent before the property is set, so a listener that reads optimizeDrive() during this signal
    // still sees the former drive.
    emit optimizeDriveChosen(path);
    setOptimizeDrive(path);
    setDriveGlacierEstimate(QString());
    refreshOptimizeStats();
    refreshDriveManifest();
}

void DriveState::refreshOptimizeStats()
{
    const QString drive = optimizeDrive();
    // Without a drive or an index there is nothing to count, and a count from the former drive
    // must not stay on screen.
    if (drive.isEmpty() || !m_services.indexedCount) {
        setOptimizeIndexedCount(0);
        return;
    }
    const auto count = m_services.indexedCount;
    m_statsRead.start(
        executor(), this, [count, drive] { return count(drive); },
        [this, drive](qint64 n) {
            // The choice may have moved while the count ran; a late count for the former drive is
            // dropped.
            if (optimizeDrive() == drive)
                setOptimizeIndexedCount(n);
        });
}

// Reads the chosen drive's record and its archived paths in one task, so the properties derived
// from them change together. With no drive chosen, all of them are emptied at once.
void DriveState::refreshDriveManifest()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty()) {
        m_manifest.reset();
        m_archived.clear();
        setDriveManifestState(QString());
        setDriveMovesRecorded(0);
        setDriveArchiveCount(0);
        setDriveManifestUnreadable(false);
        setArchivedCount(0);
        setDriveGlacierEstimate(QString());
        return;
    }
    // Copied so that the task does not reach into this object from another thread.
    const auto archived = m_services.archivedPaths;
    using Reading = std::pair<DriveManifestStore::Loaded, QStringList>;
    m_manifestRead.start(
        executor(), this,
        [archived, drive] { return Reading{DriveManifestStore::read(drive), archived ? archived(drive) : QStringList()}; },
        [this, drive](const Reading& reading) {
            // As with the counts, a record read for a drive no longer chosen must not overwrite
            // what belongs to the present one.
            if (optimizeDrive() != drive)
                return;
            const DriveManifestStore::Loaded& loaded = reading.first;
            // An unreadable record counts as present. Its manifest is then a fresh one, so the
            // screen gets the clean state and zero moves and archives, and only the unreadable
            // flag tells it apart from a real clean record.
            const bool present = loaded.status != DriveManifestStore::Status::missing;
            m_manifest = present ? std::optional<DriveManifest>(loaded.manifest) : std::nullopt;
            // Kept as a set so that reindexRestored can take single paths out later without
            // reading the index again; duplicate paths count once.
            m_archived = QSet<QString>(reading.second.begin(), reading.second.end());
            setDriveManifestUnreadable(loaded.status == DriveManifestStore::Status::unreadable);
            setDriveManifestState(present ? DriveManifest::stateName(loaded.manifest.state) : QString());
            setDriveMovesRecorded(present ? loaded.manifest.reorg.size() : 0);
            setDriveArchiveCount(present ? loaded.manifest.archives.size() : 0);
            setArchivedCount(m_archived.size());
        });
}

// -- Reorganise and restore

bool DriveState::layoutJobMayStart(const QString& drive)
{
    // An unset service means no scan is known of, and the job may go ahead.
    const bool scanning = m_services.scanning && m_services.scanning();
    // Only a running scan is explained to the person. A missing drive or a reorganise already
    // under way returns quietly.
    if (drive.isEmpty() || reorganizing() || scanning) {
        if (scanning)
            m_context.flashFailure(kIndexingRuns);
        return false;
    }
    // An early look, so that nobody is asked to confirm a job that would be refused anyway. It
    // reserves nothing: another job can take the drive while the prompt is open, and the claim in
    // startRun decides.
    if (const QString running = DriveJobs::runningOn(drive); !running.isEmpty()) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return false;
    }
    return true;
}

// Only asks; the work begins in startRun after a confirmed answer. Without a prompter nothing
// happens, so the job can't run unconfirmed from here.
void DriveState::reorganizeDriveByType()
{
    const QString drive = optimizeDrive();
    if (!layoutJobMayStart(drive))
        return;
    const QString name = driveName(drive);
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Reorganize “%1” by type?").arg(name),
        QStringLiteral("Korvane moves every file into “Korvane Organized/<Type>” folders (Images, Documents, Code, …). "
                       "Nothing is deleted, and a recovery record is written to the drive so you can restore the "
                       "exact previous layout at any time."),
        {QStringLiteral("Reorganize"), QStringLiteral("Cancel")});
    // The drive is captured when the question is put, so the answer acts on the drive named in the
    // prompt even if another one has been chosen since.
    const auto go = [this, drive](const PromptAnswer& answer) {
        if (answer.confirmed())
            startRun(false, drive);
    };
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

// Reads the record before asking, to refuse early and to name the number of moves. This happens on
// the calling thread and before the drive is claimed, so the number describes the record as it
// stood when the question was put.
void DriveState::restoreDriveLayout()
{
    const QString drive = optimizeDrive();
    if (!layoutJobMayStart(drive))
        return;
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(drive);
    // Must come before the test for an empty list: an unreadable record arrives with a fresh,
    // empty manifest and would otherwise pass for "nothing to undo".
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        m_context.flashFailure(DriveReorganize::unreadableRecordText());
        return;
    }
    if (loaded.manifest.reorg.isEmpty()) {
        m_context.flashToast(DriveReorganize::nothingToUndoText());
        return;
    }
    const QString name = driveName(drive);
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Restore the previous layout on “%1”?").arg(name),
        QStringLiteral("Korvane moves the %1 reorganized files back to exactly where they were before, and removes "
                       "the now-empty “Korvane Organized” folders.")
            .arg(groupedNumber(loaded.manifest.reorg.size())),
        {QStringLiteral("Restore Layout"), QStringLiteral("Cancel")});
    const auto go = [this, drive](const PromptAnswer& answer) {
        if (answer.confirmed())
            startRun(true, drive);
    };
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

// Only raises the flag. The run notices it before its next walk entry or move, and its usual last
// report then clears the busy state and says how many files were moved.
void DriveState::stopReorganize()
{
    if (m_cancel)
        m_cancel->store(true);
}

// Claims the drive, resets the progress and hands the blocking run to a pool thread. Reorganise
// and restore share this path and differ in the call made and in their texts.
void DriveState::startRun(bool restoring, const QString& drive)
{
    // Tested again after the prompt, since a run may have started while the question was open.
    if (reorganizing())
        return;
    QString running;
    // Shared rather than unique because the closures that carry it are stored in std::function,
    // which needs them copyable. The claim ends when the last closure holding it is destroyed.
    std::shared_ptr<DriveJobs::Claim> claim =
        DriveJobs::claim(drive, restoring ? QStringLiteral("Restore Layout") : QStringLiteral("Reorganize"), &running);
    if (!claim) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return;
    }
    setReorganizing(true);
    setReorgProgress(0);
    setReorgTotal(0);
    setReorgStatus(restoring ? QStringLiteral("Restoring previous layout…") : QStringLiteral("Scanning the drive…"));
    // Each run gets its own flag, so a stop meant for an earlier run can't end this one.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const auto cancel = m_cancel;
    const QString name = driveName(drive);
    const auto send = sender();

    QThreadPool::globalInstance()->start([claim, cancel, drive, name, restoring, send] {
        // Lives on the worker's stack and is captured by reference in the hooks. That holds
        // because the run blocks until it no longer calls them; closures sent to the other thread
        // may outlive it and must copy the value instead.
        std::atomic<qint64> total = 0;
        DriveReorganize::Hooks hooks;
        hooks.cancelled = [cancel] { return cancel->load(); };
        hooks.counted = [&total, send, restoring](int n) {
            total = n;
            send([n, restoring](DriveState& s) {
                s.setReorgTotal(n);
                // A restore keeps "Restoring previous layout…" until its first progress report.
                if (!restoring)
                    s.setReorgStatus(QStringLiteral("Reorganizing %1…").arg(countText(n, QStringLiteral("file"), QStringLiteral("files"))));
            });
        };
        hooks.progress = [&total, send, restoring](int p) {
            // Read on the worker now; the queued closure may run after `total` is gone.
            const qint64 t = total;
            send([p, t, restoring](DriveState& s) {
                s.setReorgProgress(p);
                s.setReorgStatus((restoring ? QStringLiteral("Restoring %1 of %2…") : QStringLiteral("Reorganizing %1 of %2…"))
                                     .arg(groupedNumber(p), groupedNumber(t)));
            });
        };
        const DriveReorganize::Result r =
            restoring ? DriveReorganize::restore(drive, hooks) : DriveReorganize::reorganize(drive, hooks);
        // The report carries the claim, so the drive stays taken until these properties have been
        // brought up to date.
        send([r, drive, name, restoring, claim](DriveState& s) {
            s.setReorganizing(false);
            // Fills the bar after a stopped or partly failed run too. For a run refused before
            // counting, the total is still 0.
            s.setReorgProgress(s.reorgTotal());
            QString toast;
            // The run touched nothing, so the reason is the whole message and the record and index
            // updates below are skipped.
            if (!r.started) {
                s.setReorgStatus(r.error);
                toast = r.error;
            } else if (restoring) {
                s.setReorgStatus(r.stopped ? QStringLiteral("Stopped — %1 restored.").arg(groupedNumber(r.moved))
                                           : QStringLiteral("Restored %1 to the previous layout.").arg(countText(r.moved, QStringLiteral("file"), QStringLiteral("files"))));
                toast = r.stopped ? QStringLiteral("Restore stopped — %1 moved").arg(groupedNumber(r.moved))
                                  : QStringLiteral("Restored the previous layout on %1").arg(name);
            } else {
                s.setReorgStatus(r.stopped && r.saved ? QStringLiteral("Stopped — %1 moved.").arg(groupedNumber(r.moved))
                                                      : QStringLiteral("Reorganized %1 by type.").arg(countText(r.moved, QStringLiteral("file"), QStringLiteral("files"))));
                toast = r.stopped && r.saved ? QStringLiteral("Reorganize stopped — %1 moved").arg(groupedNumber(r.moved))
                                             : QStringLiteral("Reorganized %1 by type on %2").arg(countText(r.moved, QStringLiteral("file"), QStringLiteral("files")), name);
            }
            // An error text replaces the whole toast. Without one, failed moves are only added to
            // it: 40 moved and 3 failed ends in " · 3 could not be moved".
            if (r.started && (!r.saved || r.failed > 0) && !r.error.isEmpty())
                toast = r.error;
            else if (r.started && r.failed > 0)
                toast += QStringLiteral(" · %1 could not be moved").arg(groupedNumber(r.failed));
            const bool failed = !r.started || r.failed > 0 || (!r.saved && !r.error.isEmpty());
            s.m_context.flashToast(toast, failed ? ToastKind::failure : ToastKind::note);
            // The run's own manifest is shown without reading the drive again, but only if that
            // drive is still the chosen one.
            if (r.started && s.optimizeDrive() == drive) {
                s.m_manifest = r.manifest;
                s.setDriveManifestUnreadable(false);
                s.setDriveManifestState(DriveManifest::stateName(r.manifest.state));
                s.setDriveMovesRecorded(r.manifest.reorg.size());
                s.setDriveArchiveCount(r.manifest.archives.size());
            }
            // Done even when another drive has been chosen meanwhile, or the run was stopped:
            // files that moved have new paths the index doesn't know yet.
            if (r.started && s.m_services.indexFolder)
                s.m_services.indexFolder(drive);
            // Sent for refused runs too, so a listener can rely on one signal for each run that
            // got past the claim.
            emit s.reorganizeFinished();
        });
    });
}

// -- Cold storage of the whole drive

namespace {

// Adds a plain "s" for every number but 1: "0 archives", "1 archive", "2 archives". It suits only
// words with a regular plural.
QString plural(qint64 n, const QString& word) { return groupedNumber(n) + QLatin1Char(' ') + word + (n == 1 ? "" : "s"); }


} // namespace

// Checks and asks, like the reorganise; startGlacier repeats the busy test and takes the claim
// once the answer is in, because the drive is not reserved while the prompt is open.
void DriveState::glacierizeDrive()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || glacierizing())
        return;
    if (const QString running = DriveJobs::runningOn(drive); !running.isEmpty()) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return;
    }
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Glacierize “%1”?").arg(driveName(drive)),
        QStringLiteral("Korvane descends 1–2 levels into large folders and compresses each sub-folder (and group of "
                       "loose files) into its own verified archive in the Glacier Archive on the drive — so a huge "
                       "folder is split into many small archives rather than one that can fail. After each passes "
                       "its integrity check, those originals move to the Trash to reclaim space. Restore any "
                       "sub-folder or a single file later from the Glacier Archive tab."),
        {QStringLiteral("Glacierize"), QStringLiteral("Cancel")}, true);
    const auto go = [this, drive](const PromptAnswer& answer) {
        if (answer.confirmed())
            startGlacier(drive);
    };
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

// Raises the flag and returns at once. glacierizing() stays true until the run's last report,
// which also sets the "Stopped" status.
void DriveState::stopGlacierize()
{
    if (m_glacierCancel)
        m_glacierCancel->store(true);
}

// Changes one value in the row of the first unit whose id is `label`; an unknown label changes
// nothing. Rows are identified by the planned unit's label, so the hooks must pass the same text
// they were planned with.
void DriveState::setUnit(const QString& label, const QString& key, const QVariant& value)
{
    QVariantList units = glacierUnits();
    for (QVariant& u : units) {
        // toMap() gives a copy, so the changed map has to be put back in the list, and the list
        // back in the property, before the change shows.
        QVariantMap m = u.toMap();
        if (m.value(QStringLiteral("id")).toString() != label)
            continue;
        m.insert(key, value);
        u = m;
        setGlacierUnits(units);
        return;
    }
}

// Claims the drive, clears what the last run left on screen and starts the packing on a pool
// thread. The hooks are called from the run's threads, so each one copies its arguments and sends
// them over.
void DriveState::startGlacier(const QString& drive)
{
    if (glacierizing())
        return;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim = DriveJobs::claim(drive, QStringLiteral("Glacierize"), &running);
    if (!claim) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return;
    }
    setGlacierizing(true);
    setGlacierizeTotal(0);
    setGlacierizeProgress(0);
    setGlacierizeStatus(QStringLiteral("Scanning the drive…"));
    // Must be empty before the first planned unit arrives, since the `planned` hook appends to the
    // list and takes the total from its length.
    setGlacierUnits({});
    setGlacierLeftOut({});
    setGlacierLeftOutFiles(0);
    setGlacierLeftOutLine(QString());
    m_glacierCancel = std::make_shared<std::atomic_bool>(false);
    const auto cancel = m_glacierCancel;
    const QString name = driveName(drive);
    const auto send = sender();
    DriveGlacierRun::Hooks hooks;
    hooks.cancelled = [cancel] { return cancel->load(); };
    // Each planned unit adds one pending row, and the total grows with it, so during planning the
    // total is only the number found so far.
    hooks.planned = [send](const GlacierUnit& u) {
        send([u](DriveState& s) {
            QVariantList units = s.glacierUnits();
            units << QVariantMap{{QStringLiteral("id"), u.label},
                                 {QStringLiteral("bytes"), u.bytes},
                                 {QStringLiteral("status"), QStringLiteral("pending")},
                                 {QStringLiteral("frac"), 0.0}};
            s.setGlacierUnits(units);
            s.setGlacierizeTotal(units.size());
            s.setGlacierizeStatus(QStringLiteral("Planning — %1 found…").arg(plural(units.size(), QStringLiteral("archive"))));
        });
    };
    // The index counts from 0 while the text counts from 1: index 0 with five units planned sets
    // progress 0 and reads "1 of 5". The measured size replaces the planned one in the row.
    hooks.started = [send](int i, const GlacierUnit& u, qint64 bytes) {
        send([i, u, bytes](DriveState& s) {
            s.setGlacierizeProgress(i);
            s.setGlacierizeStatus(QStringLiteral("Archiving “%1” (%2 of %3)…").arg(u.label).arg(i + 1).arg(s.glacierizeTotal()));
            s.setUnit(u.label, QStringLiteral("status"), QStringLiteral("archiving"));
            s.setUnit(u.label, QStringLiteral("bytes"), bytes);
        });
    };
    // Can come twice for one unit: first as done, then as not done when the record listing it
    // could not be saved. The later call sets the final status.
    hooks.finished = [send](int, const GlacierUnit& u, bool done) {
        send([u, done](DriveState& s) {
            if (done)
                s.setUnit(u.label, QStringLiteral("frac"), 1.0);
            s.setUnit(u.label, QStringLiteral("status"), done ? QStringLiteral("done") : QStringLiteral("failed"));
        });
    };
    // Both forms are passed on, and the run prefers the batch one when it is set. A caller that
    // handed in only `markArchived` keeps per-file marks, because the defaults then leave the
    // batch form empty.
    hooks.markArchived = m_services.markArchived;
    hooks.markArchivedAll = m_services.markArchivedAll;
    hooks.trash = m_services.trash;
    const Compressor::Toolbox tools = m_services.tools;

    QThreadPool::globalInstance()->start([claim, drive, name, hooks, tools, send] {
        const DriveGlacierRun::Result r = DriveGlacierRun::run(drive, tools, hooks);
        // The rows for the screen are built here on the worker, so a long list costs the object's
        // thread only the assignment. "rel" is the path below the drive, or the whole path for a
        // file outside it.
        QVariantList leftOut;
        for (const GlacierLeftOut& l : r.leftOut)
            leftOut << QVariantMap{{QStringLiteral("path"), l.path},
                                   {QStringLiteral("rel"), DriveManifestStore::relative(drive, l.path)},
                                   {QStringLiteral("reason"), l.reason},
                                   {QStringLiteral("files"), l.files}};
        send([r, name, claim, leftOut](DriveState& s) {
            s.setGlacierizing(false);
            // Set before the test for an empty plan, so the files passed over and their reasons
            // can be seen even when nothing was packed.
            s.setGlacierLeftOut(leftOut);
            // One item can stand for several files, so this number may be larger than the number
            // of rows: items of 12 files and 1 file read "13 files left out of the archives".
            s.setGlacierLeftOutFiles(r.leftOutFiles());
            s.setGlacierLeftOutLine(r.leftOut.isEmpty()
                                        ? QString()
                                        : plural(r.leftOutFiles(), QStringLiteral("file"))
                                              + QStringLiteral(" left out of the archives"));
            if (!r.planned) {
                s.setGlacierizeStatus(QString());
                s.m_context.flashToast(QStringLiteral("Nothing to glacierize on this drive."));
                emit s.glacierizeFinished();
                return;
            }
            s.setGlacierizeProgress(s.glacierizeTotal());
            QString status;
            // Only a stop without an error reads "Stopped". A run ended by a failed save also has
            // an error, so it takes the other branch, and the toast gives the reason.
            if (r.stopped && r.error.isEmpty()) {
                status = QStringLiteral("Stopped — %1 so far.").arg(plural(r.done, QStringLiteral("archive")));
            } else {
                status = QStringLiteral("Glacierized %1").arg(plural(r.done, QStringLiteral("item")));
                if (r.failed > 0)
                    status += QStringLiteral(" · %1 failed").arg(r.failed);
                status += QStringLiteral(" · %1 reclaimed").arg(byteSizeOrDash(r.reclaimed));
            }
            s.setGlacierizeStatus(status);
            QString toast = QStringLiteral("Glacierized %1 on %2 · %3 reclaimed")
                                .arg(plural(r.done, QStringLiteral("item")), name, byteSizeOrDash(r.reclaimed));
            // An error replaces the toast. Otherwise the items that could not go to the Trash are
            // added to it, and the items kept because they changed can follow in the same text.
            if (!r.error.isEmpty())
                toast = r.error;
            else if (!r.notTrashed.isEmpty())
                toast += QStringLiteral(" · %1 could not go to the Trash").arg(plural(r.notTrashed.size(), QStringLiteral("item")));
            if (r.error.isEmpty() && !r.changed.isEmpty())
                toast += r.changed.size() == 1
                    ? QStringLiteral(" · kept “%1”: it %2").arg(QFileInfo(r.changed.first()).fileName(), Originals::changedReason())
                    : QStringLiteral(" · kept %1 that %2").arg(plural(r.changed.size(), QStringLiteral("item")),
                                                               Originals::changedReason().replace(QStringLiteral("it was"), QStringLiteral("they were")));
            // Originals left where they were are part of what did not happen.
            const bool failed = !r.error.isEmpty() || !r.notTrashed.isEmpty() || !r.changed.isEmpty();
            s.m_context.flashToast(toast, failed ? ToastKind::failure : ToastKind::note);
            if (s.m_services.refreshAfterGlacier)
                s.m_services.refreshAfterGlacier();
            // Asks for the drives again because their free space may have changed. That ends early
            // if the list comes back the same, so the counts and the record are refreshed by their
            // own calls.
            s.refreshExternalDrives();
            s.refreshOptimizeStats();
            s.refreshDriveManifest();
            emit s.glacierizeFinished();
        });
    });
}

// Puts one archived file back at its former path. unGlaciering() holds the path of the restore in
// progress and serves as the busy flag for all restores that set it, so a second request returns
// quietly.
void DriveState::restoreArchivedFile(const QString& path, const QString& archive, const QString& entry)
{
    if (!unGlaciering().isEmpty() || path.isEmpty() || archive.isEmpty())
        return;
    // The drive whose record lists the archive: the listed drive holding it.
    QString drive;
    // The slash keeps drives with similar names apart: without it "/media/u/Disk" would also claim
    // an archive that lies below "/media/u/Disk2".
    for (const DriveInfo& d : m_drives)
        if (archive.startsWith(d.path + QLatin1Char('/')))
            drive = d.path;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim;
    // An archive outside the listed drives, such as one in the application's own store, has no
    // drive to claim, and the restore gets an empty drive path.
    if (!drive.isEmpty()) {
        claim = DriveJobs::claim(drive, QStringLiteral("Restore"), &running);
        if (!claim) {
            m_context.flashFailure(DriveJobs::busyText(running));
            return;
        }
    }
    setUnGlaciering(path);
    const Compressor::Toolbox tools = m_services.tools;
    QPointer<DriveState> self(this);
    QThreadPool::globalInstance()->start([self, claim, path, archive, entry, drive, tools] {
        const ArchivedFileRestore::Outcome out = ArchivedFileRestore::restore(path, archive, entry, drive, tools);
        // The file has already been restored by now; when the object is gone, only the report is
        // skipped.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, claim, out, path] {
                if (!self)
                    return;
                DriveState& s = *self;
                s.setUnGlaciering(QString());
                if (!out.ok) {
                    s.m_context.flashFailure(QStringLiteral("Couldn't restore “%1”. %2")
                                                 .arg(QFileInfo(path).fileName(), out.error));
                    return;
                }
                // Passes both the former path and the place the file really went to, which differ
                // when another file stood at the former path.
                s.reindexRestored({qMakePair(path, out.placedPath)});
                const QString name = QFileInfo(out.placedPath).fileName();
                s.m_context.flashToast(out.renamed
                                           ? QStringLiteral("Restored “%1” beside the newer file at its place").arg(name)
                                           : QStringLiteral("Restored “%1” from Glacier").arg(name));
                s.refreshDriveManifest();
                s.refreshDriveArchives();
                s.m_services.reveal(out.placedPath);
                emit s.archivedFileRestored(out.placedPath);
            },
            Qt::QueuedConnection);
    });
}

// Returns a closure that workers copy and call from their own thread. It runs what it is given
// later, on this object's thread, and never inside the call itself.
std::function<void(std::function<void(DriveState&)>)> DriveState::sender()
{
    // A run's reports come back on this object's thread and are dropped once
    // the object is gone.
    QPointer<DriveState> self(this);
    // Queued calls to one object run in the order they were posted, so a worker's last report
    // comes after the progress it sent earlier. Reports from two different threads have no such
    // order between them.
    return [self](std::function<void(DriveState&)> fn) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, fn] {
                    // Tested a second time because the object can go away between the posting and
                    // the running of the call.
                    if (self)
                        fn(*self);
                },
                Qt::QueuedConnection);
    };
}

// -- The list of cold archives

void DriveArchiveModel::setRows(const QList<DriveArchive>& rows)
{
    // The path is a row's identity, so an archive whose size changed is the same row with new
    // content, not another row.
    const auto same = [](const DriveArchive& a, const DriveArchive& b) { return a.path == b.path; };
    // Compares each field the roles below expose. A new role needs its field here too, or a change
    // in it alone would count as no change.
    const auto equal = [](const DriveArchive& a, const DriveArchive& b) {
        return a.name == b.name && a.path == b.path && a.size == b.size && a.volume == b.volume
            && a.isLocal == b.isLocal;
    };
    replaceRows(rows, same, equal, [this] { emit countChanged(); });
}

QVariant DriveArchiveModel::data(const QModelIndex& index, int role) const
{
    // An index outside the rows gives no row, and the answer is then an invalid value, as for an
    // unknown role.
    const DriveArchive* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row->name;
    case PathRole:
        return row->path;
    case SizeRole:
        return row->size;
    case VolumeRole:
        return row->volume;
    case IsLocalRole:
        return row->isLocal;
    default:
        return {};
    }
}

// These names match the keys that get() returns, so a delegate and a caller of get() read the same
// fields; change both together.
QHash<int, QByteArray> DriveArchiveModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {SizeRole, "size"}, {VolumeRole, "volume"}, {IsLocalRole, "isLocal"}};
}

// Gives a whole row at once, or an empty map for a row out of range, including a negative one that
// stands for "no selection".
QVariantMap DriveArchiveModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const DriveArchive& a = m_rows[row];
    return {{QStringLiteral("name"), a.name},
            {QStringLiteral("path"), a.path},
            {QStringLiteral("size"), a.size},
            {QStringLiteral("volume"), a.volume},
            {QStringLiteral("isLocal"), a.isLocal}};
}

// Finds the listed drive that `path` lies below. The slash is part of the test, so the drive's own
// folder does not count unless the caller adds one: "/media/u/Disk" finds nothing,
// "/media/u/Disk/" finds the drive. startUnGlacier adds it for that reason.
QString DriveState::driveHolding(const QString& path) const
{
    for (const DriveInfo& d : m_drives)
        if (path.startsWith(d.path + QLatin1Char('/')))
            return d.path;
    return QString();
}

// Brings the index and the archived set in line after a restore. Each pair is the path the index
// knows and the place the file was put, which are equal in the plain case.
void DriveState::reindexRestored(const QList<QPair<QString, QString>>& files)
{
    for (const auto& [path, placed] : files) {
        // The archived mark belongs to the former path, so it is cleared there even when the file
        // was placed under another name.
        if (m_services.clearArchived)
            m_services.clearArchived(path);
        if (m_services.indexFile) {
            // The indexed path shows what stands there now (a newer file kept
            // in place included); a copy placed beside it gets its own row.
            if (QFileInfo(path).isFile())
                m_services.indexFile(path);
            // Skipped when both are the same, so a file is not indexed twice. With "a.jpg" placed
            // as "a 2.jpg", the copy gets a row and "a.jpg" is read again if it is still there.
            if (placed != path)
                m_services.indexFile(placed);
        }
        m_archived.remove(path);
    }
    // Set once after the loop, so restoring many files changes the property a single time.
    setArchivedCount(m_archived.size());
}

// Accepts either a plain path or a file row as a map, looks up which archive and entry hold the
// file, and hands over to the overload above.
void DriveState::restoreArchivedFile(const QVariant& file)
{
    QString path;
    QString name;
    if (file.metaType().id() == QMetaType::QString) {
        path = file.toString();
    } else {
        const ScannedFile f = FileRowModel::fromMap(file.toMap());
        path = f.path;
        name = f.name;
    }
    if (path.isEmpty())
        return;
    if (name.isEmpty())
        name = QFileInfo(path).fileName();
    // Without the service, or without a mark in the index, the file counts as not archived and the
    // person is told so.
    const auto info = m_services.archivedInfo ? m_services.archivedInfo(path) : std::nullopt;
    if (!info) {
        m_context.flashFailure(QStringLiteral("“%1” isn't archived.").arg(name));
        return;
    }
    // Tested before the toast: the overload would refuse quietly, and "Restoring…" would have been
    // announced for nothing.
    if (!unGlaciering().isEmpty())
        return;
    m_context.flashToast(QStringLiteral("Restoring “%1”…").arg(name));
    restoreArchivedFile(path, info->first, info->second);
}

// Looks for archives in the application's own store and on the drives as listed at this moment.
// The refreshed signal is sent even when the rows stayed the same, so a caller can wait for it.
void DriveState::refreshDriveArchives()
{
    const QString local = m_services.glacierRoot();
    const QList<DriveInfo> drives = m_drives;
    m_archivesRead.start(
        executor(), this, [local, drives] { return DriveArchives::find(local, drives); },
        [this](const QList<DriveArchive>& found) {
            m_archives->setRows(found);
            emit driveArchivesRefreshed();
        });
}

// Opens the browser at once, empty and loading, and lists the archive on a pool thread.
void DriveState::browseArchive(const QString& archivePath)
{
    if (archivePath.isEmpty())
        return;
    // Marks which listing is wanted. When a second archive is opened before the first is listed,
    // the first result finds another path here and is dropped.
    m_browsePath = archivePath;
    setArchiveBrowseName(QFileInfo(archivePath).fileName());
    m_browseAll.clear();
    setArchiveBrowseEntries({});
    setArchiveBrowseTotal(0);
    setArchiveBrowseLoading(true);
    setArchiveBrowseOpen(true);
    const Compressor::Toolbox tools = m_services.tools;
    const auto send = sender();
    QThreadPool::globalInstance()->start([archivePath, tools, send] {
        const QStringList entries = KorvaneArchive::listEntries(archivePath, tools);
        send([archivePath, entries](DriveState& s) {
            // A listing of an archive no longer browsed is dropped.
            if (s.m_browsePath != archivePath)
                return;
            // The full listing is kept for searching while the screen gets only the first
            // maxBrowseRows entries; the total still tells how many there are.
            s.m_browseAll = entries;
            s.setArchiveBrowseEntries(entries.mid(0, DriveArchives::maxBrowseRows));
            s.setArchiveBrowseTotal(entries.size());
            s.setArchiveBrowseLoading(false);
        });
    });
}

// Searches the whole listing, not just the rows shown, so entries beyond the limit can be found.
// "matched" is counted before the rows are cut and may be larger than their number.
QVariantMap DriveState::archiveBrowseMatches(const QString& query) const
{
    const QStringList matched = GlacierScreenTexts::filterEntries(m_browseAll, query);
    return QVariantMap{{QStringLiteral("rows"), matched.mid(0, DriveArchives::maxBrowseRows)},
                       {QStringLiteral("matched"), matched.size()}};
}

namespace {

// Where the panel for bringing back something of `archive` starts: where
// the person's files are, beside the store that holds the archive — the home
// folder for the application's own store, the drive for a drive's
// "Vesperin Glacier" — never inside the store itself, nor wherever a panel was
// used last.
QString restoreStart(const QString& archive, const QString& ownStore)
{
    // The folder the archive lies in. For "/media/u/Disk/Vesperin Glacier/Photos.tar.zst" it is
    // the "Vesperin Glacier" folder, and the panel starts one level up, in "/media/u/Disk".
    const QString store = QFileInfo(archive).absolutePath();
    if (QDir::cleanPath(store) == QDir::cleanPath(ownStore))
        return QDir::homePath();
    const QString beside = QFileInfo(store).absolutePath();
    // Falls back to the home folder when that place can't be found, for instance after the drive
    // was unplugged.
    return QFileInfo(beside).isDir() ? beside : QDir::homePath();
}

// Shared by both restores that ask for a folder, so they start in the same place and offer the
// same buttons.
Prompt restoreHere(const QString& message, const QString& archive, const QString& ownStore)
{
    Prompt p = Prompt::open(QStringLiteral("Restore"), message, Prompt::Pick::folders, false);
    p.folder = restoreStart(archive, ownStore);
    p.buttons = QStringList{QStringLiteral("Restore Here"), QStringLiteral("Cancel")};
    p.createFolders = true;
    return p;
}

// A cancelled panel and a confirmed one without a path both give an empty text, which the callers
// take as "do nothing".
QString chosenFolder(const PromptAnswer& answer)
{
    return answer.confirmed() && !answer.paths.isEmpty() ? answer.paths.first() : QString();
}

// Empty without conflicts, so it can be added to any message as it is. Two conflicts give " · 2
// files placed beside newer files".
QString conflictNote(const QStringList& conflicts)
{
    if (conflicts.isEmpty())
        return QString();
    return QStringLiteral(" · %1 placed beside newer files").arg(plural(conflicts.size(), QStringLiteral("file")));
}

} // namespace

// Takes one entry out of the archive being browsed into a folder the person picks. The index marks
// and the drive's record are not touched here.
void DriveState::restoreArchiveEntry(const QString& entry)
{
    // Copied before the panel opens, so browsing another archive meanwhile doesn't change where
    // the entry comes from.
    const QString archive = m_browsePath;
    if (archive.isEmpty() || entry.isEmpty() || !m_services.prompter)
        return;
    // The part after the last slash: "Photos/2020/a.jpg" is shown as "a.jpg", while the extraction
    // still gets the whole entry.
    const QString last = entry.section(QLatin1Char('/'), -1);
    const Prompt prompt =
        restoreHere(QStringLiteral("Where should “%1” be restored to?").arg(last), archive, m_services.glacierRoot());
    const Compressor::Toolbox tools = m_services.tools;
    QPointer<DriveState> self(this);
    m_services.prompter->ask(prompt, [self, archive, entry, last, tools](const PromptAnswer& answer) {
        const QString folder = chosenFolder(answer);
        if (!self || folder.isEmpty())
            return;
        const auto send = self->sender();
        QThreadPool::globalInstance()->start([archive, entry, last, folder, tools, send] {
            const KorvaneArchive::Extraction x = KorvaneArchive::extractEntry(archive, entry, folder, tools);
            send([x, last](DriveState& s) {
                // A success that names no placed file is treated as a failure too, because the
                // lines below need the first one.
                if (!x.ok || x.placed.isEmpty()) {
                    s.m_context.flashFailure(QStringLiteral("Couldn't restore “%1”.").arg(last));
                    return;
                }
                const QString placed = x.placed.first();
                s.m_services.reveal(placed);
                // A conflict means that the name was taken, so the message also gives the name the
                // file really received.
                s.m_context.flashToast(x.conflicts.isEmpty()
                                           ? QStringLiteral("Restored “%1”").arg(last)
                                           : QStringLiteral("Restored “%1” as “%2” beside the file already there")
                                                 .arg(last, QFileInfo(placed).fileName()));
                emit s.archiveEntryRestored(placed);
            });
        });
    });
}

// Asks for a folder and leaves the work to startUnGlacier, which tests the busy flag again after
// the answer.
void DriveState::unGlacier(const QString& archivePath)
{
    if (!unGlaciering().isEmpty() || archivePath.isEmpty() || !m_services.prompter)
        return;
    const QString name = QFileInfo(archivePath).fileName();
    const Prompt prompt = restoreHere(QStringLiteral("Where should “%1” be un-glaciered to?").arg(name), archivePath,
                                      m_services.glacierRoot());
    QPointer<DriveState> self(this);
    m_services.prompter->ask(prompt, [self, archivePath](const PromptAnswer& answer) {
        const QString folder = chosenFolder(answer);
        if (self && !folder.isEmpty())
            self->startUnGlacier(archivePath, folder);
    });
}

// Unpacks a whole archive into `folder` with two pool tasks: one unpacks, the other measures the
// folder's growth for the progress display. They share only the `done` flag.
void DriveState::startUnGlacier(const QString& archivePath, const QString& folder)
{
    if (!unGlaciering().isEmpty())
        return;
    // Unpacking onto a drive is that drive's job while it runs.
    const QString drive = driveHolding(QDir::cleanPath(folder) + QLatin1Char('/'));
    // Stays empty when the folder is on none of the listed drives; nothing needs to be claimed
    // then.
    std::shared_ptr<DriveJobs::Claim> claim;
    if (!drive.isEmpty()) {
        QString running;
        claim = DriveJobs::claim(drive, QStringLiteral("Un-glacier"), &running);
        if (!claim) {
            m_context.flashFailure(DriveJobs::busyText(running));
            return;
        }
    }
    // The watcher's reports compare against this path, so it must be set before they can arrive.
    setUnGlaciering(archivePath);
    setUnGlacierFrac(0);
    setUnGlacierBytes(0);
    const QString name = QFileInfo(archivePath).fileName();
    const qint64 archiveSize = QFileInfo(archivePath).size();
    // Measured before either task starts, so files already in the folder are not counted as
    // restored: 200 MB before and 260 MB now means 60 MB restored.
    const qint64 baseline = DriveArchives::folderBytes(folder);
    const Compressor::Toolbox tools = m_services.tools;
    const auto send = sender();
    // Owned by both tasks, since either may be the last to end.
    const auto done = std::make_shared<std::atomic_bool>(false);

    // The watcher reads the destination's growth until the unpacking ends;
    // its reports are dropped once the restore is no longer running.
    QThreadPool::globalInstance()->start([folder, archivePath, archiveSize, baseline, done, send] {
        while (!done->load()) {
            // The flag is handed to the folder walk as well. The result is held at 0 from below,
            // because files removed from the folder meanwhile would otherwise give a negative
            // size.
            const qint64 restored = qMax<qint64>(0, DriveArchives::folderBytes(folder, done.get()) - baseline);
            // Tested again because the unpacking may have ended during the walk, and a report sent
            // now would be of no use.
            if (done->load())
                break;
            send([archivePath, restored, archiveSize](DriveState& s) {
                // A report can still be waiting when the last one has run; unGlaciering() is empty
                // by then, so the progress is not set again after its reset.
                if (s.unGlaciering() != archivePath)
                    return;
                s.setUnGlacierBytes(restored);
                s.setUnGlacierFrac(DriveArchives::unGlacierFraction(restored, archiveSize));
            });
            // Waits about 700 ms between two measurements, in 14 steps of 50 ms, so that the
            // watcher ends soon after `done` is set instead of sleeping out the whole pause.
            for (int i = 0; i < 14 && !done->load(); ++i)
                QThread::msleep(50);
        }
    });
    QThreadPool::globalInstance()->start([claim, archivePath, folder, name, tools, done, send] {
        const KorvaneArchive::Extraction x = KorvaneArchive::unarchiveDirectory(archivePath, folder, tools);
        // Set before the last report is sent and whether or not the unpacking succeeded; without
        // it the watcher would go on measuring and keep its pool thread.
        done->store(true);
        send([x, folder, name, claim](DriveState& s) {
            s.setUnGlaciering(QString());
            s.setUnGlacierFrac(0);
            s.setUnGlacierBytes(0);
            if (!x.ok) {
                s.m_context.flashFailure(x.error.isEmpty() ? QStringLiteral("Couldn't restore “%1”.").arg(name)
                                                           : QStringLiteral("Couldn't restore “%1”. %2").arg(name, x.error));
                emit s.unGlacierFinished(false);
                return;
            }
            s.m_services.reveal(folder);
            s.m_context.flashToast(
                QStringLiteral("Un-glaciered “%1” — index it from Sources to search it.").arg(name)
                + conflictNote(x.conflicts));
            emit s.unGlacierFinished(true);
        });
    });
}

// Puts the files of one archive back where they were, without asking. The former places come from
// the drive's record, so an archive on none of the listed drives is refused with an explanation.
void DriveState::unGlacierInPlace(const QString& archivePath)
{
    if (!unGlaciering().isEmpty() || archivePath.isEmpty())
        return;
    const QString drive = driveHolding(archivePath);
    if (drive.isEmpty()) {
        m_context.flashFailure(DriveArchives::notInRecordText(QFileInfo(archivePath).fileName()));
        return;
    }
    startInPlace(archivePath, drive, false);
}

// Asks before unpacking every archive in the chosen drive's record. The checks run before the
// question so that it is put only when there is something to unpack.
void DriveState::unGlacierDrive()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || !unGlaciering().isEmpty() || !m_services.prompter)
        return;
    if (const QString running = DriveJobs::runningOn(drive); !running.isEmpty()) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return;
    }
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(drive);
    // Comes before the test for an empty list, because an unreadable record brings an empty
    // manifest and would be reported as a drive without archives.
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        m_context.flashFailure(QStringLiteral("The recovery record on this drive can't be read, so its archives can't "
                                              "be put back in place. It is left as it is in “.korvane/manifest.json”."));
        return;
    }
    if (loaded.manifest.archives.isEmpty()) {
        m_context.flashToast(QStringLiteral("No archives to un-glacier on this drive."));
        return;
    }
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Un-glacier “%1”?").arg(driveName(drive)),
        QStringLiteral("Korvane unpacks the %1 back to where their files were. Nothing on the drive is replaced: a "
                       "file that stands at its old place now is kept, and the restored copy goes beside it. The "
                       "archives stay in the Glacier Archive.")
            .arg(plural(loaded.manifest.archives.size(), QStringLiteral("archive"))),
        {QStringLiteral("Un-glacier"), QStringLiteral("Cancel")});
    QPointer<DriveState> self(this);
    m_services.prompter->ask(prompt, [self, drive](const PromptAnswer& answer) {
        if (self && answer.confirmed())
            self->startInPlace(QString(), drive, true);
    });
}

// The shared path for one archive and for a whole drive. With `wholeDrive` set, `archivePath` is
// empty and isn't used.
void DriveState::startInPlace(const QString& archivePath, const QString& drive, bool wholeDrive)
{
    if (!unGlaciering().isEmpty())
        return;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim = DriveJobs::claim(drive, QStringLiteral("Un-glacier"), &running);
    if (!claim) {
        m_context.flashFailure(DriveJobs::busyText(running));
        return;
    }
    // Holds the drive's path during a whole-drive restore and the archive's path otherwise; the
    // progress report below compares with the drive.
    setUnGlaciering(wholeDrive ? drive : archivePath);
    setUnGlacierFrac(0);
    setUnGlacierBytes(0);
    const QString label = wholeDrive ? driveName(drive) : QFileInfo(archivePath).fileName();
    const Compressor::Toolbox tools = m_services.tools;
    const auto send = sender();
    QThreadPool::globalInstance()->start([claim, archivePath, drive, wholeDrive, label, tools, send] {
        DriveArchives::DriveRestore r;
        if (wholeDrive) {
            r = DriveArchives::restoreDrive(drive, tools, {}, [send, drive](int done, int total) {
                send([drive, done, total](DriveState& s) {
                    // The test for a total above 0 avoids a division by zero. The cap keeps the
                    // bar short of full while work remains: 3 of 4 archives give 0.75, and 4 of 4
                    // give 0.97 until the last report resets it.
                    if (s.unGlaciering() == drive && total > 0)
                        s.setUnGlacierFrac(qMin(0.97, double(done) / total));
                });
            });
        } else {
            // A single archive is put into the same result shape as a whole drive, with one unit,
            // so that one report serves both. It sends no progress of its own.
            r.units << DriveArchives::restoreUnit(drive, archivePath, tools);
            r.failed = r.units.first().ok ? 0 : 1;
            r.error = r.units.first().error;
            r.ok = r.failed == 0;
        }
        send([r, drive, label, claim](DriveState& s) {
            s.setUnGlaciering(QString());
            s.setUnGlacierFrac(0);
            s.setUnGlacierBytes(0);
            QList<QPair<QString, QString>> files;
            QStringList conflicts;
            for (const DriveArchives::UnitRestore& u : r.units) {
                files += u.files;
                conflicts += u.conflicts;
            }
            // Uses the files that did come back, so the index is brought up to date after a partly
            // failed restore as well.
            s.reindexRestored(files);
            QString toast;
            // The error stands alone only when no file came back. If some files returned and a
            // unit failed, the toast names the files and then the error, and is shown as a
            // failure.
            if (files.isEmpty() && !r.error.isEmpty())
                toast = r.error;
            else
                toast = QStringLiteral("Un-glaciered “%1” — %2 back in place").arg(label, plural(files.size(), QStringLiteral("file")))
                    + conflictNote(conflicts);
            if (!files.isEmpty() && !r.error.isEmpty())
                toast += QStringLiteral(" · %1").arg(r.error);
            s.m_context.flashToast(toast, r.error.isEmpty() ? ToastKind::note : ToastKind::failure);
            if (s.m_services.refreshAfterGlacier)
                s.m_services.refreshAfterGlacier();
            // Restored files change the archived count and the record may have changed, so both
            // are read again.
            s.refreshDriveManifest();
            s.refreshDriveArchives();
            emit s.unGlacierFinished(r.ok);
        });
    });
}

// Works out the possible savings on a pool thread, one estimate at a time. While one runs, a
// request for another drive returns quietly as well.
void DriveState::estimateDriveGlacierSavings()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || driveEstimating())
        return;
    m_estimateFor = drive;
    // This estimate starts from the files as they are now, so only changes reported after this
    // point call for a repeat.
    m_estimateAgain = false;
    setDriveEstimating(true);
    setDriveGlacierEstimate(QStringLiteral("Estimating…"));
    const auto send = sender();
    QThreadPool::globalInstance()->start([drive, send] {
        const GlacierEstimate::Totals t = GlacierEstimate::estimate(drive);
        send([drive, t](DriveState& s) {
            // Must be cleared before the repeat below, which would otherwise return at its own
            // busy test and leave "Estimating…" standing.
            s.setDriveEstimating(false);
            // A result for a drive no longer chosen is dropped; one for files
            // that changed since it started is worked out again.
            if (s.optimizeDrive() == drive && s.m_estimateAgain) {
                // The outdated result is never shown, and the finished signal waits for the
                // repeat's own report.
                s.estimateDriveGlacierSavings();
                return;
            }
            if (s.optimizeDrive() == drive)
                s.setDriveGlacierEstimate(GlacierEstimate::text(t));
            emit s.estimateFinished();
        });
    });
}

// Renews the estimate after files changed, but only when one is shown or running for the chosen
// drive. An empty text means that nobody has asked for it, so no work is started.
void DriveState::driveFilesChanged(const QStringList& paths)
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || drive != m_estimateFor || driveGlacierEstimate().isEmpty())
        return;
    // Named paths count only if at least one lies on the chosen drive. An empty list skips this
    // test and is taken as a change to the drive.
    if (!paths.isEmpty()
        && std::none_of(paths.cbegin(), paths.cend(), [&](const QString& p) { return FolderScope::contains(drive, p); }))
        return;
    // A running estimate may already have passed the changed files, so it is marked for a repeat
    // when it ends. Several changes during one estimate lead to a single repeat.
    if (driveEstimating())
        m_estimateAgain = true;
    else
        estimateDriveGlacierSavings();
}
