// What the compression of chosen files (CompressState) reads of the rest of
// the application: the Find and clean-up selections, the external drives, the store and
// the refreshes that follow a run.
#include "Model/AppState/AppState.h"

#include "Model/Cleanup/CleanupState.h"

CompressState* AppState::makeCompression()
{
    CompressState::Services s;
    s.findSelection = [this] { return m_find->searchSelectedFiles(); };
    s.clearFindSelection = [this] {
        m_find->setSearchSelected({});
        m_find->browseAnchorIndex.reset();
    };
    s.cleanupSelection = [this] { return m_cleanup ? m_cleanup->cleanupSelectedFiles() : Files(); };
    s.clearCleanupSelection = [this] {
        if (m_cleanup)
            m_cleanup->setCleanupSelected({});
    };
    s.compressedAway = [this](const QSet<qint64>& ids) {
        if (m_cleanup)
            m_cleanup->letCompressedGo(ids);
    };
    s.drivePaths = [this] {
        QStringList paths;
        for (const DriveInfo& d : externalDrives())
            paths << d.path;
        return paths;
    };
    s.sharedStore = [this] { return m_store; };
    s.refreshLibrary = [this] { m_statistics->refreshIndexStats(); };
    // Only a list of results: a folder being browsed is listed from disk.
    s.refreshResults = [this] {
        if (!m_find->browsePath())
            refreshResults();
    };
    s.refreshGlacier = [this] { refreshGlacier(); };
    s.prompter = m_prompts;
    s.refreshDriveArchives = [this] {
        if (m_drives)
            m_drives->refreshDriveArchives();
    };
    auto* compression = new CompressState(featureContext(), std::move(s), this);
    // The sheet and the progress overlay are app-wide flags as well
    // (navigation shows and closes sheets by them).
    connect(compression, &CompressState::archiveSheetOpenChanged, this,
            [this, compression] { setArchiveSheetOpen(compression->archiveSheetOpen()); });
    connect(this, &AppState::archiveSheetOpenChanged, compression,
            [this, compression] { compression->setArchiveSheetOpen(archiveSheetOpen()); });
    connect(compression, &CompressState::archivingChanged, this,
            [this, compression] { setArchiving(compression->archiving()); });
    return compression;
}

void AppState::refreshGlacier()
{
    if (m_compression)
        m_compression->refreshGlacier();
}
