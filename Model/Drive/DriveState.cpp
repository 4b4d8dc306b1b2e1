#include "Model/Drive/DriveState.h"

#include "Model/Drive/ArchivedFileRestore.h"
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/DriveReorganize.h"
#include "Model/Models/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QVariantMap>

namespace {

const QString kIndexingRuns = QStringLiteral("Indexing is running — try again when it finishes.");

QString grouped(qint64 n) { return groupedNumber(n); }

} // namespace

DriveState::DriveState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    if (!m_services.volumes)
        m_services.volumes = [] { return DriveList::systemVolumes(); };
    if (m_services.mountPrefixes.isEmpty())
        m_services.mountPrefixes = DriveList::mountPrefixes();
}

DriveState::~DriveState()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_glacierCancel)
        m_glacierCancel->store(true);
}

void DriveState::post(std::function<void(DriveState&)> fn)
{
    QPointer<DriveState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, fn = std::move(fn)] {
            if (self)
                fn(*self);
        },
        Qt::QueuedConnection);
}

QString DriveState::driveName(const QString& drive) const { return QFileInfo(QDir::cleanPath(drive)).fileName(); }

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
    const QStringList cloud = m_services.cloudFolders ? m_services.cloudFolders() : QStringList();
    const auto volumes = m_services.volumes;
    const QStringList prefixes = m_services.mountPrefixes;
    QPointer<DriveState> self(this);
    QThreadPool::globalInstance()->start([self, volumes, cloud, prefixes] {
        const QList<DriveInfo> drives = DriveList::externalDrives(volumes(), cloud, prefixes);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, drives] {
                    if (self)
                        self->publishDrives(drives);
                },
                Qt::QueuedConnection);
    });
}

void DriveState::publishDrives(const QList<DriveInfo>& drives)
{
    if (drives == m_drives)
        return;
    m_drives = drives;
    emit externalDrivesChanged();
    bool kept = false;
    for (const DriveInfo& d : drives)
        kept = kept || d.path == optimizeDrive();
    if (!kept)
        setOptimizeDrive(drives.isEmpty() ? QString() : drives.first().path);
    if (drives.isEmpty() && m_services.optimizeShowing && m_services.optimizeShowing())
        m_context.showScreen(QStringLiteral("find"));
    refreshOptimizeStats();
    refreshDriveManifest();
}

void DriveState::selectOptimizeDrive(const QString& path)
{
    setOptimizeDrive(path);
    setDriveGlacierEstimate(QString());
    refreshOptimizeStats();
    refreshDriveManifest();
}

void DriveState::refreshOptimizeStats()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || !m_services.indexedCount) {
        setOptimizeIndexedCount(0);
        return;
    }
    const auto count = m_services.indexedCount;
    QPointer<DriveState> self(this);
    QThreadPool::globalInstance()->start([self, count, drive] {
        const qint64 n = count(drive);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, drive, n] {
                    if (self && self->optimizeDrive() == drive)
                        self->setOptimizeIndexedCount(n);
                },
                Qt::QueuedConnection);
    });
}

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
    const auto archived = m_services.archivedPaths;
    QPointer<DriveState> self(this);
    QThreadPool::globalInstance()->start([self, archived, drive] {
        const DriveManifestStore::Loaded loaded = DriveManifestStore::read(drive);
        const QStringList paths = archived ? archived(drive) : QStringList();
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, drive, loaded, paths] {
                if (!self || self->optimizeDrive() != drive)
                    return;
                const bool present = loaded.status != DriveManifestStore::Status::missing;
                self->m_manifest = present ? std::optional<DriveManifest>(loaded.manifest) : std::nullopt;
                self->m_archived = QSet<QString>(paths.begin(), paths.end());
                self->setDriveManifestUnreadable(loaded.status == DriveManifestStore::Status::unreadable);
                self->setDriveManifestState(present ? DriveManifest::stateName(loaded.manifest.state) : QString());
                self->setDriveMovesRecorded(present ? loaded.manifest.reorg.size() : 0);
                self->setDriveArchiveCount(present ? loaded.manifest.archives.size() : 0);
                self->setArchivedCount(self->m_archived.size());
            },
            Qt::QueuedConnection);
    });
}

