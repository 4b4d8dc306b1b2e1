#include "Model/Store/SQLiteStore.h"
#include "Model/Store/LogWriteBuffer.h"
#include "Model/Store/KeptFolderTotals.h"
#include "Model/Store/StoreSql.h"
#include "Model/Store/FileSecondaryIndexes.h"
#include "Model/Store/NameIndexSchema.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

namespace {

// The schema, run in this order on every start; idempotent. Statements whose
// failure is normal (a column that already exists) are marked ignored.
struct SchemaStatement {
    const char* sql;
    bool ignoreFailure;
    // Skipped when this index exists already: work that only an index made
    // before it needs.
    const char* unlessIndex = nullptr;
};

constexpr SchemaStatement kSchema[] = {
    {"PRAGMA journal_mode=WAL;", false},
    {"PRAGMA synchronous=NORMAL;", false},
    {"CREATE TABLE IF NOT EXISTS file(id INTEGER PRIMARY KEY, path TEXT NOT NULL, name TEXT, ext TEXT, "
     "grp TEXT, size INTEGER, modified INTEGER, is_package INTEGER, indexed_at INTEGER);",
     false},
    {"ALTER TABLE file ADD COLUMN scan_id INTEGER;", true},
    {"ALTER TABLE file ADD COLUMN is_dir INTEGER DEFAULT 0;", true},
    {"ALTER TABLE file ADD COLUMN accessed INTEGER;", true},
    {"ALTER TABLE file ADD COLUMN glacier_path TEXT;", true},
    {"ALTER TABLE file ADD COLUMN glacier_entry TEXT;", true},
    {FileSecondaryIndexes::kSize, false},
    {FileSecondaryIndexes::kIsDir, false},
    {"CREATE TABLE IF NOT EXISTS dir_index(path TEXT PRIMARY KEY, name TEXT, child_count INTEGER, "
     "content TEXT, scan_id INTEGER);",
     false},
    // DirRow::listedWholeAt; NULL where the walk left an entry out (and in the
    // rows of earlier versions, which never write it).
    {"ALTER TABLE dir_index ADD COLUMN listed_whole_at INTEGER;", true},
    // Of several rows with one path (possible before the unique index existed),
    // the one with the smallest row id stays.
    // Once the unique index exists there are none, and the statement would read
    // the whole table at every start.
    {"DELETE FROM file WHERE rowid NOT IN (SELECT MIN(rowid) FROM file GROUP BY path);", false, "idx_file_path_u"},
    {"CREATE UNIQUE INDEX IF NOT EXISTS idx_file_path_u ON file(path);", false},
    {FileSecondaryIndexes::kGroup, false},
    {FileSecondaryIndexes::kExt, false},
    {FileSecondaryIndexes::kModified, false},
    // Built by libraries of earlier versions; no query took it (see
    // FileSecondaryIndexes.h), and every first scan paid for building it.
    {"DROP INDEX IF EXISTS idx_file_lastused;", false},
    {"CREATE TABLE IF NOT EXISTS analysis(path TEXT PRIMARY KEY, summary TEXT, entities TEXT, method TEXT, "
     "analyzed_at INTEGER);",
     false},
    {"CREATE TABLE IF NOT EXISTS embedding(path TEXT PRIMARY KEY, dim INTEGER, vec BLOB);", false},
    // The small copy of each file vector (QuantisedVector.h) that korvane-mcp
    // scores, written beside the floats. Any change of a vector drops its
    // copy first, so a copy never outlives its vector, whoever wrote it; a
    // vector without one is read as floats.
    {"CREATE TABLE IF NOT EXISTS embedding_q8(path TEXT PRIMARY KEY, q BLOB NOT NULL) WITHOUT ROWID;", false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_q8_drop_insert AFTER INSERT ON embedding BEGIN "
     "DELETE FROM embedding_q8 WHERE path = new.path; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_q8_drop_update AFTER UPDATE ON embedding BEGIN "
     "DELETE FROM embedding_q8 WHERE path IN (old.path, new.path); END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_q8_drop_delete AFTER DELETE ON embedding BEGIN "
     "DELETE FROM embedding_q8 WHERE path = old.path; END;",
     false},
    {"CREATE TABLE IF NOT EXISTS chunk(path TEXT, ord INTEGER, start INTEGER, text TEXT, dim INTEGER, "
     "vec BLOB, PRIMARY KEY(path, ord));",
     false},
    {"CREATE INDEX IF NOT EXISTS idx_chunk_path ON chunk(path);", false},
    {"CREATE TABLE IF NOT EXISTS user_tags(path TEXT, tag TEXT, PRIMARY KEY(path, tag));", false},
    {"CREATE TABLE IF NOT EXISTS file_collection(id TEXT PRIMARY KEY, name TEXT NOT NULL, "
     "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);",
     false},
    {"CREATE TABLE IF NOT EXISTS file_collection_item(collection_id TEXT NOT NULL, path TEXT NOT NULL, "
     "snapshot_name TEXT NOT NULL, snapshot_size INTEGER NOT NULL DEFAULT 0, snapshot_modified INTEGER "
     "NOT NULL DEFAULT 0, added_at INTEGER NOT NULL, PRIMARY KEY(collection_id,path), FOREIGN "
     "KEY(collection_id) REFERENCES file_collection(id) ON DELETE CASCADE);",
     false},
    {"CREATE INDEX IF NOT EXISTS idx_collection_item_path ON file_collection_item(path);", false},
    {"CREATE TABLE IF NOT EXISTS image_meta(path TEXT PRIMARY KEY, make TEXT, model TEXT, lens TEXT, "
     "iso INTEGER, fnumber REAL, exposure TEXT, focal REAL, taken_at INTEGER, lat REAL, lon REAL, "
     "width INTEGER, height INTEGER);",
     false},
    {"ALTER TABLE image_meta ADD COLUMN place TEXT;", true},
    {"CREATE TABLE IF NOT EXISTS mcp_exposure(path TEXT PRIMARY KEY, allow_content INTEGER DEFAULT 0, "
     "created_at INTEGER);",
     false},
    {"CREATE TABLE IF NOT EXISTS audit_event(id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER, verb TEXT, "
     "object TEXT, result TEXT, severity TEXT);",
     false},
    {"CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);", false},
    // An index with no vectors yet needs no copies made (fillSmallVectorCopies).
    {"INSERT OR IGNORE INTO meta(key, value) SELECT 'embedding_q8_filled', '1' "
     "WHERE NOT EXISTS (SELECT 1 FROM embedding);",
     false},
    // The folders shared with their contents, whose files that appear later
    // are shared with them (their rows in mcp_exposure are what korvane-mcp
    // reads). A folder row of mcp_exposure without one here was shared as it
    // was then, as earlier versions did: what appears in it later is not.
    {"CREATE TABLE IF NOT EXISTS mcp_shared_folder(path TEXT PRIMARY KEY, created_at INTEGER);", false},
    // Counts of the changes to the vectors and to the nominations, kept by
    // triggers. korvane-mcp keeps both in memory and reads them again only when
    // a count moved; a commit that touches neither (a scan, an audit row) no
    // longer makes it read 100,000s of vectors again.
    {"CREATE TABLE IF NOT EXISTS change_count(name TEXT PRIMARY KEY, n INTEGER NOT NULL DEFAULT 0);", false},
    {"INSERT OR IGNORE INTO change_count(name, n) VALUES('embedding', 0), ('mcp_exposure', 0);", false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_count_insert AFTER INSERT ON embedding BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'embedding'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_count_update AFTER UPDATE ON embedding BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'embedding'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS embedding_count_delete AFTER DELETE ON embedding BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'embedding'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS mcp_exposure_count_insert AFTER INSERT ON mcp_exposure BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'mcp_exposure'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS mcp_exposure_count_update AFTER UPDATE ON mcp_exposure BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'mcp_exposure'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS mcp_exposure_count_delete AFTER DELETE ON mcp_exposure BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'mcp_exposure'; END;",
     false},
    // The same for the file rows and the analyses, whose columns the store
    // keeps in memory for its searches (names, content, vectors): a commit
    // elsewhere leaves them kept (TableMark.h). Only changes of the columns
    // kept count; a scan, which runs without triggers, counts its own batches.
    {"INSERT OR IGNORE INTO change_count(name, n) VALUES('file', 0), ('analysis', 0);", false},
    {"CREATE TRIGGER IF NOT EXISTS file_count_insert AFTER INSERT ON file BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'file'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS file_count_update AFTER UPDATE OF id, path, name, ext, grp, size, modified, "
     "is_package, is_dir ON file BEGIN UPDATE change_count SET n = n + 1 WHERE name = 'file'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS file_count_delete AFTER DELETE ON file BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'file'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS analysis_count_insert AFTER INSERT ON analysis BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'analysis'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS analysis_count_update AFTER UPDATE ON analysis BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'analysis'; END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS analysis_count_delete AFTER DELETE ON analysis BEGIN "
     "UPDATE change_count SET n = n + 1 WHERE name = 'analysis'; END;",
     false},
    // The folder totals of the file rows at one change count of them, kept
    // for the next process that opens the index unchanged (KeptFolderTotals.h).
    {KeptFolderTotals::kSchema, false},
    {"CREATE TABLE IF NOT EXISTS glacier(id INTEGER PRIMARY KEY AUTOINCREMENT, orig_path TEXT, "
     "glacier_path TEXT, codec TEXT, name TEXT, ext TEXT, orig_size INTEGER, comp_size INTEGER, "
     "archived_at INTEGER);",
     false},
    // SHA-256 digests of file contents, keyed by path and valid only while
    // the file keeps the size and modification time they were computed for
    // (the exact-duplicate scan reads a file again only when it changed).
    {"CREATE TABLE IF NOT EXISTS content_digest(path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
     "mtime_ns INTEGER NOT NULL, sha256 TEXT NOT NULL);",
     false},
    // The file's inode and device when its digest was taken: a file put in
    // its place under the same name (same size and time, as a copy that keeps
    // times makes) is another file. Rows from before these columns never match.
    {"ALTER TABLE content_digest ADD COLUMN inode INTEGER;", true},
    {"ALTER TABLE content_digest ADD COLUMN device INTEGER;", true},
    {NameIndexSchema::kCreate, false},
    // The words of each file's text for the content search: its passages'
    // text, or the text of a file too short for passages (SQLiteStoreContentText.cpp).
    {"CREATE TABLE IF NOT EXISTS content_text(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, "
     "body TEXT NOT NULL);",
     false},
    {"CREATE VIRTUAL TABLE IF NOT EXISTS content_fts USING fts5(body, content='content_text', content_rowid='id', "
     "tokenize='unicode61 remove_diacritics 2');",
     false},
    {"CREATE TRIGGER IF NOT EXISTS content_fts_ai AFTER INSERT ON content_text BEGIN INSERT INTO "
     "content_fts(rowid,body) VALUES(new.id,new.body); END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS content_fts_ad AFTER DELETE ON content_text BEGIN INSERT INTO "
     "content_fts(content_fts,rowid,body) VALUES('delete',old.id,old.body); END;",
     false},
    {"CREATE TRIGGER IF NOT EXISTS content_fts_au AFTER UPDATE ON content_text BEGIN INSERT INTO "
     "content_fts(content_fts,rowid,body) VALUES('delete',old.id,old.body); INSERT INTO content_fts(rowid,body) "
     "VALUES(new.id,new.body); END;",
     false},
    // The word index's segments are merged only when 16 wait on one level
    // (FTS5's crisis merge), not four at a time as they arrive (automerge):
    // the enrichment writer makes a segment each transaction, and merging
    // them as they came rewrote the same words again and again: a sixth to a
    // third of the writer's time over 10,000 files. The index ends as
    // compact (11 segments against 12 there, the same bytes) and answers as
    // fast.
    // Written only when the setting differs, so an open writes nothing.
    {"INSERT INTO content_fts(content_fts, rank) SELECT 'automerge', 0 WHERE NOT EXISTS "
     "(SELECT 1 FROM content_fts_config WHERE k = 'automerge' AND v = 0);",
     false},
    // The file system each source root lay on when last walked with something
    // in it (SQLiteStoreSourceFilesystems.cpp); a database from before it
    // simply has no rows here yet.
    // The catch-up stages' files that were read and gave nothing to store
    // (a scanned PDF without text, a summary the model left empty), with the
    // modification time they were read at: they are not read again until
    // the file changes.
    {"CREATE TABLE IF NOT EXISTS backlog_settled(stage TEXT NOT NULL, path TEXT NOT NULL, modified INTEGER, "
     "PRIMARY KEY(stage, path)) WITHOUT ROWID;",
     false},
    {"CREATE TABLE IF NOT EXISTS source_filesystem(path TEXT PRIMARY KEY, device TEXT NOT NULL, "
     "mount_point TEXT NOT NULL, fs_type TEXT NOT NULL, source TEXT NOT NULL, seen_at INTEGER) WITHOUT ROWID;",
     false},
};

} // namespace

