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
#include "Platform/SplitWork.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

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
                             m_dirSortByGrowth, [](const QString& path) { return QFileInfo::exists(path); });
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

namespace {

// After publishing the folders asked for, a load reads ahead below and beside
// them until it holds about this many rows (about ten megabytes), so that
// opening the folders around an open one shows their rows at once, with no
// load of their own.
constexpr qsizetype kReadAheadRows = 50000;

// The folder a path is in ("/" for a top-level entry).
QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

struct LoadedFolder {
    QString path;
    QList<DirChild> children;
    QStringList toMeasure;
    bool listedOnDisk = true;
};

// The rows of `paths` as the tree shows them, into `out` from `at` on: the
// index's children of all of them read at once, then each merged with its
// folder's entries on disk and put in the tree's order (by growth with
// `byGrowth`), across the cores. A folder unchanged since the scan listed it
// whole is not listed again (FolderTree::mergeChildren).
void loadFolders(SQLiteStore* store, const QStringList& paths, qint64 recentSince, bool byGrowth,
                 std::vector<LoadedFolder>& out, size_t at)
{
    std::vector<std::optional<FolderListing>> listings;
    std::vector<QList<DirChild>> indexed =
        store ? store->directoryChildrenOf(paths, 2000, recentSince, &listings) : std::vector<QList<DirChild>>();
    indexed.resize(size_t(paths.size()));
    listings.resize(size_t(paths.size()));
    out.resize(std::max(out.size(), at + size_t(paths.size())));
    SplitWork::run(size_t(paths.size()), 16, 0, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            LoadedFolder& f = out[at + i];
            f.path = paths[qsizetype(i)];
            f.children = FolderTree::mergeChildren(f.path, indexed[i], f.toMeasure,
                                                   listings[i] ? &*listings[i] : nullptr, &f.listedOnDisk);
            FolderTree::sortChildren(f.children, byGrowth);
        }
    });
}

qsizetype listedOnDisk(const std::vector<LoadedFolder>& folders)
{
    return std::count_if(folders.cbegin(), folders.cend(), [](const LoadedFolder& f) { return f.listedOnDisk; });
}

// The folders the tree is likely to open next, each with its rows, until
// about kReadAheadRows rows are read: the ones the index holds in `asked`,
// then `nearby` (the unopened folders the tree shows), then what the index
// holds below all of these, breadth first. Each round's folders go to
// `delivered` as soon as they are read, so that a tree opening them one
// after another can show the first while the next are still being read.
void readAhead(SQLiteStore* store, const std::vector<LoadedFolder>& asked, const QStringList& nearby,
               qint64 recentSince, bool byGrowth, const std::function<void(std::vector<LoadedFolder>)>& delivered)
{
    std::vector<LoadedFolder> ahead;
    QSet<QString> seen;
    for (const LoadedFolder& f : asked)
        seen.insert(f.path);
    // The folders to read, in the order they are read.
    QStringList queue;
    const auto enqueue = [&](const QList<DirChild>& children) {
        for (const DirChild& c : children)
            if (c.isDir && c.indexed && !seen.contains(c.path)) {
                seen.insert(c.path);
                queue << c.path;
            }
    };
    for (const LoadedFolder& f : asked)
        enqueue(f.children);
    for (const QString& path : nearby)
        if (!seen.contains(path)) {
            seen.insert(path);
            queue << path;
        }
    // About a thousand folders at a time; the rows are counted after each
    // round. Each round waits for its slowest listing, so on a busy machine
    // fewer, larger rounds finish sooner (256 a round took about 40 % longer
    // at a load of 20), while the first round still comes in a few hundredths
    // of a second.
    constexpr qsizetype kRound = 1024;
    qsizetype rows = 0;
    for (qsizetype next = 0; next < queue.size() && rows < kReadAheadRows;) {
        const qsizetype count = std::min(kRound, queue.size() - next);
        const size_t first = ahead.size();
        loadFolders(store, queue.mid(next, count), recentSince, byGrowth, ahead, first);
        next += count;
        for (size_t i = first; i < ahead.size(); ++i) {
            rows += ahead[i].children.size();
            enqueue(ahead[i].children);
        }
        delivered(std::vector<LoadedFolder>(ahead.begin() + qsizetype(first), ahead.end()));
    }
}

} // namespace

