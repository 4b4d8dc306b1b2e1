// The file system each source root lay on when it was last walked with
// something in it (table source_filesystem), and whether the index holds rows
// below a root: what a walk and the connectivity check need to tell an
// unmounted source from an emptied one.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

constexpr const char* kRemembered =
    "SELECT device, mount_point, fs_type, source FROM source_filesystem WHERE path = ?1";
// Below the root only: its own row is not among them. The bound value is the
// root without a trailing slash ("" for "/", whose range then holds every path).
constexpr const char* kRowsBelow = "SELECT EXISTS(SELECT 1 FROM file WHERE path >= ?1 || '/' AND path < ?1 || '0')";
constexpr const char* kRemember =
    "INSERT INTO source_filesystem(path, device, mount_point, fs_type, source, seen_at) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(path) DO UPDATE SET device = excluded.device, "
    "mount_point = excluded.mount_point, fs_type = excluded.fs_type, source = excluded.source, "
    "seen_at = excluded.seen_at";
constexpr const char* kForget = "DELETE FROM source_filesystem WHERE path = ?1";

} // namespace

ScanWriter::KnownRoot SQLiteStore::knownRootOn(sqlite3* conn, const QString& root)
{
    KnownRoot known;
    if (!conn)
        return known;
    if (sqlite3_stmt* stmt = prepareBound(conn, QString::fromLatin1(kRemembered), {root})) {
        if (sqlite3_step(stmt) == SQLITE_ROW)
            known.filesystem = SourceFilesystem{StoreSql::columnText(stmt, 0), StoreSql::columnText(stmt, 1),
                                                StoreSql::columnText(stmt, 2), StoreSql::columnText(stmt, 3)};
        sqlite3_finalize(stmt);
    }
    known.hasRowsBelow = scalarOnBound(conn, QString::fromLatin1(kRowsBelow), {FolderScope::bindValue(root)}) == 1;
    return known;
}

ScanWriter::KnownRoot SQLiteStore::knownRoot(const QString& root)
{
    return onQueue(scanWriteQueue, [&](sqlite3* c) { return knownRootOn(c, root); });
}

QHash<QString, ScanWriter::KnownRoot> SQLiteStore::knownRoots(const QStringList& roots)
{
    QHash<QString, KnownRoot> out;
    onForeground([&](sqlite3* c) {
        for (const QString& root : roots)
            out.insert(root, knownRootOn(c, root));
        return 0;
    });
    return out;
}

void SQLiteStore::rememberFilesystem(const QString& root, const SourceFilesystem& fs)
{
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        // Inside the scan's open transaction: it commits with the walk's rows.
        if (!stepBound(c, QString::fromLatin1(kRemember),
                       {root, fs.device, fs.mountPoint, fs.fsType, fs.source, QDateTime::currentSecsSinceEpoch()}))
            recordSQLiteError(c, QString::fromLatin1(kRemember));
        return 0;
    });
}

void SQLiteStore::forgetFilesystem(const QString& root)
{
    onQueue(wq, [&](sqlite3* c) {
        if (!stepBound(c, QString::fromLatin1(kForget), {root}))
            recordSQLiteError(c, QString::fromLatin1(kForget));
        return 0;
    });
}