SQLiteStore::SQLiteStore(const QString& supportFolder)
{
    // Step 4-5: the Korvane folder, the new database and the legacy locations.
    const QString support = supportFolder.isEmpty() ? Paths::userDataRoot() : supportFolder;
    const QString korvaneDir = support + QStringLiteral("/Korvane");
    Paths::makePrivateFolder(korvaneDir); // a failure shows up as a failed open below

    const QString newDb = korvaneDir + QStringLiteral("/korvane.sqlite");
    const QString legacyDir = support + QStringLiteral("/Pellith");
    const QString legacyDb = legacyDir + QStringLiteral("/pellith.sqlite");

    // Step 6: one-time move of the former product's database and thumbnails.
    // Each step ignores its own failure; an existing new database is never replaced.
    if (!QFileInfo::exists(newDb) && QFileInfo::exists(legacyDb)) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString from = legacyDb + QLatin1String(suffix);
            if (!QFileInfo::exists(from))
                continue;
            const QString to = newDb + QLatin1String(suffix);
            QFile::remove(to);
            QFile::rename(from, to);
        }
        const QString legacyThumbs = legacyDir + QStringLiteral("/thumbnails");
        const QString newThumbs = korvaneDir + QStringLiteral("/thumbnails");
        if (QFileInfo(legacyThumbs).isDir() && !QFileInfo::exists(newThumbs))
            QDir().rename(legacyThumbs, newThumbs);
    }

    // SQLite gives the write-ahead log and the shared-memory file the mode of
    // the database, so an owner-only database keeps all three private; files
    // an earlier version left readable are closed off too.
    Paths::createPrivateFile(newDb);
    for (const char* suffix : {"-wal", "-shm"})
        Paths::restrictToOwner(newDb + QLatin1String(suffix));

    m_dbPath = newDb;
    openAll();
}