void CleanupState::loadDirChildren(const QString& path)
{
    if (m_dirChildren.contains(path) || m_dirLoading.contains(path))
        return;
    // Read ahead by an earlier load: shown now.
    if (const auto ahead = m_dirAhead.constFind(path); ahead != m_dirAhead.cend()) {
        const DirAhead rows = *ahead;
        m_dirAhead.erase(ahead);
        publishDirChildren(path, rows.children);
        measureDiskOnly(path, rows.toMeasure);
        return;
    }
    // Changed in place: a copy of the set for every folder asked for would
    // make opening many folders at once quadratic.
    m_dirLoading.insert(path);
    Q_EMIT dirLoadingChanged();
    // A read ahead under way may bring its rows.
    if (awaitsReadAhead(path)) {
        m_dirAwaiting << path;
        return;
    }
    // The folders asked for in one turn of the event loop share one load.
    if (m_dirPending.isEmpty())
        QMetaObject::invokeMethod(this, [this] { startDirLoads(); }, Qt::QueuedConnection);
    m_dirPending << path;
}

void CleanupState::startDirLoads()
{
    const QStringList asked = std::exchange(m_dirPending, {});
    if (asked.isEmpty())
        return;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const qint64 recentSince = m_context.now().toSecsSinceEpoch() - 2592000;
    // What the tree shows that is neither open nor read: the folders beside
    // the ones asked for first, then the rest, at most kNearby of them.
    constexpr qsizetype kNearby = 20000;
    QStringList nearby;
    QSet<QString> listed(asked.cbegin(), asked.cend());
    const auto unread = [&](const DirChild& c) {
        return c.isDir && c.indexed && !listed.contains(c.path) && !m_dirChildren.contains(c.path)
            && !m_dirAhead.contains(c.path) && !m_dirLoading.contains(c.path) && !m_dirReadingFrom.contains(c.path);
    };
    const auto add = [&](const QList<DirChild>& children) {
        for (const DirChild& c : children)
            if (nearby.size() < kNearby && unread(c)) {
                listed.insert(c.path);
                nearby << c.path;
            }
    };
    for (const QString& path : asked)
        add(m_dirAll.value(parentFolder(path)));
    // Then the other folders shown and not read, in the order they came to
    // the tree; those read meanwhile leave the list for good (a folder read
    // is never unread again but for being moved to the Trash, which drops it).
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_dirShownUnread.size(); ++i) {
        const QString& path = m_dirShownUnread[i];
        if (m_dirChildren.contains(path) || m_dirAhead.contains(path))
            continue;
        if (nearby.size() < kNearby && !listed.contains(path) && !m_dirLoading.contains(path)
            && !m_dirReadingFrom.contains(path)) {
            listed.insert(path);
            nearby << path;
        }
        if (kept != i)
            m_dirShownUnread[kept] = std::move(m_dirShownUnread[i]);
        ++kept;
    }
    m_dirShownUnread.resize(kept);
    QStringList from = asked + nearby;
    for (const QString& path : from)
        ++m_dirReadingFrom[path];
    QPointer<CleanupState> self(this);
    // Rows come in the order the tree shows now; publishing them puts them in
    // order again only if it has changed meanwhile.
    const bool byGrowth = m_dirSortByGrowth;
    background(this, executor(), [self, store, asked, nearby, from, recentSince, byGrowth]() -> std::function<void()> {
        std::vector<LoadedFolder> loaded;
        loadFolders(store.get(), asked, recentSince, byGrowth, loaded, 0);
        // The folders asked for are published together as soon as they are
        // read; the rows read ahead follow.
        postWhileAlive(self, [self, loaded] {
            self->m_dirFoldersListed += listedOnDisk(loaded);
            bool wasLoading = false;
            for (const LoadedFolder& f : loaded) {
                wasLoading = self->m_dirLoading.remove(f.path) || wasLoading;
                self->m_dirAhead.remove(f.path);
                self->publishDirChildren(f.path, f.children, false);
                self->measureDiskOnly(f.path, f.toMeasure);
            }
            if (wasLoading)
                Q_EMIT self->dirLoadingChanged();
            Q_EMIT self->dirChildrenChanged();
        });
        // The folders that wait for this read: shown from its rows as they
        // come; at its end, those it did not reach are loaded on their own
        // (or wait for another read under way that may reach them).
        const auto showAwaited = [](CleanupState* state, bool readEnded) {
            const QStringList awaiting = std::exchange(state->m_dirAwaiting, {});
            bool published = false;
            for (const QString& path : awaiting) {
                const auto rows = state->m_dirAhead.constFind(path);
                if (rows != state->m_dirAhead.cend()) {
                    const DirAhead found = *rows;
                    state->m_dirAhead.erase(rows);
                    state->m_dirLoading.remove(path);
                    state->publishDirChildren(path, found.children, false);
                    state->measureDiskOnly(path, found.toMeasure);
                    published = true;
                } else if (!readEnded || state->awaitsReadAhead(path)) {
                    state->m_dirAwaiting << path;
                } else {
                    if (state->m_dirPending.isEmpty())
                        QMetaObject::invokeMethod(state, [state] { state->startDirLoads(); }, Qt::QueuedConnection);
                    state->m_dirPending << path;
                }
            }
            if (published) {
                Q_EMIT state->dirLoadingChanged();
                Q_EMIT state->dirChildrenChanged();
            }
        };
        readAhead(store.get(), loaded, nearby, recentSince, byGrowth, [self, showAwaited](std::vector<LoadedFolder> round) {
            postWhileAlive(self, [self, showAwaited, round = std::move(round)] {
                self->m_dirFoldersListed += listedOnDisk(round);
                for (const LoadedFolder& f : round)
                    if (!self->m_dirChildren.contains(f.path))
                        self->m_dirAhead.insert(f.path, DirAhead{f.children, f.toMeasure});
                if (!self->m_dirAwaiting.isEmpty())
                    showAwaited(self.data(), false);
            });
        });
        return [self, from, showAwaited] {
            for (const QString& path : from)
                if (--self->m_dirReadingFrom[path] <= 0)
                    self->m_dirReadingFrom.remove(path);
            showAwaited(self.data(), true);
        };
    });
}

