// The folder-size tree: its roots, loading and measuring a folder's
// children, paging, ordering and moving the chosen node to the Trash.
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/CleanupSupport.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Drive/CompressState.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/Paths.h"

#include <QDir>

#include <algorithm>

using namespace CleanupSupport;

// ---- Folder-size tree ----

QList<DirChild> CleanupState::dirTreeRoots() const
{
    const LibraryFacts* facts = m_services.facts;
    return FolderTree::roots(m_services.roots ? m_services.roots() : QList<SuggestedRoot>(),
                             facts ? facts->rootBytes() : CountMap(),
                             facts ? facts->rootCounts() : CountMap(),
                             facts ? facts->rootRecentBytes() : CountMap(),
                             m_services.volumes ? m_services.volumes() : FolderTree::mountedVolumes(),
                             m_dirSortByGrowth);
}

void CleanupState::collapseDirSubtree(const QString& path) { setDirExpanded(FolderTree::collapse(m_dirExpanded, path)); }

void CleanupState::toggleDir(const DirChild& node)
{
    if (!node.isDir || node.isMore)
        return;
    if (m_dirExpanded.contains(node.path)) {
        collapseDirSubtree(node.path);
        return;
    }
    const QList<DirChild> roots = dirTreeRoots();
    const bool isRoot = std::any_of(roots.cbegin(), roots.cend(), [&](const DirChild& r) { return r.path == node.path; });
    if (isRoot) {
        for (const DirChild& r : roots)
            if (r.path != node.path)
                collapseDirSubtree(r.path);
    }
    TextSet expanded = m_dirExpanded;
    expanded.insert(node.path);
    setDirExpanded(expanded);
    if (!m_dirChildren.contains(node.path))
        loadDirChildren(node.path);
}

void CleanupState::selectDir(const DirChild& node)
{
    if (m_dirSelected && m_dirSelected->path == node.path)
        setDirSelected(std::nullopt);
    else
        setDirSelected(node);
}

void CleanupState::loadDirChildren(const QString& path)
{
    if (m_dirChildren.contains(path) || m_dirLoading.contains(path))
        return;
    // Changed in place: a copy of the set for every folder asked for would
    // make opening many folders at once quadratic.
    m_dirLoading.insert(path);
    Q_EMIT dirLoadingChanged();
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const qint64 recentSince = m_context.now().toSecsSinceEpoch() - 2592000;
    background(this, executor(), [this, store, path, recentSince]() -> std::function<void()> {
        const QList<DirChild> indexed = store ? store->directoryChildren(path, 2000, recentSince) : QList<DirChild>();
        QStringList toMeasure;
        const QHash<QString, DirChild> merged = FolderTree::mergeChildren(path, indexed, toMeasure);
        const QList<DirChild> children = merged.values();
        return [this, path, children, toMeasure] {
            if (m_dirLoading.remove(path))
                Q_EMIT dirLoadingChanged();
            publishDirChildren(path, children);
            const auto measure = m_services.measureFolder;
            QPointer<CleanupState> self(this);
            const auto stopping = m_stopping;
            for (const QString& folder : toMeasure) {
                m_measurePool.start([self, measure, path, folder, stopping] {
                    const qint64 bytes =
                        measure ? measure(folder) : DiskFacts::folderStatsOnDisk(folder, stopping.get()).bytes;
                    post(self, [self, path, folder, bytes] {
                        if (!self->m_dirChildren.contains(path))
                            return;
                        QList<DirChild> all = self->m_dirAll.value(path);
                        for (DirChild& c : all)
                            if (c.path == folder)
                                c.bytes = bytes;
                        self->publishDirChildren(path, all);
                    });
                });
            }
        };
    });
}

void CleanupState::publishDirChildren(const QString& path, QList<DirChild> children)
{
    FolderTree::sortChildren(children, m_dirSortByGrowth);
    m_dirAll.insert(path, children);
    m_dirChildren.insert(path, FolderTree::page(path, children, m_dirShown.value(path, FolderTree::kTopN)));
    Q_EMIT dirChildrenChanged();
}

void CleanupState::loadMoreChildren(const QString& morePath)
{
    const auto folder = FolderTree::folderOfMore(morePath);
    if (!folder || !m_dirAll.contains(*folder))
        return;
    const int total = int(m_dirAll.value(*folder).size());
    m_dirShown.insert(*folder, std::min(m_dirShown.value(*folder, FolderTree::kTopN) + FolderTree::kPageSize, total));
    publishDirChildren(*folder, m_dirAll.value(*folder));
}

void CleanupState::setDirSortByGrowth(bool on)
{
    if (on == m_dirSortByGrowth)
        return;
    publishDirSortByGrowth(on);
    const QStringList folders = m_dirAll.keys();
    for (const QString& folder : folders)
        if (m_dirChildren.contains(folder))
            publishDirChildren(folder, m_dirAll.value(folder));
}

void CleanupState::trashSelectedDir()
{
    if (!m_dirSelected || m_dirSelected->isMore)
        return;
    const DirChild node = *m_dirSelected;
    const QList<MountTable::Mount> mounts = m_services.mounts ? m_services.mounts() : MountTable::current();
    const bool volumeRoot = std::any_of(mounts.cbegin(), mounts.cend(),
                                        [&](const MountTable::Mount& m) { return m.mountPoint == node.path; });
    const QString homeFolder = QDir::cleanPath(Paths::homeFolder());
    if (node.path == QLatin1String("/") || QDir::cleanPath(node.path) == homeFolder || volumeRoot) {
        m_context.flashToast(QStringLiteral("“") + node.name + QStringLiteral("” can't be moved to the Trash"));
        return;
    }
    const auto move = [this, node] {
        std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
        const auto mover = m_services.moveToTrash;
        background(this, executor(), [this, store, mover, node]() -> std::function<void()> {
            const bool moved = mover ? mover(node.path) : Trash::moveItem(node.path);
            if (moved && store)
                store->deleteUnder(node.path);
            return [this, node, moved] {
                if (!moved) {
                    m_context.flashToast(QStringLiteral("Couldn't move “") + node.name + QStringLiteral("” to the Trash"));
                    return;
                }
                const auto drop = [&](QMap<QString, QList<DirChild>>& lists) {
                    lists.remove(node.path);
                    for (auto it = lists.begin(); it != lists.end(); ++it)
                        it.value().removeIf([&](const DirChild& c) { return c.path == node.path; });
                };
                drop(m_dirChildren);
                drop(m_dirAll);
                Q_EMIT dirChildrenChanged();
                collapseDirSubtree(node.path);
                setDirSelected(std::nullopt);
                if (m_services.refreshIndexStats)
                    m_services.refreshIndexStats();
                m_context.flashToast(QStringLiteral("Moved “") + node.name + QStringLiteral("” to Trash"));
            };
        });
    };
    if (!node.isDir) {
        move();
        return;
    }
    const QString message = QStringLiteral("The folder and everything in it (") + bytesText(node.bytes)
        + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    ask(Prompt::alert(QStringLiteral("Move “") + node.name + QStringLiteral("” to the Trash?"), message,
                      {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        move);
}

void CleanupState::openArchiveSheet(const QString& path)
{
    if (m_services.compression)
        m_services.compression->openArchiveSheet(path);
}