QString SQLiteStore::defaultPath() { return Paths::userDataRoot() + QStringLiteral("/Korvane/korvane.sqlite"); }

std::optional<QString> SQLiteStore::setAside(const QString& dbPath)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = dbPath + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; n < 100; ++n) {
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        int error = 0;
        if (!SafeMove::rename(dbPath, aside, &error)) {
            if (error == EEXIST)
                continue;
            return std::nullopt;
        }
        // The log and shared memory go with it (a -wal may hold its last
        // pages); one that can't go is removed, so no new database takes it.
        for (const char* suffix : {"-wal", "-shm"}) {
            const QString from = dbPath + QLatin1String(suffix);
            if (QFileInfo::exists(from) && !SafeMove::rename(from, aside + QLatin1String(suffix)))
                QFile::remove(from);
        }
        return aside;
    }
    return std::nullopt;
}

SQLiteStore::~SQLiteStore()
{
    // Folder totals on their way into the index are written first, on the write queue.
    waitForKeptFolderTotals();
    // Saves still queued are written first, while everything they touch is there.
    stopSaveWriter();
    // The read-only connections of the kept rows and the pool close first, so
    // the writer closes last and takes the write-ahead log with it.
    keptNames.reset();
    if (knownRowsLoader.joinable())
        knownRowsLoader.join();
    scanCheckpointer.reset();
    m_saveCheckpointer.reset();
    wqStatements.reset();
    closeKeptAnalysis();
    m_readPool.reset();
    for (sqlite3_stmt* s : {insertStmt, lookupStmt, seenStmt, nameByIdStmt, folderTotalsVersionStmt})
        if (s)
            sqlite3_finalize(s);
    for (sqlite3* c : {readDB, bgDB, analysisDB, ftsDB, db})
        if (c)
            sqlite3_close_v2(c);
}

