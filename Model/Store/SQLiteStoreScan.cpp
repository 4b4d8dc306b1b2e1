// Scan writer: the store's side of a directory walk, and the single-file upsert.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>

namespace {

constexpr int kBatchRows = 5000;

// Changed and new rows are upserted in groups of this many per statement: the
// name index's trigger then flushes its pending terms once per group instead
// of once per row, which is what makes per-row upserts slow.
constexpr int kUpsertGroup = 256;
constexpr int kUpsertColumns = 11;

QString upsertSql(int rows)
{
    QString values;
    values.reserve(rows * 26);
    for (int i = 0; i < rows; ++i)
        values += i ? QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,?)") : QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?)");
    return QStringLiteral(
               "INSERT INTO file(path,name,ext,grp,size,modified,is_package,indexed_at,scan_id,is_dir,accessed) "
               "VALUES %1 ON CONFLICT(path) DO UPDATE SET "
               "name=excluded.name, ext=excluded.ext, grp=excluded.grp, size=excluded.size, "
               "modified=excluded.modified, is_package=excluded.is_package, indexed_at=excluded.indexed_at, "
               "scan_id=excluded.scan_id, is_dir=excluded.is_dir, accessed=excluded.accessed;")
        .arg(values);
}

constexpr const char* kLookup = "SELECT modified, size, is_dir FROM file WHERE path=?1;";
constexpr const char* kSeen = "INSERT OR IGNORE INTO seen_paths(path) VALUES(?1);";
constexpr const char* kSeenTable = "CREATE TEMP TABLE IF NOT EXISTS seen_paths(path TEXT PRIMARY KEY) WITHOUT ROWID;";
constexpr const char* kClearSeen = "DELETE FROM seen_paths;";
constexpr const char* kDirRow =
    "INSERT OR REPLACE INTO dir_index(path,name,child_count,content,scan_id) VALUES(?1,?2,?3,?4,?5)";

// Times are stored as whole seconds, the fraction dropped toward zero.
qint64 wholeSeconds(double t) { return qint64(std::trunc(t)); }

void bindGroup(sqlite3_stmt* stmt, int i, const std::optional<QString>& group)
{
    if (group)
        StoreSql::bindText(stmt, i, *group);
    else
        sqlite3_bind_null(stmt, i);
}

bool stepped(int rc) { return rc == SQLITE_DONE || rc == SQLITE_ROW; }

} // namespace

void SQLiteStore::scanFailure(const QString& operation)
{
    recordSQLiteError(db, operation);
    scanFaulted = true;
}

void SQLiteStore::beginScan(const QStringList& roots, qint64 scanId)
{
    enterScan();
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        currentScanId = scanId;
        currentRoots = roots;
        scanFaulted = false;
        walkIncomplete = false;
        batchCount = 0;

        // A batch of 5000 rows touches pages all over the file's indexes; a cache
        // that holds them keeps SQLite from spilling the same pages again and again.
        StoreSql::exec(c, "PRAGMA cache_size=-65536;");
        pendingRows.clear();
        insertStmt = prepare(upsertSql(kUpsertGroup));
        if (!insertStmt)
            scanFaulted = true;
        for (const char* sql : {kSeenTable, kClearSeen})
            if (!StoreSql::exec(c, sql))
                scanFailure(QString::fromLatin1(sql));
        lookupStmt = prepare(QString::fromLatin1(kLookup));
        seenStmt = prepare(QString::fromLatin1(kSeen));
        // Without the look-up every entry is simply upserted; without the seen
        // statement unchanged rows could not be marked, so nothing may be removed.
        if (!seenStmt)
            scanFaulted = true;
        if (!StoreSql::exec(c, "BEGIN IMMEDIATE TRANSACTION;"))
            scanFailure(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
        return 0;
    });
}

void SQLiteStore::write(const ScannedFile& file)
{
    onQueue(scanWriteQueue, [&](sqlite3*) {
        writeLocked(file);
        return 0;
    });
}

