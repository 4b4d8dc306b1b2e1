// What the compression of chosen files (CompressState) reads of the rest of
// the application: the Find selection, the external drives, the store and
// the refreshes that follow a run.
#include "Model/AppState/AppState.h"

CompressState* AppState::makeCompression()
{
    CompressState::Services s;
    s.findSelection = [this] { return m_find->searchSelectedFiles(); };
    s.clearFindSelection = [this] {
        m_find->setSearchSelected({});
        m_find->browseAnchorIndex.reset();
    };
    s.drivePaths = [this] {
        QStringList paths;
        for (const DriveInfo& d : externalDrives())
            paths << d.path;
        return paths;
    };
    s.sharedStore = [this] { return m_store; };
    s.refreshLibrary = [this] { refreshIndexStats(); };
    s.refreshGlacier = [this] { refreshGlacier(); };
    return new CompressState(featureContext(), std::move(s), this);
}
