// What the drive tools (DriveState) read of the rest of the application: the
// cloud-drive mounts, the index counts, indexing, the prompt host and the
// shown screen. A drive chosen on the Optimise page starts the clean-up's
// duplicate card afresh.
#include "Model/AppState/AppState.h"

#include "Model/Drive/RestoredRow.h"
#include "Model/Store/SQLiteStore.h"

DriveState* AppState::makeDrives()
{
    DriveState::Services s;
    s.volumes = m_services.driveVolumes;
    s.mountPrefixes = m_services.driveMountPrefixes;
    s.cloudFolders = [this] { return m_cloud ? m_cloud->cloudMountPaths() : QStringList(); };
    const auto store = [this] { return m_store; };
    s.indexedCount = [store](const QString& path) -> qint64 {
        const auto db = store();
        return db ? db->indexedCount(path, std::nullopt) : 0;
    };
    s.archivedPaths = [store](const QString& path) {
        const auto db = store();
        return db ? db->archivedPaths(path) : QStringList();
    };
    s.scanning = [this] { return m_sources && m_sources->scanning(); };
    s.indexFolder = [this](const QString& path) {
        if (m_sources)
            m_sources->indexFolder(path, true);
    };
    s.optimizeShowing = [this] { return m_shell->screen() == AppScreen::optimize; };
    s.prompter = m_prompts;
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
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
        m_compression->refreshGlacier();
        m_statistics->refreshIndexStats();
    };
    requireWired("DriveState", {{"reveal", bool(s.reveal)}, {"archivedInfo", bool(s.archivedInfo)},
                                {"markArchived", bool(s.markArchived)}, {"clearArchived", bool(s.clearArchived)},
                                {"indexFile", bool(s.indexFile)}});
    auto* drives = new DriveState(featureContext(), std::move(s), this);
    connect(drives, &DriveState::optimizeDriveChosen, m_cleanup, &CleanupState::clearDuplicates);
    return drives;
}
