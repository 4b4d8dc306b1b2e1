// Scan writer: the store's side of a directory walk, and the single-file upsert.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/FileSecondaryIndexes.h"
#include "Model/Store/StoreSql.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A first scan into a library that holds rows drops the secondary indexes no
// earlier than after this many rows.
constexpr qint64 kDropSecondaryIndexesAfter = 20000;

// Changed and new rows are upserted in groups of this many per statement, which
// saves per-statement work (and, where the name-index triggers stay on, their
// flush of pending terms happens once per group instead of once per row).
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

constexpr const char* kLookup = "SELECT modified, size, is_dir, rowid, name FROM file WHERE path=?1;";
constexpr const char* kSeen = "INSERT OR IGNORE INTO seen_paths(path) VALUES(?1);";
constexpr const char* kSeenTable = "CREATE TEMP TABLE IF NOT EXISTS seen_paths(path TEXT PRIMARY KEY) WITHOUT ROWID;";
constexpr const char* kClearSeen = "DELETE FROM seen_paths;";
// Rows a complete scan removes, by row id, between finding and removing them.
constexpr const char* kGoneTable = "CREATE TEMP TABLE IF NOT EXISTS scan_gone(id INTEGER PRIMARY KEY);";
constexpr const char* kClearGone = "DELETE FROM temp.scan_gone;";
constexpr const char* kUnindexGone = "INSERT INTO file_fts(file_fts,rowid,name) SELECT 'delete', f.rowid, f.name "
                                     "FROM temp.scan_gone g JOIN file f ON f.rowid = g.id";
constexpr const char* kDeleteGone = "DELETE FROM file WHERE rowid IN (SELECT id FROM temp.scan_gone)";
// A file whose bytes went into a Glacier archive is away from its folder on
// purpose: its row stays, marked, so that it is still found and can be
// brought back on its own.
constexpr const char* kKeepArchived = "DELETE FROM temp.scan_gone WHERE id IN (SELECT f.rowid FROM temp.scan_gone g "
                                      "JOIN file f ON f.rowid = g.id WHERE f.glacier_path IS NOT NULL)";
constexpr const char* kDirRow =
    "INSERT OR REPLACE INTO dir_index(path,name,child_count,content,scan_id,listed_whole_at) "
    "VALUES(?1,?2,?3,?4,?5,?6)";

// Name-index upkeep of a scan. The triggers fire one FTS5 statement per row,
// and FTS5 flushes its pending terms at every statement, so a scan keeping the
// index through them writes a tiny index segment per row. Instead the scan
// switches triggers off on its own connection and indexes a whole batch with
// one statement before the batch commits: the rows above the batch's rowid
// watermark (inserted by it) and the rows it renamed (old name out, new name in).
constexpr const char* kHasNameIndexTriggers =
    "SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name='file_fts_ai'";
constexpr const char* kMaxRowid = "SELECT COALESCE(MAX(rowid),0) FROM file";
constexpr const char* kIndexNew = "INSERT INTO file_fts(rowid,name) SELECT rowid, name FROM file WHERE rowid > ?1";
constexpr const char* kIndexNewAndRenamed =
    "INSERT INTO file_fts(file_fts,rowid,name) SELECT 'delete', id, old_name FROM temp.fts_renamed "
    "UNION ALL SELECT NULL, f.rowid, f.name FROM temp.fts_renamed r JOIN file f ON f.rowid = r.id "
    "UNION ALL SELECT NULL, rowid, name FROM file WHERE rowid > ?1";
constexpr const char* kRenamedTable =
    "CREATE TEMP TABLE IF NOT EXISTS fts_renamed(id INTEGER PRIMARY KEY, old_name TEXT);";
constexpr const char* kClearRenamed = "DELETE FROM temp.fts_renamed;";
constexpr const char* kAddRenamed = "INSERT INTO temp.fts_renamed(id, old_name) VALUES(?1, ?2);";
// Cleared when the index could not be kept in step: the application's next
// statistics refresh (or the next start) rebuilds it, and until then name
// search keeps its non-FTS path.
constexpr const char* kNameIndexStale = "DELETE FROM meta WHERE key='fts_built';";
// One more change of the file rows, for the rows other connections keep (TableMark.h).
constexpr const char* kCountFileChange = "UPDATE change_count SET n = n + 1 WHERE name = 'file';";
// Near the top of the range SQLite hands out row ids at random, and a watermark
// no longer tells new rows apart; the triggers then stay on.
constexpr qint64 kWatermarkCeiling = std::numeric_limits<qint64>::max() / 2;

