// What the drive tools (DriveState) read of the rest of the application: the
// cloud-drive mounts, indexing, the prompt host and the shown screen (the
// index counts and archive marks are the drive tools' own, over the store).
#include "Model/AppState/AppState.h"

DriveState* AppState::makeDrives()
{
    DriveState::Services s;
    s.volumes = m_services.driveVolumes;
    s.mountPrefixes = m_services.driveMountPrefixes;
    s.cloudFolders = [this] { return m_cloud ? m_cloud->cloudMountPaths() : QStringList(); };
    s.scanning = [this] { return m_sources && m_sources->scanning(); };
    s.indexFolder = [this](const QString& path) {
        if (m_sources)
            m_sources->indexFolder(path, true);
    };
    s.optimizeShowing = [this] { return m_shell->screen() == AppScreen::optimize; };
    s.prompter = m_prompts;
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    s.refreshAfterGlacier = [this] {
        m_compression->refreshGlacier();
        m_statistics->refreshIndexStats();
    };
    requireWired("DriveState", {{"reveal", bool(s.reveal)}});
    return new DriveState(featureContext(), std::move(s), this);
}