void SQLiteStore::openAll()
{
    constexpr int rw = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    constexpr int ro = SQLITE_OPEN_READONLY;

    db = StoreSql::openConnection(m_dbPath, rw, 10000);
    if (db) {
        // A file that is not a database (or whose schema can't be read) is
        // left as it is: the schema below would fail on it anyway.
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            m_damaged = true;
            recordSQLiteError(db, QStringLiteral("opening the index"));
        }
    }
    if (db && !m_damaged) {
        for (const SchemaStatement& s : kSchema) {
            if (s.unlessIndex
                && scalarOnBound(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=?"),
                                 {QString::fromLatin1(s.unlessIndex)})
                       > 0)
                continue;
            execSchema(s.sql, s.ignoreFailure);
        }
    }
    readDB = StoreSql::openConnection(m_dbPath, ro, 2000);
    if (readDB) {
        // Every foreground read (name search, Find, browsing) runs here. A name
        // search fetches one `file` row per match, at random places in the
        // table, so with SQLite's default 2 MB cache a large library pays a
        // pread per match. The `file` table of a million files is about 120 MB:
        // a 128 MB cache keeps it (and the inner pages of the indexes) in memory
        // once searched, which cut the time of a 3-letter search over a million
        // files by a third to a half. The cache fills only with pages read, so
        // a small library never reaches it. Any commit by another connection
        // empties it (WAL), and the next read fills it again. Memory-mapping
        // the file gave the same speed while idle and was slower after writes,
        // so it is not used. Sorts and IN-lists stay in memory, not temp files.
        sqlite3_exec(readDB, "PRAGMA cache_size=-131072;", nullptr, nullptr, nullptr);
        sqlite3_exec(readDB, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
    }
    // Its log writes gathered into few system calls (LogWriteBuffer.h).
    analysisDB = StoreSql::openConnection(m_dbPath, rw, 5000, LogWriteBuffer::vfsName());
    if (analysisDB) {
        sqlite3_exec(analysisDB, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // The enrichment writer's word index merges read back the segments it
        // wrote a moment ago: a cache that holds them spares those reads. Its
        // log is copied into the database by a checkpointer thread after its
        // commits (queueEnrichment); it copies the log itself only when that
        // falls far behind.
        sqlite3_exec(analysisDB, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
        sqlite3_exec(analysisDB, "PRAGMA wal_autocheckpoint=16384;", nullptr, nullptr, nullptr);
        // When the writer starts the log again (kSaveLogRestartPages), a log
        // file grown longer than this by some earlier write is cut back to it.
        sqlite3_exec(analysisDB, "PRAGMA journal_size_limit=33554432;", nullptr, nullptr, nullptr);
    }
    bgDB = StoreSql::openConnection(m_dbPath, ro, 5000);
    ftsDB = StoreSql::openConnection(m_dbPath, rw, 10000);

    scanWriteQueue.conn = db;
    wq.conn = analysisDB;
    if (analysisDB)
        wqStatements = std::make_unique<StatementCache>(analysisDB);
    bgq.conn = bgDB;
    ftsQueue.conn = ftsDB;
}

void SQLiteStore::execSchema(const char* sql, bool ignoreFailure)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK && !ignoreFailure)
        recordSQLiteError(db, QString::fromUtf8(sql));
}

