// What the compression of chosen files (CompressState) reads of the rest of
// the application: the external drives, the store and the refreshes that
// follow a run. Its callers hand it the files to compress.
#include "Model/AppState/AppState.h"

CompressState* AppState::makeCompression()
{
    CompressState::Services s;
    s.drivePaths = [this] {
        QStringList paths;
        if (m_drives)
            for (const DriveInfo& d : m_drives->externalDrives())
                paths << d.path;
        return paths;
    };
    s.statistics = m_statistics;
    // Only a list of results: a folder being browsed is listed from disk.
    s.refreshResults = [this] {
        if (!m_find->browsePath())
            m_find->refreshResults();
    };
    s.prompter = m_prompts;
    s.refreshDriveArchives = [this] {
        if (m_drives)
            m_drives->refreshDriveArchives();
    };
    return new CompressState(featureContext(), std::move(s), this);
}