// -- Reorganise and restore

bool DriveState::layoutJobMayStart(const QString& drive)
{
    const bool scanning = m_services.scanning && m_services.scanning();
    if (drive.isEmpty() || reorganizing() || scanning) {
        if (scanning)
            m_context.flashToast(kIndexingRuns);
        return false;
    }
    if (const QString running = DriveJobs::runningOn(drive); !running.isEmpty()) {
        m_context.flashToast(DriveJobs::busyText(running));
        return false;
    }
    return true;
}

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
    const auto go = [this, drive](const PromptAnswer& answer) {
        if (answer.confirmed())
            startRun(false, drive);
    };
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

void DriveState::restoreDriveLayout()
{
    const QString drive = optimizeDrive();
    if (!layoutJobMayStart(drive))
        return;
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(drive);
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        m_context.flashToast(DriveReorganize::unreadableRecordText());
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
            .arg(grouped(loaded.manifest.reorg.size())),
        {QStringLiteral("Restore Layout"), QStringLiteral("Cancel")});
    const auto go = [this, drive](const PromptAnswer& answer) {
        if (answer.confirmed())
            startRun(true, drive);
    };
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

void DriveState::stopReorganize()
{
    if (m_cancel)
        m_cancel->store(true);
}

void DriveState::startRun(bool restoring, const QString& drive)
{
    if (reorganizing())
        return;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim =
        DriveJobs::claim(drive, restoring ? QStringLiteral("Restore Layout") : QStringLiteral("Reorganize"), &running);
    if (!claim) {
        m_context.flashToast(DriveJobs::busyText(running));
        return;
    }
    setReorganizing(true);
    setReorgProgress(0);
    setReorgTotal(0);
    setReorgStatus(restoring ? QStringLiteral("Restoring previous layout…") : QStringLiteral("Scanning the drive…"));
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const auto cancel = m_cancel;
    const QString name = driveName(drive);
    const auto send = sender();

    QThreadPool::globalInstance()->start([claim, cancel, drive, name, restoring, send] {
        std::atomic<qint64> total = 0;
        DriveReorganize::Hooks hooks;
        hooks.cancelled = [cancel] { return cancel->load(); };
        hooks.counted = [&total, send, restoring](int n) {
            total = n;
            send([n, restoring](DriveState& s) {
                s.setReorgTotal(n);
                if (!restoring)
                    s.setReorgStatus(QStringLiteral("Reorganizing %1 files…").arg(grouped(n)));
            });
        };
        hooks.progress = [&total, send, restoring](int p) {
            const qint64 t = total;
            send([p, t, restoring](DriveState& s) {
                s.setReorgProgress(p);
                s.setReorgStatus((restoring ? QStringLiteral("Restoring %1 of %2…") : QStringLiteral("Reorganizing %1 of %2…"))
                                     .arg(grouped(p), grouped(t)));
            });
        };
        const DriveReorganize::Result r =
            restoring ? DriveReorganize::restore(drive, hooks) : DriveReorganize::reorganize(drive, hooks);
        send([r, drive, name, restoring, claim](DriveState& s) {
            s.setReorganizing(false);
            s.setReorgProgress(s.reorgTotal());
            QString toast;
            if (!r.started) {
                s.setReorgStatus(r.error);
                toast = r.error;
            } else if (restoring) {
                s.setReorgStatus(r.stopped ? QStringLiteral("Stopped — %1 restored.").arg(grouped(r.moved))
                                           : QStringLiteral("Restored %1 files to the previous layout.").arg(grouped(r.moved)));
                toast = r.stopped ? QStringLiteral("Restore stopped — %1 moved").arg(grouped(r.moved))
                                  : QStringLiteral("Restored the previous layout on %1").arg(name);
            } else {
                s.setReorgStatus(r.stopped && r.saved ? QStringLiteral("Stopped — %1 moved.").arg(grouped(r.moved))
                                                      : QStringLiteral("Reorganized %1 files by type.").arg(grouped(r.moved)));
                toast = r.stopped && r.saved ? QStringLiteral("Reorganize stopped — %1 moved").arg(grouped(r.moved))
                                             : QStringLiteral("Reorganized %1 files by type on %2").arg(grouped(r.moved), name);
            }
            if (r.started && (!r.saved || r.failed > 0) && !r.error.isEmpty())
                toast = r.error;
            else if (r.started && r.failed > 0)
                toast += QStringLiteral(" · %1 could not be moved").arg(grouped(r.failed));
            s.m_context.flashToast(toast);
            if (r.started && s.optimizeDrive() == drive) {
                s.m_manifest = r.manifest;
                s.setDriveManifestUnreadable(false);
                s.setDriveManifestState(DriveManifest::stateName(r.manifest.state));
                s.setDriveMovesRecorded(r.manifest.reorg.size());
                s.setDriveArchiveCount(r.manifest.archives.size());
            }
            if (r.started && s.m_services.indexFolder)
                s.m_services.indexFolder(drive);
            emit s.reorganizeFinished();
        });
    });
}

