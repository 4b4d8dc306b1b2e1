// The clean-up features (`AppState.cleanup`): what they reach of the rest of
// the application.
#include "Model/AppState/AppState.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Drive/CompressState.h"

CleanupState* AppState::makeCleanup()
{
    CleanupState::Services s;
    s.prompter = m_prompts;
    s.volumeSpace = [] { return DiskFacts::homeVolumeSpace(); };
    s.externalDrives = [this] { return m_drives ? m_drives->externalDrives() : QList<DriveInfo>(); };
    s.refreshExternalDrives = [this] {
        if (m_drives)
            m_drives->refreshExternalDrives();
    };
    s.cloudMountPaths = [this] { return m_cloud ? m_cloud->cloudMountPaths() : QStringList(); };
    s.offlineSourcePaths = [search = m_search] { return search->offlineSourcePaths(); };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    s.find = m_find;
    s.loadAnalytics = [this] { m_statistics->refreshIndexStats(); };
    s.optimizeDrive = [this] {
        const QString drive = m_drives ? m_drives->optimizeDrive() : QString();
        return drive.isEmpty() ? std::optional<QString>() : std::optional<QString>(drive);
    };
    s.roots = [this] { return m_sources ? m_sources->roots() : QList<SuggestedRoot>(); };
    s.facts = m_facts;
    s.compression = m_compression;
    auto* cleanup = new CleanupState(featureContext(), std::move(s), this);
    // A compression run's end empties the clean-up selection, and the files
    // it compressed away leave the list.
    connect(m_compression, &CompressState::runEnded, cleanup, &CleanupState::clearCleanupSelection);
    connect(m_compression, &CompressState::compressedAway, cleanup, &CleanupState::letCompressedGo);
    return cleanup;
}