void SQLiteStore::writeLocked(const ScannedFile& file)
{
    if (!insertStmt)
        return;
    const qint64 modified = wholeSeconds(file.modified);
    // Converted once; every statement is reset before `path` goes out of scope.
    const QByteArray path = file.path.toUtf8();

    bool unchanged = false;
    if (lookupStmt) {
        sqlite3_reset(lookupStmt);
        sqlite3_bind_text(lookupStmt, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        if (sqlite3_step(lookupStmt) == SQLITE_ROW) {
            unchanged = sqlite3_column_int64(lookupStmt, 0) == modified
                && sqlite3_column_int64(lookupStmt, 1) == file.size
                && (sqlite3_column_int64(lookupStmt, 2) == 1) == file.isDir;
        }
        sqlite3_reset(lookupStmt);
    }

    if (unchanged) {
        if (seenStmt) {
            sqlite3_reset(seenStmt);
            sqlite3_bind_text(seenStmt, 1, path.constData(), int(path.size()), SQLITE_STATIC);
            if (!stepped(sqlite3_step(seenStmt)))
                scanFailure(QStringLiteral("sqlite3_step"));
            sqlite3_reset(seenStmt);
        }
        return;
    }

    pendingRows.push_back(file);
    if (int(pendingRows.size()) >= kUpsertGroup)
        flushPendingRows();

    if (++batchCount >= kBatchRows) {
        flushPendingRows();
        if (!StoreSql::exec(db, "COMMIT;"))
            scanFailure(QStringLiteral("COMMIT;"));
        if (!StoreSql::exec(db, "BEGIN TRANSACTION;"))
            scanFailure(QStringLiteral("BEGIN TRANSACTION;"));
        batchCount = 0;
    }
}

void SQLiteStore::flushPendingRows()
{
    if (pendingRows.empty())
        return;
    const int n = int(pendingRows.size());
    // A full group reuses the scan's prepared statement; a shorter last one is prepared for itself.
    sqlite3_stmt* stmt = n == kUpsertGroup ? insertStmt : prepare(upsertSql(n));
    if (!stmt) {
        scanFaulted = true;
        pendingRows.clear();
        return;
    }
    sqlite3_reset(stmt);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int r = 0; r < n; ++r) {
        const ScannedFile& file = pendingRows[size_t(r)];
        const int b = r * kUpsertColumns;
        StoreSql::bindText(stmt, b + 1, file.path);
        StoreSql::bindText(stmt, b + 2, file.name);
        StoreSql::bindText(stmt, b + 3, file.ext);
        bindGroup(stmt, b + 4, file.group);
        sqlite3_bind_int64(stmt, b + 5, file.size);
        sqlite3_bind_int64(stmt, b + 6, wholeSeconds(file.modified));
        sqlite3_bind_int(stmt, b + 7, file.isPackage ? 1 : 0);
        sqlite3_bind_int64(stmt, b + 8, now);
        sqlite3_bind_int64(stmt, b + 9, currentScanId);
        sqlite3_bind_int(stmt, b + 10, file.isDir ? 1 : 0);
        sqlite3_bind_int64(stmt, b + 11, wholeSeconds(file.accessed));
    }
    if (!stepped(sqlite3_step(stmt)))
        scanFailure(QStringLiteral("sqlite3_step"));
    if (stmt == insertStmt)
        sqlite3_reset(stmt);
    else
        sqlite3_finalize(stmt);
    pendingRows.clear();
}

void SQLiteStore::writeDirIndex(const QList<DirRow>& rows)
{
    if (rows.isEmpty())
        return;
    onQueue(scanWriteQueue, [&](sqlite3*) {
        flushPendingRows();
        sqlite3_stmt* stmt = prepare(QString::fromLatin1(kDirRow));
        if (!stmt) {
            scanFaulted = true;
            return 0;
        }
        for (const DirRow& row : rows) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            StoreSql::bindText(stmt, 1, row.path);
            StoreSql::bindText(stmt, 2, row.name);
            sqlite3_bind_int(stmt, 3, int(row.childCount));
            StoreSql::bindText(stmt, 4, row.content);
            sqlite3_bind_int64(stmt, 5, currentScanId);
            if (!stepped(sqlite3_step(stmt)))
                scanFailure(QStringLiteral("sqlite3_step"));
        }
        sqlite3_finalize(stmt);
        return 0;
    });
}