// Planner statistics at the finish look at this many rows per index instead of
// every row; the statistics stay close enough for the planner's choices.
constexpr int kAnalysisRows = 1000;
// Helper threads of SQLite's sorter while the secondary indexes are built
// again, for a library of at least kIndexSortThreadsFromRows rows. The sorter
// hands each run of keys that fills its memory to a helper and merges the runs
// on helpers too; a smaller library makes only a few runs, and there the
// hand-overs cost more than they save.
constexpr int kIndexSortThreads = 4;
constexpr qint64 kIndexSortThreadsFromRows = 500000;
// The page cache while they are built (KiB). The sorter gathers as many keys
// as the cache would hold (at least 1 MB) before it sorts them as one run, and
// smaller runs sort faster than large ones, their keys closer together in
// memory; the builds write each page once and in order, so the cache itself
// holds nothing they read again.
constexpr int kIndexBuildCacheKiB = 1024;
// The scan writer's page cache (KiB, as `PRAGMA cache_size` takes it negated).
// A re-scan, or a first scan beside other rows, keeps the secondary indexes
// row by row and wants their pages at hand; into an empty library only the
// unique path index takes rows at scattered places, and those of one folder
// arrive together, so a small cache does as well there (a million files: the
// same time, and a peak 50 MB lower than with the large one).
constexpr int kScanCacheKiB = 65536;
constexpr int kNewLibraryScanCacheKiB = 16384;

// Sets a connection setting to a number ("PRAGMA <name>=<value>;").
void setPragma(sqlite3* c, const char* name, qint64 value)
{
    StoreSql::exec(c, (QByteArray("PRAGMA ") + name + '=' + QByteArray::number(value) + ';').constData());
}

void setTriggers(sqlite3* c, bool on)
{
    sqlite3_db_config(c, SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, nullptr);
}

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
    markScanFaulted(db);
}

void SQLiteStore::markScanFaulted(sqlite3* conn)
{
    scanFaulted = true;
    std::lock_guard<std::mutex> lock(scanFaultLock);
    if (scanFaultText.isEmpty()) {
        const char* m = conn ? sqlite3_errmsg(conn) : nullptr;
        scanFaultText = m && *m ? QString::fromUtf8(m) : QStringLiteral("unknown SQLite error");
    }
}

QString SQLiteStore::scanFailure() const
{
    std::lock_guard<std::mutex> lock(scanFaultLock);
    return scanFaultText;
}

void SQLiteStore::beginScan(const QStringList& roots, qint64 scanId)
{
    enterScan();
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        currentScanId = scanId;
        currentRoots = roots;
        scanFaulted = false;
        {
            std::lock_guard<std::mutex> lock(scanFaultLock);
            scanFaultText.clear();
        }
        fileCountMoved = false;
        walkIncomplete = false;
        keptFolders.clear();
        unenteredFolders.clear();
        batchCount = 0;

        // A batch of 5000 rows touches pages all over the file's indexes (size,
        // time and last use take rows in random order). A cache that holds them
        // keeps SQLite from spilling and re-reading the same pages at every batch,
        // and checkpointing less often copies each page back once for several
        // batches instead of once per batch. Both are put back at the finish.
        // 64 MB holds a re-scan's working set; a first scan of a large
        // library builds those indexes at the end (dropSecondaryIndexes), and
        // a larger cache then only grew the process (a million files: 450 MB
        // at 256 MB of cache, 233 MB at 64, in the same time). Into an empty
        // library, where they go at once, the cache is smaller still.
        savedCacheSize = scalarOnBound(c, QStringLiteral("PRAGMA cache_size;"), {});
        savedAutocheckpoint = scalarOnBound(c, QStringLiteral("PRAGMA wal_autocheckpoint;"), {});
        if (savedCacheSize == 0) // not read: SQLite's default
            savedCacheSize = -2000;
        setPragma(c, "cache_size", -kScanCacheKiB);
        StoreSql::exec(c, "PRAGMA wal_autocheckpoint=20000;");
        pendingRows.clear();
        scanCheckpointer = std::make_unique<WalCheckpointer>([this] {
            onQueue(ftsQueue, [](sqlite3* copier) {
                // Busy or short of readers' pages is fine: the rest waits for the next.
                return StoreSql::checkpointBeside(copier);
            });
        });
        startNameIndexUpkeep(c);
        insertStmt = prepare(upsertSql(kUpsertGroup));
        if (!insertStmt)
            markScanFaulted(db);
        for (const char* sql : {kSeenTable, kClearSeen})
            if (!StoreSql::exec(c, sql))
                scanFailure(QString::fromLatin1(sql));
        lookupStmt = prepare(QString::fromLatin1(kLookup));
        seenStmt = prepare(QString::fromLatin1(kSeen));
        // Without the look-up every entry is simply upserted; without the seen
        // statement unchanged rows could not be marked, so nothing may be removed.
        if (!seenStmt)
            markScanFaulted(db);
        // Without the look-up, renamed rows could not be told apart: the triggers keep the index.
        if (!lookupStmt)
            stopNameIndexUpkeep(c, false);
        beginBatch(c);
        rowsWrittenInScan = 0;
        secondaryIndexesMayDrop = isFirstScanOfRoots(c);
        firstScanOfRoots = secondaryIndexesMayDrop;
        rowsBeforeScan = secondaryIndexesMayDrop ? scalarOnBound(c, QStringLiteral("SELECT COUNT(*) FROM file"), {}) : 0;
        // Into an empty library they go at once: rebuilding them costs only the scan's own rows.
        if (secondaryIndexesMayDrop && rowsBeforeScan == 0) {
            secondaryIndexesMayDrop = false;
            setPragma(c, "cache_size", -kNewLibraryScanCacheKiB);
            dropSecondaryIndexes(c);
            deferNameIndex(c);
            holdNameIndexMerges(c);
        }
        knownRows.clear();
        seenRowIds.clear();
        knownRowsLoaded = false;
        if (!firstScanOfRoots && seenStmt && !currentRoots.isEmpty())
            startKnownRows(c);
        return 0;
    });
}

