#include "Model/Store/NameIndexSchema.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QByteArrayList>

#include <sqlite3.h>

namespace {

constexpr const char* kDefinition = "SELECT sql FROM sqlite_master WHERE type='table' AND name='file_fts'";
// The triggers on `file` that write the index: they name it, so they go while
// it is swapped (a rename checks every trigger's tables) and come back as they were.
constexpr const char* kTriggers =
    "SELECT name, sql FROM sqlite_master WHERE type='trigger' AND tbl_name='file' AND sql LIKE '%file_fts%' "
    "ORDER BY name";
constexpr const char* kSwap[] = {
    "ALTER TABLE file_fts RENAME TO file_fts_sized;",
    NameIndexSchema::kCreate,
    "DELETE FROM file_fts_data;",
    "INSERT INTO file_fts_data SELECT * FROM file_fts_sized_data;",
    "INSERT INTO file_fts_idx SELECT * FROM file_fts_sized_idx;",
    "INSERT OR REPLACE INTO file_fts_config SELECT * FROM file_fts_sized_config;",
    "DROP TABLE file_fts_sized;",
};

// The definition of the name index on `conn`; empty when there is none.
QString definition(sqlite3* conn)
{
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    if (sqlite3_prepare_v2(conn, kDefinition, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        sql = StoreSql::columnText(stmt, 0);
    sqlite3_finalize(stmt);
    return sql;
}

} // namespace

bool NameIndexSchema::isCurrent(sqlite3* conn)
{
    return definition(conn).contains(QLatin1String("columnsize=0"));
}

bool NameIndexSchema::convert(sqlite3* conn)
{
    // Only FTS5's own index of the names; anything else by that name is left alone.
    const auto due = [conn] {
        const QString sql = definition(conn);
        return sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE")) && sql.contains(QLatin1String("fts5("))
            && !sql.contains(QLatin1String("columnsize=0"));
    };
    // Looked at once without the write lock (every start), and again under it.
    if (!due())
        return true;
    if (!SQLiteStore::execLogged(conn, "BEGIN IMMEDIATE TRANSACTION;"))
        return false;
    if (!due())
        return SQLiteStore::execLogged(conn, "COMMIT;");
    QByteArrayList names;
    QByteArrayList triggers;
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(conn, kTriggers, -1, &stmt, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        triggers << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(stmt);
    if (!ok)
        SQLiteStore::recordSQLiteError(conn, QString::fromLatin1(kTriggers));
    for (const QByteArray& name : names)
        ok = ok && SQLiteStore::execLogged(conn, ("DROP TRIGGER \"" + QByteArray(name).replace('"', "\"\"") + "\";").constData());
    for (const char* step : kSwap)
        ok = ok && SQLiteStore::execLogged(conn, step);
    for (const QByteArray& trigger : triggers)
        ok = ok && SQLiteStore::execLogged(conn, trigger.constData());
    if (ok && SQLiteStore::execLogged(conn, "COMMIT;"))
        return true;
    StoreSql::exec(conn, "ROLLBACK;");
    return false;
}