// ---- lifecycle ---------------------------------------------------------------

void SQLiteStore::enterScan()
{
    std::unique_lock<std::mutex> lock(lifecycleMutex);
    lifecycle.wait(lock, [this] { return !scanInProgress && !maintenanceInProgress; });
    scanInProgress = true;
}

void SQLiteStore::leaveScan()
{
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex);
        scanInProgress = false;
    }
    lifecycle.notify_all();
}

void SQLiteStore::enterMaintenance()
{
    std::unique_lock<std::mutex> lock(lifecycleMutex);
    lifecycle.wait(lock, [this] { return !scanInProgress && !maintenanceInProgress; });
    maintenanceInProgress = true;
}

void SQLiteStore::leaveMaintenance()
{
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex);
        maintenanceInProgress = false;
    }
    lifecycle.notify_all();
}

// ---- error recording -----------------------------------------------------------

bool SQLiteStore::checkIntact()
{
    if (damaged())
        return false;
    // A connection of its own, so no other work waits on it; a file it cannot
    // open is no sign of damage (a moment's lock, a folder gone).
    sqlite3* conn = StoreSql::openConnection(m_dbPath, SQLITE_OPEN_READONLY, 5000);
    if (!conn)
        return true;
    sqlite3_stmt* stmt = nullptr;
    bool sound = true;
    QString found;
    int rc = sqlite3_prepare_v2(conn, "PRAGMA quick_check(1);", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            found = StoreSql::columnText(stmt, 0);
            sound = found == QLatin1String("ok");
        }
    }
    const int primary = (rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK) ? SQLITE_OK : (rc & 0xff);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        sound = false;
        found = QString::fromUtf8(sqlite3_errmsg(conn));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(conn);
    if (!sound) {
        m_damaged.store(true, std::memory_order_release);
        Log::write(QStringLiteral("Korvane: the index is damaged: %1").arg(found));
    }
    return sound;
}

