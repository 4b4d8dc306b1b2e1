// Named collections of links to indexed files. Items refer to files by path
// and keep a snapshot of name, size and time, so an item whose file has gone
// can still be shown and relinked. Availability is worked out on every read.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace {

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Names are trimmed of white space and line breaks at both ends.
QString trimmedName(const QString& name) { return name.trimmed(); }

} // namespace

// Reads the collections first, newest change first, then works out each one's figures through
// collectionItems. That means one more read per collection, plus a disk check for each of its
// indexed items.
QList<FileCollection> SQLiteStore::collections()
{
    QList<FileCollection> all = onForeground([&](sqlite3* conn) {
        QList<FileCollection> out;
        sqlite3_stmt* stmt = prepareBound(
            conn,
            QStringLiteral("SELECT id,name,created_at,updated_at FROM file_collection "
                           "ORDER BY updated_at DESC, name COLLATE NOCASE"),
            {});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            FileCollection c;
            c.id = StoreSql::columnText(stmt, 0);
            c.name = StoreSql::columnText(stmt, 1);
            c.createdAt = double(sqlite3_column_int64(stmt, 2));
            c.updatedAt = double(sqlite3_column_int64(stmt, 3));
            out << c;
        }
        sqlite3_finalize(stmt);
        return out;
    });
    // Figures per collection, each read on its own so the read lock is not
    // held across the disk checks.
    for (FileCollection& c : all) {
        // collectionItems has already cleared `file` for items missing from the index or the disk,
        // so a set `file` means available. Three items, of which two are available with 10 and 20
        // bytes, give itemCount 3, availableCount 2 and totalSize 30.
        const QList<CollectionItem> items = collectionItems(c.id);
        c.itemCount = items.size();
        for (const CollectionItem& item : items) {
            if (!item.file)
                continue;
            ++c.availableCount;
            c.totalSize += item.file->size;
        }
    }
    return all;
}

// The LEFT JOIN keeps items whose path is no longer indexed; they come back with their snapshot
// and no `file`. Files added in one call share the same added_at, so the snapshot name orders them
// among themselves.
QList<CollectionItem> SQLiteStore::collectionItems(const QString& id)
{
    QList<CollectionItem> items = onForeground([&](sqlite3* conn) {
        QList<CollectionItem> out;
        // The joined file columns come first, in the order of the standard
        // selection, so the row builder reads them.
        sqlite3_stmt* stmt = prepareBound(
            conn,
            QStringLiteral("SELECT f.rowid,f.path,f.name,f.ext,f.grp,f.size,f.modified,f.is_package,f.is_dir,"
                           "f.accessed, ci.path,ci.snapshot_name,ci.snapshot_size,ci.snapshot_modified,"
                           "ci.added_at FROM file_collection_item ci LEFT JOIN file f ON f.path=ci.path "
                           "WHERE ci.collection_id=? ORDER BY ci.added_at,ci.snapshot_name COLLATE NOCASE"),
            {id});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            CollectionItem item;
            item.collectionID = id;
            // The ten file columns take 0 to 9, so the item's own columns start at 10. Adding a
            // column to the file part moves every index from here on.
            item.path = StoreSql::columnText(stmt, 10);
            item.snapshotName = StoreSql::columnText(stmt, 11);
            item.snapshotSize = sqlite3_column_int64(stmt, 12);
            item.snapshotModified = double(sqlite3_column_int64(stmt, 13));
            item.addedAt = double(sqlite3_column_int64(stmt, 14));
            // A NULL rowid means the join found no file. The test keeps buildFile from making a
            // file out of empty columns.
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                item.file = buildFile(stmt);
            out << item;
        }
        sqlite3_finalize(stmt);
        return out;
    });
    // Available: indexed and present on disk. The disk is asked after the
    // read lock is let go; a slow or sleeping drive holds up no other read.
    for (CollectionItem& item : items)
        if (item.file && !QFileInfo::exists(item.path))
            item.file.reset();
    return items;
}

// Returns the new collection only once its row is stored. A name of nothing but white space, or a
// failed insert, gives no result.
std::optional<FileCollection> SQLiteStore::createCollection(const QString& name)
{
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    FileCollection c;
    // The id is upper-case text without braces. Later statements look it up with a plain text
    // comparison, so it has to be passed on exactly as it is.
    c.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    c.name = trimmed;
    const qint64 now = nowSeconds();
    // The same `now` goes into the row and the returned value, so the two agree without reading
    // the row back.
    c.createdAt = c.updatedAt = double(now);
    const bool stored = onQueue(wq, [&](sqlite3* conn) {
        return stepBound(conn,
                         QStringLiteral("INSERT INTO file_collection(id,name,created_at,updated_at) VALUES(?,?,?,?)"),
                         {c.id, trimmed, now, now});
    });
    if (!stored)
        return std::nullopt;
    return c;
}