void SQLiteStore::markIncomplete()
{
    onQueue(scanWriteQueue, [&](sqlite3*) {
        walkIncomplete = true;
        return 0;
    });
}

void SQLiteStore::finishScan(bool cancelled)
{
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        // Rows still held for a group go in first, so nothing written is lost
        // and a complete walk's pruning sees them.
        flushPendingRows();
        // Only a complete walk whose every statement succeeded may remove rows:
        // otherwise a row it could not see or mark would be lost.
        const bool complete = !cancelled && !walkIncomplete && !scanFaulted;
        if (complete) {
            const QString fileDelete = QStringLiteral(
                "DELETE FROM file WHERE %1 AND (scan_id IS NULL OR scan_id <> ?2) "
                "AND path NOT IN (SELECT path FROM seen_paths)").arg(FolderScope::clause(QStringLiteral("path"), 1));
            const QString dirDelete = QStringLiteral(
                "DELETE FROM dir_index WHERE %1 AND (scan_id IS NULL OR scan_id <> ?2)")
                .arg(FolderScope::clause(QStringLiteral("path"), 1));
            for (const QString& root : std::as_const(currentRoots)) {
                for (const QString& sql : {fileDelete, dirDelete}) {
                    sqlite3_stmt* stmt = prepare(sql);
                    if (!stmt)
                        continue;
                    StoreSql::bindText(stmt, 1, FolderScope::bindValue(root));
                    sqlite3_bind_int64(stmt, 2, currentScanId);
                    if (!stepped(sqlite3_step(stmt)))
                        recordSQLiteError(c, QStringLiteral("sqlite3_step"));
                    sqlite3_finalize(stmt);
                }
            }
        }
        if (!StoreSql::exec(c, "COMMIT;"))
            recordSQLiteError(c, QStringLiteral("COMMIT;"));
        for (sqlite3_stmt** s : {&insertStmt, &lookupStmt, &seenStmt}) {
            if (*s)
                sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (!StoreSql::exec(c, kClearSeen))
            recordSQLiteError(c, QString::fromLatin1(kClearSeen));
        currentRoots.clear();
        currentScanId = 0;
        batchCount = 0;
        if (!StoreSql::exec(c, "PRAGMA wal_checkpoint(TRUNCATE);"))
            recordSQLiteError(c, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        if (complete && !StoreSql::exec(c, "ANALYZE;"))
            recordSQLiteError(c, QStringLiteral("ANALYZE;"));
        return 0;
    });
    leaveScan();
}

void SQLiteStore::indexSingle(const ScannedFile& file)
{
    onQueue(wq, [&](sqlite3* c) {
        sqlite3_stmt* stmt = prepareBound(
            c,
            QStringLiteral(
                "INSERT INTO file(path,name,ext,grp,size,modified,is_package,indexed_at,is_dir) "
                "VALUES(?1,?2,?3,?4,?5,?6,0,?7,0) ON CONFLICT(path) DO UPDATE SET name=excluded.name, "
                "ext=excluded.ext, grp=excluded.grp, size=excluded.size, modified=excluded.modified, "
                "indexed_at=excluded.indexed_at, is_dir=0"),
            {});
        if (!stmt)
            return 0;
        StoreSql::bindText(stmt, 1, file.path);
        StoreSql::bindText(stmt, 2, file.name);
        StoreSql::bindText(stmt, 3, file.ext);
        bindGroup(stmt, 4, file.group);
        sqlite3_bind_int64(stmt, 5, file.size);
        sqlite3_bind_int64(stmt, 6, wholeSeconds(file.modified));
        sqlite3_bind_int64(stmt, 7, QDateTime::currentSecsSinceEpoch());
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        return 0;
    });
}
