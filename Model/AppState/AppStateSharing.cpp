// Sharing with outside assistants: single files, paths and whole sources,
// never a sensitive place.
#include "Model/AppState/AppState.h"

#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SensitivePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

bool AppState::isSensitivePath(const QString& path) const
{
    return SensitivePaths::isSensitive(path);
}

AppState::IdSet AppState::sharedIds()
{
    // The join yields ids only for shared paths that have an index row, so an allow-list entry
    // whose file is not indexed adds nothing here.
    return store().ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path"));
}

// Counts shared files only. The nominated set can hold folder rows too, so the ids of shared
// folders are read from the store and left out: three files and one folder give 3. Without a store
// no folder is known and each id counts.
int AppState::nominatedCount() const
{
    const IdSet folders =
        m_store ? m_store->ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path "
                                              "WHERE f.is_dir = 1"))
                : IdSet();
    return int(std::count_if(m_nominated.cbegin(), m_nominated.cend(), [&](qint64 id) { return !folders.contains(id); }));
}

// Relative and sensitive paths are skipped without a message. The result adds what exposeUnder
// reports for a folder and 1 for a single file, even one that was shared before, so it can exceed
// the number of newly shared ids.
qint64 AppState::nominatePaths(const QStringList& paths)
{
    qint64 count = 0;
    for (const QString& given : paths) {
        // The allow-list holds absolute paths as the index writes them.
        if (!given.startsWith(QLatin1Char('/')))
            continue;
        // Cleaning comes before both the sensitivity check and the write, so "/home/u/x/../docs/"
        // is tested and stored as "/home/u/docs".
        const QString path = QDir::cleanPath(given);
        if (isSensitivePath(path))
            continue;
        if (QFileInfo(path).isDir()) {
            count += store().exposeUnder(path);
        } else {
            store().setExposure(path, true);
            ++count;
        }
    }
    // Only paths are known here, not row ids, so the whole set is read back from the store once
    // after the loop.
    setNominated(sharedIds());
    return count;
}

// A location that matches a configured source is shared under that source's own name, which the
// toast shows.
void AppState::sourceShare(const QString& location)
{
    for (const SuggestedRoot& r : roots()) {
        if (rootLocation(r) == location)
            return sourceShare(r);
    }
    // An unlisted location gets a temporary record that is not added to the sources;
    // "/data/photos" is named "photos".
    SuggestedRoot given;
    given.path = location;
    given.name = QDir(location).dirName();
    sourceShare(given);
}

// The store work runs on a pool thread, and the result returns to the application object's thread
// through a queued call. An empty location touches no store and ends in the "Nothing shared"
// toast.
void AppState::sourceShare(const SuggestedRoot& root)
{
    const QString folder = rootLocation(root);
    const QString name = root.name;
    // The state object may be destroyed while the worker runs. The worker only carries this
    // pointer along; it is tested and used in the queued call.
    QPointer<AppState> self(this);
    // A shared copy keeps the store alive until the worker is done, even if the state object has
    // gone.
    std::shared_ptr<SQLiteStore> store = m_store;
    (void)QtConcurrent::run([self, store, folder, name] {
        // exposeUnder leaves the sensitive rows under the folder out.
        const qint64 files = folder.isEmpty() ? 0 : store->folderInventory(folder).files;
        const qint64 count = folder.isEmpty() ? 0 : store->exposeUnder(folder);
        // Indexed files minus shared ones: 120 in the inventory and 117 shared leave 3 kept
        // private. The floor of 0 stops a larger share count from giving a negative number.
        const qint64 kept = std::max<qint64>(0, files - count);
        // The application object is the context here, as it does not depend on this state object's
        // lifetime.
        QMetaObject::invokeMethod(
            qApp,
            [self, name, count, kept] {
                if (!self)
                    return;
                self->setNominated(self->sharedIds());
                QString line = count < 1 ? QStringLiteral("Nothing shared from “") + name
                                               + QStringLiteral("” — it holds no indexed files that may be shared")
                                         : QStringLiteral("Shared “") + name + QStringLiteral("” with AI");
                if (count >= 1 && kept >= 1)
                    line += QStringLiteral(" — ") + groupedNumber(kept) + QStringLiteral(" sensitive file")
                            + (kept == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" kept private");
                self->flashToast(line);
                Q_EMIT self->sourceShared();
            },
            Qt::QueuedConnection);
    });
}