// -- Cold storage of the whole drive

namespace {

QString plural(qint64 n, const QString& word) { return grouped(n) + QLatin1Char(' ') + word + (n == 1 ? "" : "s"); }

QString bytesOrDash(qint64 n) { return n >= 1 ? byteSizeText(n) : QStringLiteral("—"); }

} // namespace

void DriveState::glacierizeDrive()
{
    const QString drive = optimizeDrive();
    if (drive.isEmpty() || glacierizing())
        return;
    if (const QString running = DriveJobs::runningOn(drive); !running.isEmpty()) {
        m_context.flashToast(DriveJobs::busyText(running));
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

void DriveState::stopGlacierize()
{
    if (m_glacierCancel)
        m_glacierCancel->store(true);
}

void DriveState::setUnit(const QString& label, const QString& key, const QVariant& value)
{
    QVariantList units = glacierUnits();
    for (QVariant& u : units) {
        QVariantMap m = u.toMap();
        if (m.value(QStringLiteral("id")).toString() != label)
            continue;
        m.insert(key, value);
        u = m;
        setGlacierUnits(units);
        return;
    }
}

void DriveState::startGlacier(const QString& drive)
{
    if (glacierizing())
        return;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim = DriveJobs::claim(drive, QStringLiteral("Glacierize"), &running);
    if (!claim) {
        m_context.flashToast(DriveJobs::busyText(running));
        return;
    }
    setGlacierizing(true);
    setGlacierizeTotal(0);
    setGlacierizeProgress(0);
    setGlacierizeStatus(QStringLiteral("Scanning the drive…"));
    setGlacierUnits({});
    m_glacierCancel = std::make_shared<std::atomic_bool>(false);
    const auto cancel = m_glacierCancel;
    const QString name = driveName(drive);
    const auto send = sender();
    DriveGlacierRun::Hooks hooks;
    hooks.cancelled = [cancel] { return cancel->load(); };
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
    hooks.started = [send](int i, const GlacierUnit& u, qint64 bytes) {
        send([i, u, bytes](DriveState& s) {
            s.setGlacierizeProgress(i);
            s.setGlacierizeStatus(QStringLiteral("Archiving “%1” (%2 of %3)…").arg(u.label).arg(i + 1).arg(s.glacierizeTotal()));
            s.setUnit(u.label, QStringLiteral("status"), QStringLiteral("archiving"));
            s.setUnit(u.label, QStringLiteral("bytes"), bytes);
        });
    };
    hooks.finished = [send](int, const GlacierUnit& u, bool done) {
        send([u, done](DriveState& s) {
            if (done)
                s.setUnit(u.label, QStringLiteral("frac"), 1.0);
            s.setUnit(u.label, QStringLiteral("status"), done ? QStringLiteral("done") : QStringLiteral("failed"));
        });
    };
    hooks.markArchived = m_services.markArchived;
    hooks.trash = m_services.trash;
    const Compressor::Toolbox tools = m_services.tools;

    QThreadPool::globalInstance()->start([claim, drive, name, hooks, tools, send] {
        const DriveGlacierRun::Result r = DriveGlacierRun::run(drive, tools, hooks);
        send([r, name, claim](DriveState& s) {
            s.setGlacierizing(false);
            if (!r.planned) {
                s.setGlacierizeStatus(QString());
                s.m_context.flashToast(QStringLiteral("Nothing to glacierize on this drive."));
                emit s.glacierizeFinished();
                return;
            }
            s.setGlacierizeProgress(s.glacierizeTotal());
            QString status;
            if (r.stopped && r.error.isEmpty()) {
                status = QStringLiteral("Stopped — %1 so far.").arg(plural(r.done, QStringLiteral("archive")));
            } else {
                status = QStringLiteral("Glacierized %1").arg(plural(r.done, QStringLiteral("item")));
                if (r.failed > 0)
                    status += QStringLiteral(" · %1 failed").arg(r.failed);
                status += QStringLiteral(" · %1 reclaimed").arg(bytesOrDash(r.reclaimed));
            }
            s.setGlacierizeStatus(status);
            QString toast = QStringLiteral("Glacierized %1 on %2 · %3 reclaimed")
                                .arg(plural(r.done, QStringLiteral("item")), name, bytesOrDash(r.reclaimed));
            if (!r.error.isEmpty())
                toast = r.error;
            else if (!r.notTrashed.isEmpty())
                toast += QStringLiteral(" · %1 could not go to the Trash").arg(plural(r.notTrashed.size(), QStringLiteral("item")));
            s.m_context.flashToast(toast);
            if (s.m_services.refreshAfterGlacier)
                s.m_services.refreshAfterGlacier();
            s.refreshExternalDrives();
            s.refreshOptimizeStats();
            s.refreshDriveManifest();
            emit s.glacierizeFinished();
        });
    });
}

void DriveState::restoreArchivedFile(const QString& path, const QString& archive, const QString& entry)
{
    if (!unGlaciering().isEmpty() || path.isEmpty() || archive.isEmpty())
        return;
    // The drive whose record lists the archive: the listed drive holding it.
    QString drive;
    for (const DriveInfo& d : m_drives)
        if (archive.startsWith(d.path + QLatin1Char('/')))
            drive = d.path;
    QString running;
    std::shared_ptr<DriveJobs::Claim> claim;
    if (!drive.isEmpty()) {
        claim = DriveJobs::claim(drive, QStringLiteral("Restore"), &running);
        if (!claim) {
            m_context.flashToast(DriveJobs::busyText(running));
            return;
        }
    }
    setUnGlaciering(path);
    const Compressor::Toolbox tools = m_services.tools;
    QPointer<DriveState> self(this);
    QThreadPool::globalInstance()->start([self, claim, path, archive, entry, drive, tools] {
        const ArchivedFileRestore::Outcome out = ArchivedFileRestore::restore(path, archive, entry, drive, tools);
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
                    s.m_context.flashToast(out.error);
                    return;
                }
                if (s.m_services.clearArchived)
                    s.m_services.clearArchived(path);
                s.m_archived.remove(path);
                s.setArchivedCount(s.m_archived.size());
                const QString name = QFileInfo(out.placedPath).fileName();
                s.m_context.flashToast(out.renamed
                                           ? QStringLiteral("Restored “%1” beside the newer file at its place").arg(name)
                                           : QStringLiteral("Restored “%1”").arg(name));
                s.refreshDriveManifest();
                emit s.archivedFileRestored(out.placedPath);
            },
            Qt::QueuedConnection);
    });
}

std::function<void(std::function<void(DriveState&)>)> DriveState::sender()
{
    // A run's reports come back on this object's thread and are dropped once
    // the object is gone.
    QPointer<DriveState> self(this);
    return [self](std::function<void(DriveState&)> fn) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, fn] {
                    if (self)
                        fn(*self);
                },
                Qt::QueuedConnection);
    };
}
