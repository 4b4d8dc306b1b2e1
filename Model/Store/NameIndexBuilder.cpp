#include "Model/Store/NameIndexBuilder.h"

#include "Model/Store/NameIndexSchema.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QFile>

#include <pthread.h>
#include <sqlite3.h>

namespace {

// The index's own definition (NameIndexSchema.h), so the copied tables are
// what an index built in place holds. install copies only into an index of
// that definition.
constexpr const char* kScratchTable = NameIndexSchema::kCreate;
// The scratch index merges no segments as they arrive (FTS5's automerge, 4 by
// default): only its crisis merge runs, when a level reaches 16 segments, as
// in the index itself while a first scan holds its merging. Merging four at a
// time rewrote the growing index again and again on this thread, which falls
// behind the scan. The setting lives in the scratch file's configuration,
// which is not copied: the index keeps its own.
constexpr const char* kNoMerging = "INSERT INTO file_fts(file_fts, rank) VALUES('automerge', 0);";
constexpr const char* kNewRows = "SELECT rowid, name FROM file WHERE rowid > ?1 ORDER BY rowid";
constexpr const char* kAddName = "INSERT INTO file_fts(rowid, name) VALUES(?1, ?2)";
constexpr const char* kStructure = "SELECT block FROM file_fts_data WHERE id = 10";
// Its shadow tables that hold the index; the configuration stays the index's own.
constexpr const char* kCopy[] = {
    "DELETE FROM main.file_fts_data;",
    "INSERT INTO main.file_fts_data SELECT * FROM names.file_fts_data;",
    "DELETE FROM main.file_fts_idx;",
    "INSERT INTO main.file_fts_idx SELECT * FROM names.file_fts_idx;",
};
constexpr int kBusyMs = 5000;

sqlite3* openConnection(const QString& path, int flags)
{
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &conn, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        return nullptr;
    }
    sqlite3_busy_timeout(conn, kBusyMs);
    return conn;
}

} // namespace

NameIndexBuilder::NameIndexBuilder(const QString& dbPath, std::optional<QByteArray> structure)
    : m_dbPath(dbPath)
    , m_scratchPath(scratchPathFor(dbPath))
    , m_structure(std::move(structure))
    , m_thread([this] { loop(); })
{
}

NameIndexBuilder::~NameIndexBuilder()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_quit = true;
        m_abandoned = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    QFile::remove(m_scratchPath);
}

void NameIndexBuilder::kick()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_wanted = true;
    }
    m_wake.notify_one();
}

std::optional<QByteArray> NameIndexBuilder::structureRecord(sqlite3* conn)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, kStructure, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<QByteArray> block;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        block = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return block;
}

bool NameIndexBuilder::open()
{
    QFile::remove(m_scratchPath); // left by a process that ended mid-scan
    m_reader = openConnection(m_dbPath, SQLITE_OPEN_READONLY);
    m_scratch = openConnection(m_scratchPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!m_reader || !m_scratch)
        return false;
    // A small cache for the reader: it reads each row once, in order.
    StoreSql::exec(m_reader, "PRAGMA cache_size=-2048;");
    // The scratch file is thrown away after the copy or on any failure.
    return SQLiteStore::execLogged(m_scratch, "PRAGMA journal_mode=OFF;") && SQLiteStore::execLogged(m_scratch, "PRAGMA synchronous=OFF;")
        && SQLiteStore::execLogged(m_scratch, kScratchTable) && SQLiteStore::execLogged(m_scratch, kNoMerging) && SQLiteStore::execLogged(m_scratch, "BEGIN;");
}

