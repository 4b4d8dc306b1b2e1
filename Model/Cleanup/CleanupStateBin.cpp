// The Bin: listing and emptying the Trash, and moving files there.
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/CleanupSupport.h"

#include "Model/Cleanup/Bin.h"
#include "Model/Cleanup/CleanupScreenView.h"
#include "Model/Cleanup/DiskFacts.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/TimerSource.h"

using namespace CleanupSupport;

// ---- The Bin ----

void CleanupState::refreshTrashInfo()
{
    // A request that comes during a listing is only noted. The running pass starts one more when
    // it lands, so ten changes in a burst cost one extra listing, not ten.
    if (m_trashLoading) {
        m_trashChangedWhileLoading = true;
        return;
    }
    setTrashLoading(true);
    // Cleared before the work is queued: any change noted from here on may have come too late for
    // this listing and must lead to another.
    m_trashChangedWhileLoading = false;
    const auto folders = m_services.trashFolders;
    background(this, executor(), [this, folders]() -> std::function<void()> {
        const QStringList trashes = folders ? folders() : Bin::trashFolders();
        const Bin::Listing listing = Bin::list(trashes);
        return [this, listing, trashes] {
            m_trashModel->setEntries(listing.entries);
            setTrashBytes(listing.bytes);
            setTrashUnreadable(listing.unreadable);
            setTrashLoading(false);
            // The watcher is brought up to date after each listing, as the set of trash folders
            // can change, for instance when a drive is mounted.
            watchTrash(trashes);
            if (m_trashChangedWhileLoading)
                refreshTrashInfo();
        };
    });
}

void CleanupState::restoreTrashEntry(const QString& path)
{
    if (path.isEmpty())
        return;
    background(this, executor(), [this, path]() -> std::function<void()> {
        const Bin::Restored r = Bin::restore(path);
        return [this, path, r] {
            const QString name = lastComponent(path);
            if (r.ok)
                m_context.flashToast(QStringLiteral("Restored “") + name + QStringLiteral("” to ")
                                     + QFileInfo(r.to).absolutePath());
            else
                m_context.flashFailure(QStringLiteral("Couldn't restore “") + name + QStringLiteral("”. ") + r.reason);
            // Read again after a failure too, so that the list shows what is really in the Trash
            // now.
            refreshTrashInfo();
            refreshCleanupSpace();
        };
    });
}

// Brings the watched directories in line with the given trash folders. If A and B are watched and
// A and C are given, B is dropped, C is added and A is left alone.
void CleanupState::watchTrash(const QStringList& folders)
{
    if (!m_trashWatcher) {
        m_trashWatcher = new QFileSystemWatcher(this);
        connect(m_trashWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { refreshTrashInfo(); });
    }
    QStringList wanted;
    // Trashed items themselves lie in the "files" folder of a trash, so entries coming or going
    // change that directory.
    for (const QString& t : folders)
        wanted << t + QStringLiteral("/files");
    const QStringList watched = m_trashWatcher->directories();
    for (const QString& d : watched)
        if (!wanted.contains(d))
            m_trashWatcher->removePath(d);
    // A folder that does not exist yet cannot be watched. It is skipped here and tried again after
    // the next listing.
    for (const QString& d : std::as_const(wanted))
        if (!watched.contains(d) && QFileInfo(d).isDir())
            m_trashWatcher->addPath(d);
}

void CleanupState::emptyTrash()
{
    // This copy is what the question counts and what is deleted. Items that reach the Trash while
    // the question is open are not in it.
    const QList<TrashEntry> entries = m_trashModel->rows();
    if (entries.isEmpty() || m_trashEmptying)
        return;
    const QString message = QStringLiteral("This permanently deletes ")
        + plural(entries.size(), QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" (")
        + bytesText(m_trashBytes) + QStringLiteral("). This can't be undone.");
    ask(Prompt::alert(QStringLiteral("Empty the Bin?"), message,
                      {QStringLiteral("Empty Bin"), QStringLiteral("Cancel")}, true),
        [this, entries] {
            // Set once the user agrees, not while the question is open. Until the work is back,
            // further calls return early.
            setTrashEmptying(true);
            background(this, executor(), [this, entries]() -> std::function<void()> {
                const int failed = Bin::empty(entries);
                return [this, failed] {
                    setTrashEmptying(false);
                    refreshTrashInfo();
                    refreshCleanupSpace();
                    if (failed == 0)
                        m_context.flashToast(QStringLiteral("Bin emptied"));
                    else
                        m_context.flashFailure(QStringLiteral("Bin emptied — ")
                                               + plural(failed, QStringLiteral("item"), QStringLiteral("items"))
                                               + QStringLiteral(" couldn't be deleted"));
                };
            });
        });
}