bool SQLiteStore::isFirstScanOfRoots(sqlite3* conn)
{
    // Only inside the scan's own transaction, so the drop commits with its rows.
    if (currentRoots.isEmpty() || !insertStmt || sqlite3_get_autocommit(conn))
        return false;
    const QString sql = QStringLiteral("SELECT EXISTS(SELECT 1 FROM file WHERE %1)")
                            .arg(FolderScope::clause(QStringLiteral("path"), 1));
    for (const QString& root : std::as_const(currentRoots)) {
        sqlite3_stmt* stmt = prepareBound(conn, sql, {FolderScope::bindValue(root)});
        const bool empty = stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) == 0;
        if (stmt)
            sqlite3_finalize(stmt);
        if (!empty)
            return false;
    }
    return true;
}

void SQLiteStore::dropSecondaryIndexesIfWorthIt(sqlite3* conn)
{
    // Rebuilding the indexes at the finish reads every row of the library, so
    // they go only once the scan has written at least as many rows as were
    // there before it: the rebuild then costs at most about twice the scan's
    // own rows, and adding a small folder to a large library never pays it.
    if (!secondaryIndexesMayDrop || secondaryIndexesDropped || sqlite3_get_autocommit(conn))
        return;
    if (rowsWrittenInScan < std::max<qint64>(kDropSecondaryIndexesAfter, rowsBeforeScan))
        return;
    secondaryIndexesMayDrop = false;
    dropSecondaryIndexes(conn);
    holdNameIndexMerges(conn);
}

void SQLiteStore::dropSecondaryIndexes(sqlite3* conn)
{
    // Row by row, every row of a first scan would go into each of these
    // indexes, most of them at random places; they are built once at the finish
    // instead. Should the process end meanwhile, the schema run at the next
    // start creates them again.
    for (const FileSecondaryIndexes::Index& index : FileSecondaryIndexes::kAll) {
        const QByteArray sql = QByteArray("DROP INDEX IF EXISTS ") + index.name + ';';
        if (StoreSql::exec(conn, sql.constData()))
            secondaryIndexesDropped = true;
        else
            recordSQLiteError(conn, QString::fromLatin1(sql));
    }
}

void SQLiteStore::restoreSecondaryIndexes(sqlite3* conn)
{
    if (!secondaryIndexesDropped)
        return;
    secondaryIndexesDropped = false;
    // SQLite's sorter may use helper threads meanwhile, in a large library.
    const qint64 savedThreads = scalarOnBound(conn, QStringLiteral("PRAGMA threads;"), {});
    const qint64 rows = rowsBeforeScan + rowsWrittenInScan;
    setPragma(conn, "threads", rows >= kIndexSortThreadsFromRows ? kIndexSortThreads : 0);
    const qint64 savedCache = scalarOnBound(conn, QStringLiteral("PRAGMA cache_size;"), {});
    setPragma(conn, "cache_size", -kIndexBuildCacheKiB);
    // Each index commits by itself (the log is not synced at a commit), and
    // the checkpointer copies its pages into the database file while the next
    // one is built, so the finish's truncating checkpoint has only the last
    // one's left. One that fails leaves the others; the schema makes it again
    // at the next start.
    for (const FileSecondaryIndexes::Index& index : FileSecondaryIndexes::kAll) {
        const bool inTransaction = StoreSql::exec(conn, "BEGIN IMMEDIATE TRANSACTION;");
        if (!StoreSql::exec(conn, index.create))
            recordSQLiteError(conn, QString::fromLatin1(index.create));
        if (inTransaction && !StoreSql::exec(conn, "COMMIT;")) {
            recordSQLiteError(conn, QStringLiteral("COMMIT;"));
            StoreSql::exec(conn, "ROLLBACK;");
        }
        if (scanCheckpointer)
            scanCheckpointer->kick();
    }
    setPragma(conn, "cache_size", savedCache);
    setPragma(conn, "threads", savedThreads);
}

void SQLiteStore::startNameIndexUpkeep(sqlite3* conn)
{
    renamedRows.clear();
    ftsUpkeep = scalarOnBound(conn, QString::fromLatin1(kHasNameIndexTriggers), {}) > 0;
    if (ftsUpkeep)
        setTriggers(conn, false);
}