void SQLiteStore::recordSQLiteError(sqlite3* conn, const QString& operation)
{
    QString message;
    if (conn) {
        if (const char* m = sqlite3_errmsg(conn))
            message = QString::fromUtf8(m);
    }
    if (message.isEmpty())
        message = QStringLiteral("unknown SQLite error");
    Log::write(QStringLiteral("Korvane SQLite error during %1: %2").arg(operation, message));
}

bool SQLiteStore::execLogged(sqlite3* conn, const char* sql)
{
    if (StoreSql::exec(conn, sql))
        return true;
    recordSQLiteError(conn, QString::fromUtf8(sql));
    return false;
}

// ---- runners ---------------------------------------------------------------------

sqlite3_stmt* SQLiteStore::prepareBound(sqlite3* conn, const QString& sql, const QStringList& args)
{
    if (!conn)
        return nullptr;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        if (stmt)
            sqlite3_finalize(stmt);
        return nullptr;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QByteArray a = args.at(i).toUtf8();
        sqlite3_bind_text(stmt, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    }
    return stmt;
}

ScannedFile SQLiteStore::buildFile(sqlite3_stmt* stmt)
{
    ScannedFile f;
    f.id = sqlite3_column_int64(stmt, 0);
    f.path = StoreSql::columnText(stmt, 1);
    f.name = StoreSql::columnText(stmt, 2);
    f.ext = StoreSql::columnText(stmt, 3);
    if (sqlite3_column_type(stmt, 4) != SQLITE_NULL)
        f.group = StoreSql::columnText(stmt, 4);
    f.size = sqlite3_column_int64(stmt, 5);
    f.modified = double(sqlite3_column_int64(stmt, 6));
    f.isPackage = sqlite3_column_int64(stmt, 7) != 0;
    f.isDir = sqlite3_column_int64(stmt, 8) != 0;
    // The tenth place is the access time only when the statement selects it there;
    // the joined selection may carry a score in that place instead.
    if (sqlite3_column_count(stmt) > 9) {
        const char* name = sqlite3_column_name(stmt, 9);
        if (name && qstrcmp(name, "accessed") == 0)
            f.accessed = double(sqlite3_column_int64(stmt, 9));
    }
    return f;
}

std::vector<ScannedFile> SQLiteStore::rowsOnBound(sqlite3* conn, const QString& sql, const QStringList& args,
                                                  int limit)
{
    std::vector<ScannedFile> out;
    sqlite3_stmt* stmt = prepareBound(conn, sql, args);
    if (!stmt)
        return out;
    while (int(out.size()) < limit && sqlite3_step(stmt) == SQLITE_ROW)
        out.push_back(buildFile(stmt));
    sqlite3_finalize(stmt);
    return out;
}

std::vector<ScannedFile> SQLiteStore::rows(const QString& sql, const QStringList& args, int limit)
{
    return onForeground([&](sqlite3* conn) { return rowsOnBound(conn, sql, args, limit); });
}

qint64 SQLiteStore::scalarOnBound(sqlite3* conn, const QString& sql, const QStringList& args)
{
    sqlite3_stmt* stmt = prepareBound(conn, sql, args);
    if (!stmt)
        return 0;
    qint64 v = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
}

qint64 SQLiteStore::scalarOn(sqlite3* conn, const QString& sql) { return scalarOnBound(conn, sql, {}); }

qint64 SQLiteStore::scalar(const QString& sql, const QStringList& args)
{
    return onForeground([&](sqlite3* conn) { return scalarOnBound(conn, sql, args); });
}

std::vector<std::pair<QString, qint64>> SQLiteStore::kvRows(const QString& sql, const QStringList& args)
{
    return onForeground([&](sqlite3* conn) {
        std::vector<std::pair<QString, qint64>> out;
        sqlite3_stmt* stmt = prepareBound(conn, sql, args);
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(StoreSql::columnText(stmt, 0), sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        return out;
    });
}

QSet<qint64> SQLiteStore::ids(const QString& sql)
{
    return onForeground([&](sqlite3* conn) {
        QSet<qint64> out;
        sqlite3_stmt* stmt = prepareBound(conn, sql, {});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.insert(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    });
}

sqlite3_stmt* SQLiteStore::prepare(const QString& sql)
{
    sqlite3_stmt* stmt = prepareBound(db, sql, {});
    if (!stmt)
        recordSQLiteError(db, QStringLiteral("prepare: ") + sql);
    return stmt;
}
