// Full-text name index: the trigram table file_fts, the triggers that keep it
// in step with `file`, the one-time build and its marker, and the merge
// setting a first scan holds back.
#include "Model/Store/NameIndexSchema.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QFile>

#include <sqlite3.h>

namespace {

constexpr const char* kDropUpdateTrigger = "DROP TRIGGER IF EXISTS file_fts_au;";
constexpr const char* kUpdateTrigger =
    "CREATE TRIGGER IF NOT EXISTS file_fts_au AFTER UPDATE OF name ON file BEGIN INSERT INTO "
    "file_fts(file_fts,rowid,name) VALUES('delete',old.rowid,old.name); INSERT INTO file_fts(rowid,name) "
    "VALUES(new.rowid,new.name); END;";
constexpr const char* kTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS file_fts_ai AFTER INSERT ON file BEGIN INSERT INTO file_fts(rowid,name) "
    "VALUES(new.rowid,new.name); END;",
    "CREATE TRIGGER IF NOT EXISTS file_fts_ad AFTER DELETE ON file BEGIN INSERT INTO "
    "file_fts(file_fts,rowid,name) VALUES('delete',old.rowid,old.name); END;",
    kDropUpdateTrigger,
    kUpdateTrigger,
};
constexpr const char* kRebuild = "INSERT INTO file_fts(file_fts) VALUES('rebuild');";
constexpr const char* kMarker = "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1');";

// Whether the update trigger in place is one of an earlier version (it fired
// on any change of a row, not only of its name).
bool updateTriggerIsOld(sqlite3* conn)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, "SELECT sql FROM sqlite_master WHERE type='trigger' AND name='file_fts_au'", -1,
                           &stmt, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return true; // unknown: replace it, as before
    }
    bool old = false;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        old = !StoreSql::columnText(stmt, 0).contains(QLatin1String("AFTER UPDATE OF name ON file"));
    sqlite3_finalize(stmt);
    return old;
}

// Runs `body` in one immediate transaction; on any failure nothing of it stays.
template <class F>
bool inTransaction(sqlite3* conn, F&& body)
{
    if (!SQLiteStore::execLogged(conn, "BEGIN IMMEDIATE TRANSACTION;"))
        return false;
    if (body() && SQLiteStore::execLogged(conn, "COMMIT;"))
        return true;
    StoreSql::exec(conn, "ROLLBACK;");
    return false;
}

// Name-index merging held back by a first scan. FTS5 writes every batch's
// names as a new segment and by default keeps merging segments four at a time
// as they arrive (automerge), which rewrites a growing index level after level
// again and again: about a third of a first scan's time at 1,000,000 rows.
// With automerge off only FTS5's crisis merge runs (a level that reaches 16
// segments is merged into one), which writes each name about once more and
// keeps the index as compact as automerge leaves it (at 1,000,000 rows about
// 20 segments instead of 13). A full merge at the finish ('optimize') costs
// more than it saves there, so the scan ends with the setting put back.
// FTS5's own value when its configuration holds none:
constexpr int kDefaultAutomerge = 4;
constexpr const char* kAutomergeSetting = "SELECT v FROM file_fts_config WHERE k='automerge'";
// The setting a first scan replaced. An earlier record (a scan that never
// finished) keeps the one from before that scan.
constexpr const char* kKeepAutomerge = "INSERT OR IGNORE INTO meta(key,value) VALUES('fts_automerge_held',?1)";
constexpr const char* kHeldAutomerge = "SELECT value FROM meta WHERE key='fts_automerge_held'";
constexpr const char* kForgetAutomerge = "DELETE FROM meta WHERE key='fts_automerge_held'";

// Sets the name index's automerge (FTS5 keeps it in file_fts_config).
bool setAutomerge(sqlite3* c, qint64 value)
{
    const QByteArray sql =
        "INSERT INTO file_fts(file_fts,rank) VALUES('automerge'," + QByteArray::number(value) + ");";
    return SQLiteStore::execLogged(c, sql.constData());
}

} // namespace

bool SQLiteStore::ftsBuilt()
{
    if (nameIndexAfterRows.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::recursive_mutex> lock(rlock);
    // The marker is read on the reader alone; no fall-back to db here.
    sqlite3_stmt* stmt = prepareBound(readDB, QStringLiteral("SELECT value FROM meta WHERE key='fts_built'"), {});
    if (!stmt)
        return false;
    bool built = false;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        built = StoreSql::columnText(stmt, 0) == QLatin1String("1");
    sqlite3_finalize(stmt);
    return built;
}

bool SQLiteStore::installFTSTriggersLocked(sqlite3* conn)
{
    bool ok = true;
    for (const char* sql : kTriggers) {
        // The update trigger is replaced only when an older definition is in
        // place: a schema change at every start would make statements of the
        // other connections prepare again.
        if (qstrcmp(sql, kDropUpdateTrigger) == 0 && !updateTriggerIsOld(conn))
            continue;
        ok = SQLiteStore::execLogged(conn, sql) && ok;
    }
    return ok;
}

bool SQLiteStore::installFTSTriggers()
{
    enterMaintenance();
    // One transaction, so a failed re-creation never leaves the update trigger dropped.
    // The merge setting a first scan left held (the process ended mid-scan) is
    // put back here, at every start.
    // A name index made when it kept column sizes is brought to the current
    // definition first (NameIndexSchema.h): here, off the window's thread,
    // rather than while the store opens, as the copy of its segments takes
    // about 2 s for a million files. When that fails the index keeps working
    // as it is, and the next start tries again.
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) {
        NameIndexSchema::convert(c);
        return inTransaction(c, [&] {
            const bool installed = installFTSTriggersLocked(c);
            releaseNameIndexMerges(c);
            return installed;
        });
    });
    leaveMaintenance();
    return ok;
}