bool CleanupState::awaitsReadAhead(const QString& path) const
{
    if (m_dirReadingFrom.isEmpty())
        return false;
    for (QString p = path;; p = parentFolder(p)) {
        if (m_dirReadingFrom.contains(p))
            return true;
        if (p == QLatin1String("/") || p.isEmpty())
            return false;
    }
}

void CleanupState::measureDiskOnly(const QString& path, const QStringList& folders)
{
    const auto measure = m_services.measureFolder;
    QPointer<CleanupState> self(this);
    const auto stopping = m_stopping;
    for (const QString& folder : folders) {
        m_measurePool.start([self, measure, path, folder, stopping] {
            const qint64 bytes = measure ? measure(folder) : DiskFacts::folderStatsOnDisk(folder, stopping.get()).bytes;
            postWhileAlive(self, [self, path, folder, bytes] {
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
}

void CleanupState::publishDirChildren(const QString& path, QList<DirChild> children, bool notify)
{
    FolderTree::sortChildren(children, m_dirSortByGrowth);
    if (!m_dirAll.contains(path))
        for (const DirChild& c : std::as_const(children))
            if (c.isDir && c.indexed && !m_dirChildren.contains(c.path) && !m_dirAhead.contains(c.path))
                m_dirShownUnread << c.path;
    m_dirAll.insert(path, children);
    m_dirChildren.insert(path, FolderTree::page(path, children, m_dirShown.value(path, FolderTree::kTopN)));
    if (notify)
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
        m_context.flashFailure(QStringLiteral("“") + node.name + QStringLiteral("” can't be moved to the Trash"));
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
                    m_context.flashFailure(QStringLiteral("Couldn't move “") + node.name + QStringLiteral("” to the Trash"));
                    return;
                }
                forgetDir(node.path);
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

void CleanupState::forgetDir(const QString& gonePath)
{
    const QString path = QDir::cleanPath(gonePath);
    const auto atOrBelow = [&](const QString& p) { return p == path || FolderTree::isBelow(path, p); };
    // The folders above it held its figures: they give them up, so that each
    // shows what is left in it (a root's figures come from the index again).
    const auto rowOf = [](const QList<DirChild>& rows, const QString& at) -> const DirChild* {
        for (const DirChild& c : rows)
            if (QDir::cleanPath(c.path) == at)
                return &c;
        return nullptr;
    };
    std::optional<DirChild> gone;
    const QString parent = parentFolder(path);
    if (const auto rows = m_dirAll.constFind(parent); rows != m_dirAll.cend())
        if (const DirChild* c = rowOf(*rows, path))
            gone = *c;
    if (!gone)
        if (const auto ahead = m_dirAhead.constFind(parent); ahead != m_dirAhead.cend())
            if (const DirChild* c = rowOf(ahead->children, path))
                gone = *c;
    QSet<QString> shrunk;
    std::optional<DirChild> selected = m_dirSelected;
    if (gone && path != QLatin1String("/")) {
        const auto giveUp = [&](DirChild& above) {
            // An index figure holds only what the index holds of the folder.
            if (above.indexed && !gone->indexed)
                return;
            above.bytes = std::max<qint64>(0, above.bytes - gone->bytes);
            above.fileCount = std::max<qint64>(0, above.fileCount - gone->fileCount);
            above.recentBytes = std::max<qint64>(0, above.recentBytes - gone->recentBytes);
        };
        for (QString above = parent; above != QLatin1String("/") && !above.isEmpty(); above = parentFolder(above)) {
            const QString holder = parentFolder(above);
            if (const auto rows = m_dirAll.find(holder); rows != m_dirAll.end())
                for (DirChild& c : *rows)
                    if (QDir::cleanPath(c.path) == above) {
                        giveUp(c);
                        shrunk.insert(holder);
                    }
            if (const auto ahead = m_dirAhead.find(holder); ahead != m_dirAhead.end())
                for (DirChild& c : ahead->children)
                    if (QDir::cleanPath(c.path) == above)
                        giveUp(c);
            if (selected && QDir::cleanPath(selected->path) == above)
                giveUp(*selected);
        }
    }
    const auto drop = [&](QHash<QString, QList<DirChild>>& lists) {
        for (auto it = lists.begin(); it != lists.end();) {
            if (atOrBelow(it.key())) {
                it = lists.erase(it);
                continue;
            }
            it.value().removeIf([&](const DirChild& c) { return atOrBelow(QDir::cleanPath(c.path)); });
            ++it;
        }
    };
    drop(m_dirChildren);
    drop(m_dirAll);
    // Its folder's page and those of the folders that shrank are made again:
    // their order may change, and a row hidden in the summary comes up.
    shrunk.insert(parent);
    for (const QString& folder : std::as_const(shrunk))
        if (m_dirAll.contains(folder))
            publishDirChildren(folder, m_dirAll.value(folder), false);
    m_dirShownUnread.removeIf(atOrBelow);
    for (auto it = m_dirAhead.begin(); it != m_dirAhead.end();) {
        if (atOrBelow(it.key())) {
            it = m_dirAhead.erase(it);
            continue;
        }
        it->children.removeIf([&](const DirChild& c) { return atOrBelow(QDir::cleanPath(c.path)); });
        ++it;
    }
    Q_EMIT dirChildrenChanged();
    collapseDirSubtree(path);
    // The selection goes with the folder: nothing is left to act on. A
    // folder above it stays selected, with what is left in it.
    if (selected && atOrBelow(QDir::cleanPath(selected->path)))
        selected.reset();
    setDirSelected(selected);
}

void CleanupState::openArchiveSheet(const QString& path)
{
    if (m_services.compression)
        m_services.compression->openArchiveSheet(path);
}
