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
    s.drives = m_drives;
    s.cloudMountPaths = [this] { return m_cloud ? m_cloud->cloudMountPaths() : QStringList(); };
    s.search = m_search;
    s.statistics = m_statistics;
    s.find = m_find;
    s.roots = [this] { return m_sources ? m_sources->roots() : QList<SuggestedRoot>(); };
    s.facts = m_facts;
    s.compression = m_compression;
    auto* cleanup = new CleanupState(featureContext(), std::move(s), this);
    // A compression run's end empties the clean-up selection, and the files
    // it compressed away leave the list.
    connect(m_compression, &CompressState::runEnded, cleanup, &CleanupState::clearCleanupSelection);
    connect(m_compression, &CompressState::compressedAway, cleanup, &CleanupState::letCompressedGo);
    // A folder whose original went to the Trash after its archive leaves the
    // folder-size tree (and the selection).
    connect(m_compression, &CompressState::archivedFolderTrashed, cleanup, [cleanup](const QString& path, bool ok) {
        if (ok)
            cleanup->forgetDir(path);
    });
    // A drive chosen on the Optimise page starts the duplicate card afresh.
    connect(m_drives, &DriveState::optimizeDriveChosen, cleanup, &CleanupState::clearDuplicates);
    // Copies a Glacier run or a reorganise moved away leave the duplicate sets.
    connect(m_drives, &DriveState::glacierizeFinished, cleanup, &CleanupState::dropVanishedCopies);
    connect(m_drives, &DriveState::reorganizeFinished, cleanup, &CleanupState::dropVanishedCopies);
    return cleanup;
}