void SQLiteStore::beginBatch(sqlite3* conn)
{
    if (!StoreSql::exec(conn, "BEGIN IMMEDIATE TRANSACTION;"))
        scanFailure(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    if (!ftsUpkeep)
        return;
    // Outside a transaction every write would commit on its own, between other
    // writers' rows: the watermark would not hold, so the triggers take over.
    if (sqlite3_get_autocommit(conn)) {
        stopNameIndexUpkeep(conn, false);
        return;
    }
    ftsWatermark = scalarOnBound(conn, QString::fromLatin1(kMaxRowid), {});
    if (ftsWatermark > kWatermarkCeiling)
        stopNameIndexUpkeep(conn, false);
}

void SQLiteStore::syncNameIndex(sqlite3* conn)
{
    if (!ftsUpkeep)
        return;
    bool ok = true;
    const char* failed = nullptr;
    auto step = [&](const char* sql) {
        if (ok && !StoreSql::exec(conn, sql)) {
            ok = false;
            failed = sql;
        }
    };
    const bool renamed = !renamedRows.isEmpty();
    if (renamed) {
        step(kRenamedTable);
        step(kClearRenamed);
        sqlite3_stmt* add = ok ? prepareBound(conn, QString::fromLatin1(kAddRenamed), {}) : nullptr;
        if (ok && !add) {
            ok = false;
            failed = kAddRenamed;
        }
        for (auto it = renamedRows.cbegin(); ok && it != renamedRows.cend(); ++it) {
            sqlite3_reset(add);
            sqlite3_bind_int64(add, 1, it.key());
            StoreSql::bindText(add, 2, it.value());
            if (!stepped(sqlite3_step(add))) {
                ok = false;
                failed = kAddRenamed;
            }
        }
        if (add)
            sqlite3_finalize(add);
    }
    if (ok) {
        const char* sql = renamed ? kIndexNewAndRenamed : kIndexNew;
        sqlite3_stmt* stmt = prepareBound(conn, QString::fromLatin1(sql), {});
        if (stmt)
            sqlite3_bind_int64(stmt, 1, ftsWatermark);
        if (!stmt || !stepped(sqlite3_step(stmt))) {
            ok = false;
            failed = sql;
        }
        if (stmt)
            sqlite3_finalize(stmt);
    }
    if (renamed)
        step(kClearRenamed);
    renamedRows.clear();
    if (!ok) {
        recordSQLiteError(conn, QString::fromLatin1(failed));
        stopNameIndexUpkeep(conn, true);
        return;
    }
    ftsWatermark = scalarOnBound(conn, QString::fromLatin1(kMaxRowid), {});
}

bool SQLiteStore::countFileChange(sqlite3* conn, bool before)
{
    const bool inTransaction = !sqlite3_get_autocommit(conn);
    if (before != inTransaction || (inTransaction && fileCountMoved))
        return true;
    // Readers that keep file rows would go on serving the old ones: a change
    // whose count cannot move is not made, and the scan fails (it removes nothing).
    if (!StoreSql::exec(conn, kCountFileChange)) {
        scanFailure(QString::fromLatin1(kCountFileChange));
        return false;
    }
    fileCountMoved = inTransaction;
    return true;
}

void SQLiteStore::stopNameIndexUpkeep(sqlite3* conn, bool failed)
{
    if (!ftsUpkeep)
        return;
    ftsUpkeep = false;
    renamedRows.clear();
    if (!failed) {
        setTriggers(conn, true);
        return;
    }
    // The index has missed rows: it is marked for a rebuild, and the triggers
    // stay off for the rest of the scan (finishScan turns them on again).
    if (!StoreSql::exec(conn, kNameIndexStale))
        recordSQLiteError(conn, QString::fromLatin1(kNameIndexStale));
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
    if (knownRowsPending) {
        // Fewer than a batch are held back, so every batch still commits at
        // the write that fills it.
        if (!knownRowsReady.load(std::memory_order_acquire) && heldBackRows.size() + 1 < size_t(kScanBatchRows)) {
            heldBackRows.push_back(file);
            return;
        }
        settleKnownRows();
    }
    if (!firstScanOfRoots && (knownRowsLoaded ? knownUnchanged(file) : lookupStmt && lookedUpUnchanged(file)))
        return;

    pendingRows.push_back(file);
    if (int(pendingRows.size()) >= kUpsertGroup)
        flushPendingRows();

    ++rowsWrittenInScan;
    if (++batchCount >= kScanBatchRows) {
        flushPendingRows();
        // A drop made now commits with the batch, and the next one goes in without them.
        dropSecondaryIndexesIfWorthIt(db);
        syncNameIndex(db);
        if (!StoreSql::exec(db, "COMMIT;"))
            scanFailure(QStringLiteral("COMMIT;"));
        // Past a few hundred thousand rows the log reaches the writer's own
        // automatic checkpoint (20,000 pages), which then copies it, with
        // its two syncs, inside a commit the walk waits for (a million files:
        // two or three times). From there each batch's pages go into the
        // database file on the checkpointer's thread while this one writes
        // the next batch. A smaller scan's log never gets there before the
        // finish, and copying it batch by batch only added work.
        if (scanCheckpointer && rowsWrittenInScan >= batchCopiesFromRows)
            scanCheckpointer->kick();
        if (nameIndexBuilder)
            nameIndexBuilder->kick();
        fileCountMoved = false;
        beginBatch(db);
        batchCount = 0;
    }
}

void SQLiteStore::startKnownRows(sqlite3*)
{
    // The reading connection's snapshot is taken here, before the scan has
    // written anything, so the rows are those the scan starts from.
    sqlite3* reader = StoreSql::openConnection(m_dbPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, 5000);
    bool pinned = reader && StoreSql::exec(reader, "BEGIN")
        && scalarOnBound(reader, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM file LIMIT 1)"), {}) >= 0;
    if (!pinned) {
        if (reader)
            sqlite3_close(reader);
        return; // every entry is looked up with the statement instead
    }
    knownRowsReady.store(false, std::memory_order_relaxed);
    knownRowsPending = true;
    knownRowsRead = false;
    knownRowsLoader = std::thread([this, reader, roots = currentRoots] {
        knownRowsRead = readKnownRows(reader, roots, knownRows);
        StoreSql::endRead(reader);
        sqlite3_close(reader);
        knownRowsReady.store(true, std::memory_order_release);
    });
}

void SQLiteStore::settleKnownRows()
{
    if (!knownRowsPending)
        return;
    knownRowsLoader.join();
    knownRowsPending = false;
    knownRowsLoaded = knownRowsRead;
    if (!knownRowsLoaded)
        knownRows.clear();
    else
        seenRowIds.reserve(knownRows.size());
    std::vector<ScannedFile> held;
    held.swap(heldBackRows);
    for (const ScannedFile& file : held)
        writeLocked(file);
}

bool SQLiteStore::readKnownRows(sqlite3* conn, const QStringList& currentRoots, KnownRows& knownRows)
{
    // The table is read in its own order and each path tested against the
    // roots here: reached through the path index instead, every row would be
    // a descent to a random leaf of the table.
    std::vector<QByteArray> roots;
    for (const QString& root : std::as_const(currentRoots))
        roots.push_back(FolderScope::bindValue(root).toUtf8());
    const auto underARoot = [&](std::string_view path) {
        for (const QByteArray& r : roots)
            if (KnownRows::within(std::string_view(r.constData(), size_t(r.size())), path))
                return true;
        return false;
    };
    // Room for the rows under the roots (and the few beside them that the
    // leading range of the path index holds) at once: the table is then filled
    // without moving.
    qint64 rows = 0;
    for (const QString& root : std::as_const(currentRoots))
        rows += std::max<qint64>(0, scalarOnBound(conn, QStringLiteral("SELECT COUNT(*) FROM file WHERE path >= ?1 "
                                                                       "AND path < ?1 || '0'"),
                                                  {FolderScope::bindValue(root)}));
    if (rows > 0)
        knownRows.reserve(size_t(rows));
    constexpr const char* sql = "SELECT path, modified, size, is_dir, rowid, scan_id FROM file";
    sqlite3_stmt* stmt = prepareBound(conn, QString::fromLatin1(sql), {});
    if (!stmt)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!text)
            continue;
        const std::string_view path(text, size_t(sqlite3_column_bytes(stmt, 0)));
        if (!underARoot(path))
            continue;
        KnownRows::Row row;
        row.modified = sqlite3_column_int64(stmt, 1);
        row.size = sqlite3_column_int64(stmt, 2);
        row.isDir = sqlite3_column_int64(stmt, 3) == 1;
        row.rowid = sqlite3_column_int64(stmt, 4);
        row.scanId = sqlite3_column_int64(stmt, 5);
        knownRows.insert(path, row);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        recordSQLiteError(conn, QString::fromLatin1(sql));
        return false;
    }
    return true;
}