qint64 AppState::sourceFileCount(const QString& location)
{
    return location.isEmpty() ? 0 : store().folderInventory(location).files;
}

void AppState::shareSelectionWithAI()
{
    // This copy must be taken before nominateAll, which replaces the nominated set; the growth in
    // size is the number shared. From 10 ids to 13 the toast says 3 files, and files that were
    // already shared add nothing.
    const IdSet before = nominated();
    const bool skippedAny = !nominateAll(m_find->selectedResultFiles()).isEmpty();
    const qint64 shared = nominated().size() - before.size();
    // The refusal's toast names what was left out; it is not replaced.
    if (shared > 0 && !skippedAny)
        flashToast(QStringLiteral("Shared ") + groupedNumber(shared) + (shared == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
                   + QStringLiteral(" with AI"));
    // The ticks are cleared in every case, also when files were refused or nothing new was shared.
    m_find->clearResultSelection();
}

// Returns the names refused as sensitive, which shareSelectionWithAI uses to decide whether its
// own toast may appear. Changes gather in a local copy of the set and are published once at the
// end.
QStringList AppState::nominateAll(const Files& files)
{
    IdSet shared = nominated();
    QStringList skipped;
    for (const ScannedFile& f : files) {
        // Ids are added to the set as the loop goes, so a file listed twice is written once.
        if (shared.contains(f.id))
            continue;
        if (isSensitivePath(f.path)) {
            skipped << f.name;
            continue;
        }
        shared.insert(f.id);
        // A folder shares everything in it, as from every other place.
        if (f.isDir)
            store().exposeUnder(f.path);
        else
            store().setExposure(f.path, true);
    }
    // With a folder, the files in it the index shared with it.
    if (std::any_of(files.begin(), files.end(), [](const ScannedFile& f) { return f.isDir; }))
        shared.unite(sharedIds());
    setNominated(shared);
    if (!skipped.isEmpty())
        flashToast(QStringLiteral("Not shared (sensitive location): ") + skipped.join(QStringLiteral(", ")));
    return skipped;
}

// The in-memory set, looked up by id, decides the direction: a present id is unshared, an absent
// one is shared.
void AppState::toggleNominate(const ScannedFile& file)
{
    IdSet shared = nominated();
    if (shared.remove(file.id)) {
        store().removeExposure(file.path);
        // A folder it lies in no longer shares what appears in it later.
        store().removeExposureAbove(file.path);
        // Removing the shares of enclosing folders can drop more ids than this one, so the set is
        // read again instead of publishing the local copy.
        setNominated(sharedIds());
        flashToast(QStringLiteral("Removed from AI access"));
        return;
    }
    // A path that is not absolute is refused with the same message as a sensitive one.
    if (!file.path.startsWith(QLatin1Char('/')) || isSensitivePath(file.path)) {
        flashToast(QStringLiteral("Not shared (sensitive location): ") + file.name);
        return;
    }
    // A folder shares everything in it, now and what appears in it later
    // (the rows of new files are added when the index changes).
    if (file.isDir || QFileInfo(file.path).isDir()) {
        // The rows this shares are known only to the store, hence the fresh read; the single-file
        // branch below can add its one id directly.
        store().exposeUnder(file.path);
        setNominated(sharedIds());
    } else {
        store().setExposure(file.path, true);
        shared.insert(file.id);
        setNominated(shared);
    }
    flashToast(QStringLiteral("Shared with AI"));
}

void AppState::toggleNominate(const QVariantMap& file) { toggleNominate(FileRowModel::fromMap(file)); }