bool SQLiteStore::buildFTS()
{
    // A process that ended during a first scan left its build's scratch
    // file; the index is built here from the table instead.
    if (!nameIndexAfterRows.load(std::memory_order_acquire))
        QFile::remove(NameIndexBuilder::scratchPathFor(m_dbPath));
    enterMaintenance();
    // Rebuild, triggers and marker commit together: the marker never claims a
    // build that failed, and no change of `file` can fall between the rebuild
    // and the triggers.
    // An index of the earlier definition is converted first, as in installFTSTriggers.
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) {
        NameIndexSchema::convert(c);
        return rebuildNameIndexLocked(c);
    });
    leaveMaintenance();
    return ok;
}

bool SQLiteStore::rebuildNameIndexLocked(sqlite3* conn)
{
    return inTransaction(conn, [&] {
        // The merge setting a first scan left held goes back before the rebuild.
        releaseNameIndexMerges(conn);
        return SQLiteStore::execLogged(conn, kRebuild) && installFTSTriggersLocked(conn) && SQLiteStore::execLogged(conn, kMarker);
    });
}

void SQLiteStore::deferNameIndex(sqlite3* conn)
{
    // Inside the scan's first transaction, so the marker goes with its first rows.
    if (!ftsUpkeep || sqlite3_get_autocommit(conn))
        return;
    if (!SQLiteStore::execLogged(conn, "DELETE FROM meta WHERE key='fts_built';"))
        return; // the batches keep the index instead
    // The triggers stay off on this connection; nothing of the name index is
    // written until the rebuild.
    ftsUpkeep = false;
    renamedRows.clear();
    nameIndexAfterRows.store(true, std::memory_order_release);
    nameIndexBuilder = std::make_unique<NameIndexBuilder>(m_dbPath, NameIndexBuilder::structureRecord(conn));
}

void SQLiteStore::rebuildDeferredNameIndex(sqlite3* conn)
{
    if (!nameIndexAfterRows.load(std::memory_order_acquire))
        return;
    // Rebuilt from the table, so rows other connections wrote meanwhile
    // (through their triggers) are indexed once like every other. A failed
    // rebuild leaves the marker away: the next statistics refresh or start
    // builds the index, and name search keeps the plain path until then. The
    // failed statement is logged by itself.
    // The index built beside the scan goes in with the triggers and the
    // marker, as the rebuild's would; when it cannot, the rebuild runs.
    const bool installed = nameIndexBuilder && nameIndexBuilder->install([&](sqlite3* c) {
        releaseNameIndexMerges(c);
        return installFTSTriggersLocked(c) && SQLiteStore::execLogged(c, kMarker);
    });
    nameIndexBuilder.reset();
    if (!installed)
        rebuildNameIndexLocked(conn);
    nameIndexAfterRows.store(false, std::memory_order_release);
}

bool SQLiteStore::markFTSBuilt()
{
    enterMaintenance();
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) { return SQLiteStore::execLogged(c, kMarker); });
    leaveMaintenance();
    return ok;
}

void SQLiteStore::holdNameIndexMerges(sqlite3* conn)
{
    // Only an index this scan keeps up to date, inside the scan's transaction:
    // the setting and its record commit with the batch.
    if (!ftsUpkeep || sqlite3_get_autocommit(conn))
        return;
    sqlite3_stmt* read = prepareBound(conn, QString::fromLatin1(kAutomergeSetting), {});
    if (!read)
        return;
    const int rc = sqlite3_step(read);
    const bool stored = rc == SQLITE_ROW && sqlite3_column_type(read, 0) != SQLITE_NULL;
    const qint64 previous = stored ? sqlite3_column_int64(read, 0) : kDefaultAutomerge;
    sqlite3_finalize(read);
    if (!(rc == SQLITE_ROW || rc == SQLITE_DONE))
        return;
    // Without a record of what it was, the setting stays as it is.
    sqlite3_stmt* keep = prepareBound(conn, QString::fromLatin1(kKeepAutomerge), {QString::number(previous)});
    const bool kept = keep && sqlite3_step(keep) == SQLITE_DONE;
    if (keep)
        sqlite3_finalize(keep);
    if (kept)
        setAutomerge(conn, 0);
    else
        recordSQLiteError(conn, QString::fromLatin1(kKeepAutomerge));
}

void SQLiteStore::releaseNameIndexMerges(sqlite3* conn)
{
    // Runs inside the caller's transaction; without a record it does nothing.
    sqlite3_stmt* read = prepareBound(conn, QString::fromLatin1(kHeldAutomerge), {});
    if (!read)
        return;
    const bool held = sqlite3_step(read) == SQLITE_ROW;
    bool valid = false;
    const qint64 previous = held ? StoreSql::columnText(read, 0).toLongLong(&valid) : 0;
    sqlite3_finalize(read);
    if (held && setAutomerge(conn, valid ? previous : kDefaultAutomerge))
        SQLiteStore::execLogged(conn, kForgetAutomerge);
}