bool SQLiteStore::knownUnchanged(const ScannedFile& file)
{
    const QByteArray path = file.path.toUtf8();
    const std::optional<KnownRows::Row> known = knownRows.find(std::string_view(path.constData(), size_t(path.size())));
    if (!known)
        return false;
    const KnownRows::Row row = *known;
    // Seen unchanged or written again now: either way the finish keeps it.
    seenRowIds.push_back(row.rowid);
    if (row.modified == wholeSeconds(file.modified) && row.size == file.size && row.isDir == file.isDir)
        return true;
    // A stored row that gets a new name leaves the name index under its old
    // one; the first old name of the batch is the one indexed.
    if (ftsUpkeep && row.rowid <= ftsWatermark && !renamedRows.contains(row.rowid)) {
        if (!nameByIdStmt)
            nameByIdStmt = prepare(QStringLiteral("SELECT name FROM file WHERE rowid=?1"));
        if (!nameByIdStmt) {
            // Whether the row is renamed is unknown.
            stopNameIndexUpkeep(db, true);
            return false;
        }
        sqlite3_reset(nameByIdStmt);
        sqlite3_bind_int64(nameByIdStmt, 1, row.rowid);
        const int rc = sqlite3_step(nameByIdStmt);
        if (rc == SQLITE_ROW) {
            const QString oldName = StoreSql::columnText(nameByIdStmt, 0);
            if (oldName != file.name)
                renamedRows.insert(row.rowid, oldName);
        } else if (rc != SQLITE_DONE) {
            recordSQLiteError(db, QStringLiteral("SELECT name FROM file WHERE rowid=?1"));
            stopNameIndexUpkeep(db, true);
        }
        sqlite3_reset(nameByIdStmt);
    }
    return false;
}