bool NameIndexBuilder::indexNewRows()
{
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* add = nullptr;
    bool ok = sqlite3_prepare_v2(m_reader, kNewRows, -1, &rows, nullptr) == SQLITE_OK
           && sqlite3_prepare_v2(m_scratch, kAddName, -1, &add, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_int64(rows, 1, m_lastRowid);
        int rc = SQLITE_OK;
        while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(rows, 0);
            sqlite3_reset(add);
            sqlite3_bind_int64(add, 1, rowid);
            sqlite3_bind_value(add, 2, sqlite3_column_value(rows, 1));
            ok = sqlite3_step(add) == SQLITE_DONE;
            if (ok)
                m_lastRowid = rowid;
        }
        ok = ok && rc == SQLITE_DONE;
    }
    if (!ok)
        SQLiteStore::recordSQLiteError(m_scratch, QString::fromLatin1(kAddName));
    sqlite3_finalize(rows);
    sqlite3_finalize(add);
    return ok;
}

void NameIndexBuilder::close()
{
    if (m_scratch && !m_failed && !SQLiteStore::execLogged(m_scratch, "COMMIT;"))
        m_failed = true;
    sqlite3_close(m_reader);
    sqlite3_close(m_scratch);
    m_reader = nullptr;
    m_scratch = nullptr;
}

void NameIndexBuilder::loop()
{
    pthread_setname_np(pthread_self(), "korvane.names");
    m_failed = !open();
    std::unique_lock<std::mutex> l(m_lock);
    for (;;) {
        m_wake.wait(l, [this] { return m_wanted || m_quit; });
        const bool last = m_quit;
        const bool abandoned = m_abandoned;
        m_wanted = false;
        l.unlock();
        if (abandoned) {
            m_failed = true;
            l.lock();
            break;
        }
        // After a failure nothing more is read: the caller rebuilds from the table.
        if (!m_failed && !indexNewRows())
            m_failed = true;
        l.lock();
        if (last)
            break;
    }
    l.unlock();
    close();
}

bool NameIndexBuilder::installWith(const std::function<bool(sqlite3*)>& finishTransaction)
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_quit = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    if (m_failed)
        return false;
    sqlite3* conn = openConnection(m_dbPath, SQLITE_OPEN_READWRITE);
    if (!conn)
        return false;
    // As the store's own connections: the log is synced at checkpoints, not
    // at every commit. And its commit does not copy the log into the file
    // itself: the caller's checkpointer does, beside the caller's next work.
    StoreSql::exec(conn, "PRAGMA synchronous=NORMAL;");
    StoreSql::exec(conn, "PRAGMA wal_autocheckpoint=0;");
    const QByteArray attach = "ATTACH DATABASE " + QByteArray("'")
                              + m_scratchPath.toUtf8().replace('\'', "''") + "' AS names;";
    bool ok = SQLiteStore::execLogged(conn, attach.constData());
    const bool attached = ok;
    ok = ok && SQLiteStore::execLogged(conn, "BEGIN IMMEDIATE TRANSACTION;");
    const bool inTransaction = ok;
    // Of the scratch index's definition (an older one that kept column sizes
    // would be left without them), unchanged since the build began, and
    // every row of the table indexed.
    ok = ok && NameIndexSchema::isCurrent(conn) && structureRecord(conn) == m_structure;
    if (ok) {
        sqlite3_stmt* last = nullptr;
        ok = sqlite3_prepare_v2(conn, "SELECT COALESCE(MAX(rowid), 0) FROM main.file", -1, &last, nullptr) == SQLITE_OK
          && sqlite3_step(last) == SQLITE_ROW && sqlite3_column_int64(last, 0) == m_lastRowid;
        sqlite3_finalize(last);
    }
    for (const char* sql : kCopy)
        ok = ok && SQLiteStore::execLogged(conn, sql);
    ok = ok && finishTransaction(conn);
    if (inTransaction) {
        if (!ok || !SQLiteStore::execLogged(conn, "COMMIT;")) {
            StoreSql::exec(conn, "ROLLBACK;");
            ok = false;
        }
    }
    if (attached)
        StoreSql::exec(conn, "DETACH DATABASE names;");
    sqlite3_close(conn);
    QFile::remove(m_scratchPath);
    return ok;
}
