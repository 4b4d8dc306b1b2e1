// Full-text name index: the trigram table file_fts, the triggers that keep it
// in step with `file`, the one-time build and its marker.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <sqlite3.h>

namespace {

constexpr const char* kTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS file_fts_ai AFTER INSERT ON file BEGIN INSERT INTO file_fts(rowid,name) "
    "VALUES(new.rowid,new.name); END;",
    "CREATE TRIGGER IF NOT EXISTS file_fts_ad AFTER DELETE ON file BEGIN INSERT INTO "
    "file_fts(file_fts,rowid,name) VALUES('delete',old.rowid,old.name); END;",
    "DROP TRIGGER IF EXISTS file_fts_au;",
    "CREATE TRIGGER IF NOT EXISTS file_fts_au AFTER UPDATE OF name ON file BEGIN INSERT INTO "
    "file_fts(file_fts,rowid,name) VALUES('delete',old.rowid,old.name); INSERT INTO file_fts(rowid,name) "
    "VALUES(new.rowid,new.name); END;",
};
constexpr const char* kRebuild = "INSERT INTO file_fts(file_fts) VALUES('rebuild');";
constexpr const char* kMarker = "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1');";

// Runs one maintenance statement; logs it by its own text when it fails.
bool run(sqlite3* conn, const char* sql)
{
    if (StoreSql::exec(conn, sql))
        return true;
    SQLiteStore::recordSQLiteError(conn, QString::fromUtf8(sql));
    return false;
}

// Runs `body` in one immediate transaction; on any failure nothing of it stays.
template <class F>
bool inTransaction(sqlite3* conn, F&& body)
{
    if (!run(conn, "BEGIN IMMEDIATE TRANSACTION;"))
        return false;
    if (body() && run(conn, "COMMIT;"))
        return true;
    StoreSql::exec(conn, "ROLLBACK;");
    return false;
}

} // namespace

bool SQLiteStore::ftsBuilt()
{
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
    for (const char* sql : kTriggers)
        ok = run(conn, sql) && ok;
    return ok;
}

bool SQLiteStore::installFTSTriggers()
{
    enterMaintenance();
    // One transaction, so a failed re-creation never leaves the update trigger dropped.
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) {
        return inTransaction(c, [&] { return installFTSTriggersLocked(c); });
    });
    leaveMaintenance();
    return ok;
}

bool SQLiteStore::buildFTS()
{
    enterMaintenance();
    // Rebuild, triggers and marker commit together: the marker never claims a
    // build that failed, and no change of `file` can fall between the rebuild
    // and the triggers.
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) {
        return inTransaction(c, [&] {
            return run(c, kRebuild) && installFTSTriggersLocked(c) && run(c, kMarker);
        });
    });
    leaveMaintenance();
    return ok;
}

bool SQLiteStore::markFTSBuilt()
{
    enterMaintenance();
    const bool ok = onQueue(ftsQueue, [&](sqlite3* c) { return run(c, kMarker); });
    leaveMaintenance();
    return ok;
}