bool SQLiteStore::lookedUpUnchanged(const ScannedFile& file)
{
    const qint64 modified = wholeSeconds(file.modified);
    // Converted once; every statement is reset before `path` goes out of scope.
    const QByteArray path = file.path.toUtf8();

    bool unchanged = false;
    sqlite3_reset(lookupStmt);
    sqlite3_bind_text(lookupStmt, 1, path.constData(), int(path.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(lookupStmt);
    if (rc == SQLITE_ROW) {
        unchanged = sqlite3_column_int64(lookupStmt, 0) == modified
            && sqlite3_column_int64(lookupStmt, 1) == file.size
            && (sqlite3_column_int64(lookupStmt, 2) == 1) == file.isDir;
        // A stored row that gets a new name leaves the name index under its
        // old one; the first old name of the batch is the one indexed.
        const qint64 id = sqlite3_column_int64(lookupStmt, 3);
        if (!unchanged && ftsUpkeep && id <= ftsWatermark && !renamedRows.contains(id)) {
            const QString oldName = StoreSql::columnText(lookupStmt, 4);
            if (oldName != file.name)
                renamedRows.insert(id, oldName);
        }
    } else if (rc != SQLITE_DONE && ftsUpkeep) {
        // Whether the path had a row (and under which name) is unknown.
        recordSQLiteError(db, QString::fromLatin1(kLookup));
        stopNameIndexUpkeep(db, true);
    }
    sqlite3_reset(lookupStmt);

    if (unchanged && seenStmt) {
        sqlite3_reset(seenStmt);
        sqlite3_bind_text(seenStmt, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        if (!stepped(sqlite3_step(seenStmt)))
            scanFailure(QStringLiteral("sqlite3_step"));
        sqlite3_reset(seenStmt);
    }
    return unchanged;
}

void SQLiteStore::flushPendingRows()
{
    if (pendingRows.empty())
        return;
    const int n = int(pendingRows.size());
    if (!countFileChange(db, true)) {
        pendingRows.clear();
        return;
    }
    // A full group reuses the scan's prepared statement; a shorter last one is prepared for itself.
    sqlite3_stmt* stmt = n == kUpsertGroup ? insertStmt : prepare(upsertSql(n));
    if (!stmt) {
        markScanFaulted(db);
        pendingRows.clear();
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto bindNumbers = [&](sqlite3_stmt* target, int first, const ScannedFile& file) {
        sqlite3_bind_int64(target, first + 5, file.size);
        sqlite3_bind_int64(target, first + 6, wholeSeconds(file.modified));
        sqlite3_bind_int(target, first + 7, file.isPackage ? 1 : 0);
        sqlite3_bind_int64(target, first + 8, now);
        sqlite3_bind_int64(target, first + 9, currentScanId);
        sqlite3_bind_int(target, first + 10, file.isDir ? 1 : 0);
        sqlite3_bind_int64(target, first + 11, wholeSeconds(file.accessed));
    };
    auto bindRow = [&](sqlite3_stmt* target, int first, const ScannedFile& file) {
        StoreSql::bindText(target, first + 1, file.path);
        StoreSql::bindText(target, first + 2, file.name);
        StoreSql::bindText(target, first + 3, file.ext);
        bindGroup(target, first + 4, file.group);
        bindNumbers(target, first, file);
    };
    // The group's text goes into one buffer and is bound where it lies: it
    // stays put until the statement has run.
    pendingText.convert(pendingRows);
    sqlite3_reset(stmt);
    for (int r = 0; r < n; ++r) {
        const int first = r * kUpsertColumns;
        for (int c = 0; c < Utf8Rows::kColumns; ++c) {
            const std::string_view text = pendingText.text(r, c);
            if (text.data())
                sqlite3_bind_text(stmt, first + 1 + c, text.data(), int(text.size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(stmt, first + 1 + c);
        }
        bindNumbers(stmt, first, pendingRows[size_t(r)]);
    }
    const bool ok = stepped(sqlite3_step(stmt));
    if (stmt == insertStmt)
        sqlite3_reset(stmt);
    else
        sqlite3_finalize(stmt);
    // An error that ends the whole transaction (disk full, I/O) took the batch's
    // earlier rows with it: storing these one by one outside it would hide that.
    if (!ok && (n == 1 || sqlite3_get_autocommit(db))) {
        scanFailure(QStringLiteral("sqlite3_step"));
    } else if (!ok) {
        // The failed statement stored none of its rows: each goes in by itself,
        // so one row that cannot be stored costs only itself.
        sqlite3_stmt* single = prepare(upsertSql(1));
        if (!single)
            markScanFaulted(db);
        for (size_t r = 0; single && r < pendingRows.size(); ++r) {
            sqlite3_reset(single);
            bindRow(single, 0, pendingRows[r]);
            if (!stepped(sqlite3_step(single)))
                scanFailure(QStringLiteral("sqlite3_step"));
        }
        if (single)
            sqlite3_finalize(single);
    }
    countFileChange(db, false);
    pendingRows.clear();
}

void SQLiteStore::writeDirIndex(const QList<DirRow>& rows)
{
    if (rows.isEmpty())
        return;
    onQueue(scanWriteQueue, [&](sqlite3*) {
        settleKnownRows();
        flushPendingRows();
        sqlite3_stmt* stmt = prepare(QString::fromLatin1(kDirRow));
        if (!stmt) {
            markScanFaulted(db);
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
            // A scan whose rows could not all be stored vouches for no listing.
            if (row.listedWholeAt > 0 && !scanFaulted)
                sqlite3_bind_int64(stmt, 6, row.listedWholeAt);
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

void SQLiteStore::keepUnseenUnder(const QString& folder)
{
    onQueue(scanWriteQueue, [&](sqlite3*) {
        keptFolders << folder;
        return 0;
    });
}

void SQLiteStore::keepUnenteredUnder(const QString& folder)
{
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        // Most folders the walk leaves alone (a project's .git, its
        // node_modules) hold nothing of the index; only those that do need
        // keeping apart at the finish.
        sqlite3_stmt* stmt = prepareBound(
            c,
            QStringLiteral("SELECT 1 FROM file WHERE path >= ?1 AND path < ?1 || '0' AND %1 LIMIT 1")
                .arg(FolderScope::clause(QStringLiteral("path"), 1)),
            {FolderScope::bindValue(folder)});
        const int step = stmt ? sqlite3_step(stmt) : SQLITE_ERROR;
        if (stmt)
            sqlite3_finalize(stmt);
        // A folder that can't be looked up is kept all the same.
        if (step != SQLITE_DONE)
            unenteredFolders << folder;
        return 0;
    });
}

void SQLiteStore::removeUnseen(sqlite3* conn, const QString& root)
{
    // Folders the walk could not list keep their rows; one that holds the
    // whole root keeps everything under it.
    QStringList kept;
    for (const QString& folder : std::as_const(keptFolders)) {
        if (FolderScope::contains(folder, root))
            return;
        if (FolderScope::contains(root, folder))
            kept << folder;
    }
    // Folders another root's walk left unentered keep their rows too, but a
    // root inside one of them was walked itself and is pruned as usual.
    for (const QString& folder : std::as_const(unenteredFolders))
        if (folder != root && FolderScope::contains(root, folder))
            kept << folder;
    QString keptClause;
    for (qsizetype i = 0; i < kept.size(); ++i)
        keptClause += QStringLiteral(" AND NOT ") + FolderScope::clause(QStringLiteral("path"), int(i) + 3);

    // Runs one statement bound to the root's scope (?1) and the scan id (?2);
    // false when it failed (logged). `changes` gets the rows it changed.
    auto run = [&](const QString& sql, int* changes = nullptr) {
        sqlite3_stmt* stmt = prepare(sql);
        if (!stmt)
            return false;
        StoreSql::bindText(stmt, 1, FolderScope::bindValue(root));
        sqlite3_bind_int64(stmt, 2, currentScanId);
        if (sql.contains(QLatin1String("?3")))
            for (qsizetype i = 0; i < kept.size(); ++i)
                StoreSql::bindText(stmt, int(i) + 3, FolderScope::bindValue(kept[i]));
        const bool ok = stepped(sqlite3_step(stmt));
        if (!ok)
            recordSQLiteError(conn, QStringLiteral("sqlite3_step"));
        else if (changes)
            *changes = sqlite3_changes(conn);
        sqlite3_finalize(stmt);
        return ok;
    };
    const QString scope = FolderScope::clause(QStringLiteral("path"), 1);
    auto exec = [&](const char* sql) {
        const bool ok = StoreSql::exec(conn, sql);
        if (!ok)
            recordSQLiteError(conn, QString::fromLatin1(sql));
        return ok;
    };
    // The rows to remove are found in one pass and kept by row id: the name
    // index lets go of them and the table removes them without a second pass.
    // The leading range holds every path of the scope (and a few beside it,
    // which the scope itself turns away); it lets SQLite walk one range of the
    // path index instead of gathering the scope's two parts by row id first.
    // A first scan of the roots found no row there before it, so no file row
    // can be left over (a folder row can: they are kept apart from the files).
    // When the scan compared its entries in memory, the rows it started from
    // are there too, with those it saw or wrote noted by row id; otherwise
    // seen_paths holds the paths it saw unchanged.
    int gone = 0;
    auto gatherUnseen = [&] {
        if (!knownRowsLoaded)
            return run(QStringLiteral("INSERT INTO temp.scan_gone(id) SELECT rowid FROM file WHERE path >= ?1 AND "
                                      "path < ?1 || '0' AND %1 AND (scan_id IS NULL OR scan_id <> ?2) AND "
                                      "path NOT IN (SELECT path FROM seen_paths)%2")
                           .arg(scope, keptClause),
                       &gone);
        // The rows the scan started from under this root, but for those it
        // saw or wrote and those under a folder it could not list.
        std::sort(seenRowIds.begin(), seenRowIds.end());
        const QByteArray rootText = FolderScope::bindValue(root).toUtf8();
        std::vector<QByteArray> keptText;
        for (const QString& folder : std::as_const(kept))
            keptText.push_back(FolderScope::bindValue(folder).toUtf8());
        const auto view = [](const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); };
        std::vector<qint64> unseen;
        knownRows.forEach([&](std::string_view path, const KnownRows::Row& row) {
            // Rows already carrying this scan's id stay, as in the statement below.
            if (!KnownRows::within(view(rootText), path) || (row.scanId != 0 && row.scanId == currentScanId)
                || std::binary_search(seenRowIds.begin(), seenRowIds.end(), row.rowid))
                return;
            for (const QByteArray& k : keptText)
                if (KnownRows::within(view(k), path))
                    return;
            unseen.push_back(row.rowid);
        });
        if (unseen.empty())
            return true;
        sqlite3_stmt* insert = prepare(QStringLiteral("INSERT INTO temp.scan_gone(id) VALUES(?1)"));
        bool ok = insert != nullptr;
        for (size_t i = 0; ok && i < unseen.size(); ++i) {
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, unseen[i]);
            ok = stepped(sqlite3_step(insert));
            gone += ok ? 1 : 0;
        }
        if (!ok)
            recordSQLiteError(conn, QStringLiteral("INSERT INTO temp.scan_gone(id) VALUES(?1)"));
        if (insert)
            sqlite3_finalize(insert);
        return ok;
    };
    const auto keepArchived = [&] {
        if (!exec(kKeepArchived))
            return false;
        gone -= sqlite3_changes(conn);
        return true;
    };
    if (!firstScanOfRoots && exec(kGoneTable) && exec(kClearGone) && gatherUnseen() && gone > 0 && keepArchived()
        && gone > 0) {
        if (ftsUpkeep && !run(QString::fromLatin1(kUnindexGone)))
            stopNameIndexUpkeep(conn, true);
        if (countFileChange(conn, true) && run(QString::fromLatin1(kDeleteGone)))
            countFileChange(conn, false);
    }
    if (gone > 0)
        exec(kClearGone);
    run(QStringLiteral("DELETE FROM dir_index WHERE %1 AND (scan_id IS NULL OR scan_id <> ?2)%2")
            .arg(scope, keptClause));
}

void SQLiteStore::finishScan(bool cancelled)
{
    finishRows(cancelled);
    finishIndexes();
}

void SQLiteStore::finishRows(bool cancelled)
{
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        // Rows still held for a group go in first, so nothing written is lost
        // and a complete walk's pruning sees them.
        settleKnownRows();
        flushPendingRows();
        syncNameIndex(c);
        // Only a complete walk whose every statement succeeded may remove rows:
        // otherwise a row it could not see or mark would be lost.
        const bool complete = !cancelled && !walkIncomplete && !scanFaulted;
        if (complete)
            for (const QString& root : std::as_const(currentRoots))
                removeUnseen(c, root);
        if (!StoreSql::exec(c, "COMMIT;")) {
            recordSQLiteError(c, QStringLiteral("COMMIT;"));
            markScanFaulted(c);
        }
        if (scanCheckpointer)
            scanCheckpointer->kick();
        // The name index's thread takes the last batch's rows now, while the
        // rest of the finish and the end's report go, rather than only once
        // the finish waits for it (up to a batch of names: at 150,000 files
        // about 0.08 s of the wait after the report).
        if (nameIndexBuilder)
            nameIndexBuilder->kick();
        fileCountMoved = false;
        // Name-index merging a first scan held goes back on, in a transaction of its own.
        if (StoreSql::exec(c, "BEGIN IMMEDIATE TRANSACTION;")) {
            releaseNameIndexMerges(c);
            if (!StoreSql::exec(c, "COMMIT;")) {
                recordSQLiteError(c, QStringLiteral("COMMIT;"));
                StoreSql::exec(c, "ROLLBACK;");
            }
        }
        ftsUpkeep = false;
        renamedRows.clear();
        setTriggers(c, true);
        knownRows.clear();
        std::vector<qint64>().swap(seenRowIds);
        knownRowsLoaded = false;
        for (sqlite3_stmt** s : {&insertStmt, &lookupStmt, &seenStmt, &nameByIdStmt}) {
            if (*s)
                sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (!StoreSql::exec(c, kClearSeen))
            recordSQLiteError(c, QString::fromLatin1(kClearSeen));
        currentRoots.clear();
        keptFolders.clear();
        unenteredFolders.clear();
        firstScanOfRoots = false;
        currentScanId = 0;
        batchCount = 0;
        finishedComplete = complete;
        scanRowsFinished = true;
        return 0;
    });
}

void SQLiteStore::finishIndexes()
{
    bool due = false;
    onQueue(scanWriteQueue, [&](sqlite3* c) {
        due = scanRowsFinished;
        if (!due)
            return 0;
        scanRowsFinished = false;
        // The scan's larger page cache goes first: the index builds below
        // write their pages once and in order, and with the large cache they
        // took longer and grew the process (a million files: 1.4 s and 26 MB
        // more at the peak).
        setPragma(c, "cache_size", savedCacheSize);
        rebuildDeferredNameIndex(c);
        // The name index's pages go into the database file on the
        // checkpointer's thread while the secondary indexes are built.
        if (scanCheckpointer)
            scanCheckpointer->kick();
        restoreSecondaryIndexes(c);
        scanCheckpointer.reset();
        if (!StoreSql::exec(c, "PRAGMA wal_checkpoint(TRUNCATE);"))
            recordSQLiteError(c, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        setPragma(c, "wal_autocheckpoint", savedAutocheckpoint);
        if (finishedComplete) {
            const qint64 savedAnalysisLimit = scalarOnBound(c, QStringLiteral("PRAGMA analysis_limit;"), {});
            setPragma(c, "analysis_limit", kAnalysisRows);
            if (!StoreSql::exec(c, "ANALYZE;"))
                recordSQLiteError(c, QStringLiteral("ANALYZE;"));
            setPragma(c, "analysis_limit", savedAnalysisLimit);
        }
        finishedComplete = false;
        return 0;
    });
    // Once per begun scan, whichever half comes last.
    if (due)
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
