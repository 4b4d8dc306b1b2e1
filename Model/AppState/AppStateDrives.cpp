// What the drive tools (DriveState) read of the rest of the application: the
// cloud-drive mounts, the index counts, indexing, the prompt host and the
// shown screen; and the app-wide drive values kept in step with it.
#include "Model/AppState/AppState.h"

#include "Model/Drive/RestoredRow.h"
#include "Model/Store/SQLiteStore.h"

DriveState* AppState::makeDrives()
{
    DriveState::Services s;
    s.volumes = m_services.driveVolumes;
    s.mountPrefixes = m_services.driveMountPrefixes;
    s.cloudFolders = [this] { return cloudMountPaths(); };
    const auto store = [this] { return m_store; };
    s.indexedCount = [store](const QString& path) -> qint64 {
        const auto db = store();
        return db ? db->indexedCount(path, std::nullopt) : 0;
    };
    s.archivedPaths = [store](const QString& path) {
        const auto db = store();
        return db ? db->archivedPaths(path) : QStringList();
    };
    s.scanning = [this] { return m_sources && scanning(); };
    s.indexFolder = [this](const QString& path) {
        if (m_sources)
            m_sources->indexFolder(path, true);
    };
    s.optimizeShowing = [this] { return screen() == AppScreen::optimize; };
    s.prompter = m_prompts;
    s.reveal = [this](const QString& path) { showInFiles(path); };
    s.markArchived = [store](const QString& path, const QString& archive, const QString& entry) {
        if (const auto db = store())
            db->markArchived(path, archive, entry);
    };
    s.markArchivedAll = [store](const QString& archive, const QList<QPair<QString, QString>>& pathsAndEntries) {
        if (const auto db = store())
            db->markArchived(archive, pathsAndEntries);
    };
    s.clearArchived = [store](const QString& path) {
        if (const auto db = store())
            db->clearArchived(path);
    };
    s.archivedInfo = [store](const QString& path) -> std::optional<QPair<QString, QString>> {
        const auto db = store();
        const auto info = db ? db->archivedInfo(path) : std::nullopt;
        if (!info)
            return std::nullopt;
        return qMakePair(info->archivePath, info->entry);
    };
    s.indexFile = [store](const QString& path) {
        if (const auto db = store())
            db->indexSingle(RestoredRow::forFile(path));
    };
    s.refreshAfterGlacier = [this] {
        refreshGlacier();
        m_statistics->refreshIndexStats();
    };
    requireWired("DriveState", {{"reveal", bool(s.reveal)}, {"archivedInfo", bool(s.archivedInfo)},
                                {"markArchived", bool(s.markArchived)}, {"clearArchived", bool(s.clearArchived)},
                                {"indexFile", bool(s.indexFile)}});
    auto* drives = new DriveState(featureContext(), std::move(s), this);
    // The drive list and the chosen drive stay app-wide values as well (home,
    // navigation and the compression's Glacier folders read them).
    connect(drives, &DriveState::externalDrivesChanged, this,
            [this, drives] { setExternalDrives(drives->externalDrives()); });
    connect(drives, &DriveState::optimizeDriveChanged, this, [this, drives] {
        setOptimizeDrive(drives->optimizeDrive().isEmpty() ? OptText() : OptText(drives->optimizeDrive()));
    });
    connect(drives, &DriveState::optimizeIndexedCountChanged, this,
            [this, drives] { setOptimizeIndexedCount(drives->optimizeIndexedCount()); });
    connect(drives, &DriveState::archiveBrowseOpenChanged, this,
            [this, drives] { setArchiveBrowseOpen(drives->archiveBrowseOpen()); });
    // Navigation closes the browse sheet through the app-wide flag.
    connect(this, &AppState::archiveBrowseOpenChanged, drives,
            [this, drives] { drives->setArchiveBrowseOpen(archiveBrowseOpen()); });
    return drives;
}

void AppState::refreshExternalDrives() { m_drives->refreshExternalDrives(); }