// Moves the paths one by one in the background, then calls `done` with the moved paths, their
// total bytes and the failed paths. An empty list returns at once and `done` is not called.
void CleanupState::trashPaths(const QStringList& paths, MoveDone done)
{
    if (paths.isEmpty())
        return;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto move = m_services.moveToTrash;
    background(this, executor(), [this, store, move, paths, done]() -> std::function<void()> {
        QStringList moved, failed;
        qint64 bytes = 0;
        for (const QString& path : paths) {
            // The size has to be read before the move, since afterwards nothing is left at the
            // path to measure.
            const auto size = DiskFacts::itemSize(path);
            const bool ok = move ? move(path) : Trash::moveItem(path);
            if (!ok) {
                failed << path;
                continue;
            }
            moved << path;
            // An item whose size could not be read adds 0 bytes but still counts as moved.
            bytes += size ? size->logical : 0;
            // The item and, for a folder, everything that was below it.
            if (store)
                store->deleteUnder(path);
        }
        return [this, moved, bytes, failed, done] {
            if (!moved.isEmpty() && m_services.refreshIndexStats)
                m_services.refreshIndexStats();
            if (m_services.refreshExternalDrives)
                m_services.refreshExternalDrives();
            if (!moved.isEmpty() && m_services.driveFilesChanged)
                m_services.driveFilesChanged(moved);
            done(moved, bytes, failed);
        };
    });
}

void CleanupState::trashSelected()
{
    const Files files = cleanupSelectedFiles();
    if (files.isEmpty())
        return;
    QStringList paths;
    bool allFiles = true;
    for (const ScannedFile& f : files) {
        paths << f.path;
        allFiles = allFiles && !f.isDir;
    }
    // The toast waits for the move: it tells what moved and what stayed.
    trashPaths(paths, [this, allFiles](const QStringList& moved, qint64, const QStringList& failed) {
        IdSet leaving;
        IdSet stayed;
        // Matched by path against the rows as they are now, because the list may have changed
        // during the move.
        for (const ScannedFile& f : m_rows) {
            if (moved.contains(f.path))
                leaving.insert(f.id);
            else if (failed.contains(f.path))
                stayed.insert(f.id);
        }
        // What could not be moved stays selected, so it can be looked at.
        IdSet keep = m_cleanupSelected;
        // Only what is still selected is kept: with 1, 2 and 3 selected and 2 failing, just 2
        // stays. A row deselected meanwhile is not selected again.
        keep.intersect(stayed);
        setCleanupSelected(keep);
        // Added to the set rather than replacing it: an earlier batch may still be waiting out its
        // delay, and each batch takes out only its own ids.
        setTrashDepartingIDs(m_trashDepartingIDs + leaving);
        m_context.flashToast(CleanupScreenView::trashToast(moved.size(), failed.size(), allFiles),
                             failed.isEmpty() ? ToastKind::note : ToastKind::failure);
        const auto finish = [this, leaving] {
            // The rows go before their departing mark does, or they would show as ordinary rows
            // again for a moment.
            publishRowsWithout(leaving);
            setTrashDepartingIDs(m_trashDepartingIDs - leaving);
            reloadCleanupRows();
        };
        if (m_context.timers)
            m_context.timers->singleShot(400, this, finish);
        else
            finish();
        refreshTrashInfo();
    });
}

void CleanupState::publishRowsWithout(const IdSet& ids)
{
    Files kept;
    for (const ScannedFile& f : m_rows)
        if (!ids.contains(f.id))
            kept << f;
    publishRows(kept);
}

void CleanupState::letCompressedGo(const IdSet& ids)
{
    // Ids without a row in the list are ignored, and if none has one, nothing is published.
    IdSet leaving;
    for (const ScannedFile& f : m_rows)
        if (ids.contains(f.id))
            leaving.insert(f.id);
    if (leaving.isEmpty())
        return;
    setGlacierDepartingIDs(m_glacierDepartingIDs + leaving);
    const auto finish = [this, leaving] {
        publishRowsWithout(leaving);
        setGlacierDepartingIDs(m_glacierDepartingIDs - leaving);
    };
    if (m_context.timers)
        m_context.timers->singleShot(glacierDepartMs, this, finish);
    else
        finish();
}