void SQLiteStore::renameCollection(const QString& id, const QString& name)
{
    const QString trimmed = trimmedName(name);
    // A blank name leaves the old one in place. The caller is not told, nor does it learn of an
    // unknown id, which simply updates no row.
    if (trimmed.isEmpty())
        return;
    const qint64 now = nowSeconds();
    onQueue(wq, [&](sqlite3* conn) {
        // The new updated_at also moves the collection to the front of the list from
        // collections().
        stepBound(conn, QStringLiteral("UPDATE file_collection SET name=?,updated_at=? WHERE id=?"),
                  {trimmed, now, id});
    });
}

// Returns how many files were newly added, not how many were passed in. Of five files with two
// already in the collection, it returns 3.
int SQLiteStore::addToCollection(const QString& id, const std::vector<ScannedFile>& files)
{
    if (files.empty())
        return 0;
    const qint64 now = nowSeconds();
    return onQueue(wq, [&](sqlite3* conn) {
        sqlite3_stmt* stmt = prepareBound(
            conn,
            QStringLiteral("INSERT OR IGNORE INTO file_collection_item(collection_id,path,snapshot_name,"
                           "snapshot_size,snapshot_modified,added_at) VALUES(?,?,?,?,?,?)"),
            {});
        if (!stmt)
            return 0;
        int added = 0;
        for (const ScannedFile& f : files) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset has to come before bindValues.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            // The values follow the column list of the INSERT. The modified time is cut to whole
            // seconds.
            bindValues(stmt, {id, f.path, f.name, f.size, qint64(f.modified), now});
            // A row skipped by OR IGNORE also ends in SQLITE_DONE, so only the change count tells
            // it apart from a real insert. A file that fails is not counted, and the loop goes on
            // with the next.
            if (sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(conn) > 0)
                ++added;
        }
        sqlite3_finalize(stmt);
        // The time is updated even when every file was already there.
        stepBound(conn, QStringLiteral("UPDATE file_collection SET updated_at=? WHERE id=?"), {now, id});
        return added;
    });
}

// Removes only the link; the file's row in the index is not touched. The collection's updated_at
// moves even if no item had that path.
void SQLiteStore::removeFromCollection(const QString& id, const QString& path)
{
    const qint64 now = nowSeconds();
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("DELETE FROM file_collection_item WHERE collection_id=? AND path=?"),
                  {id, path});
        stepBound(conn, QStringLiteral("UPDATE file_collection SET updated_at=? WHERE id=?"), {now, id});
    });
}

// Points an item at another file and takes a fresh snapshot from it. added_at is left alone, so
// the item keeps its place in the order of adding.
bool SQLiteStore::relinkCollectionItem(const QString& id, const QString& oldPath, const ScannedFile& to)
{
    const qint64 now = nowSeconds();
    return onQueue(wq, [&](sqlite3* conn) {
        int changed = 0;
        // OR REPLACE: an item the collection already held for the new path gives way.
        const bool done = stepBound(conn,
                                    QStringLiteral("UPDATE OR REPLACE file_collection_item SET path=?,snapshot_name=?,"
                                                   "snapshot_size=?,snapshot_modified=? WHERE collection_id=? AND path=?"),
                                    {to.path, to.name, to.size, qint64(to.modified), id, oldPath}, &changed);
        // No changed row means the collection has no item with oldPath. The caller gets false and
        // updated_at stays as it was.
        if (!done || changed < 1)
            return false;
        stepBound(conn, QStringLiteral("UPDATE file_collection SET updated_at=? WHERE id=?"), {now, id});
        return true;
    });
}

void SQLiteStore::deleteCollection(const QString& id)
{
    onQueue(wq, [&](sqlite3* conn) {
        // Items and collection go in one transaction. If deleting the items fails, && skips the
        // second delete and the failure is reported to inTransaction.
        inTransaction(conn, [&] {
            return stepBound(conn, QStringLiteral("DELETE FROM file_collection_item WHERE collection_id=?"), {id})
                   && stepBound(conn, QStringLiteral("DELETE FROM file_collection WHERE id=?"), {id});
        });
    });
}

// Looks up the index only and does not ask the disk, so a row can come back for a file that has
// since gone. An unknown path gives no result.
std::optional<ScannedFile> SQLiteStore::fileRow(const QString& path)
{
    const std::vector<ScannedFile> found = rows(QString::fromLatin1(cols) + QStringLiteral(" WHERE path = ? LIMIT 1"),
                                                {path}, 1);
    if (found.empty())
        return std::nullopt;
    return found.front();
}
