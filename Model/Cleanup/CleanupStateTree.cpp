// The folder-size tree as its view reads it.
#include "Model/Cleanup/CleanupState.h"

#include "Model/Cleanup/DirectoryTreeLayout.h"

QVariantMap CleanupState::dirTreeLayoutQml() const
{
    return DirectoryTreeLayout::toQml(dirTreeRoots(), m_dirChildren, m_dirExpanded, m_dirLoading, m_dirSelected,
                                      m_dirSortByGrowth);
}

void CleanupState::trashDir(const QVariantMap& node)
{
    const DirChild c = dirChildFromQml(node);
    if (c.isMore || c.path.isEmpty())
        return;
    setDirSelected(c);
    trashSelectedDir();
}

void CleanupState::setTreeVolumes(std::function<QList<FolderTree::Volume>()> volumes)
{
    m_services.volumes = std::move(volumes);
}
