// Small SQL-building and value helpers shared by the store's query files.
// Everything that comes from outside reaches SQL as a bound parameter: these
// helpers append the value to the argument list and return the placeholder text.
#pragma once

#include "Model/Store/SQLiteDamage.h"
#include "Platform/FolderScope.h"
#include "Platform/SqliteColumn.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <vector>

namespace StoreSql {

// " AND <folder scope of column>" for `folder`, its value appended to `args`.
// The placeholder is numbered by its place in `args`, so it may follow plain `?`s.
inline QString andScope(const QString& column, const QString& folder, QStringList& args)
{
    args << FolderScope::bindValue(folder);
    return QStringLiteral(" AND ") + FolderScope::clause(column, int(args.size()));
}

// " AND file.grp = ?" for a group, then the scope of file.path, as the file
// searches add them.
inline QString andGroupAndScope(const std::optional<QString>& group, const std::optional<QString>& scope,
                                QStringList& args)
{
    QString sql;
    if (group) {
        sql += QStringLiteral(" AND file.grp = ?");
        args << *group;
    }
    if (scope)
        sql += andScope(QStringLiteral("file.path"), *scope, args);
    return sql;
}

// "?,?,?" for `values`, each appended to `args` (lower-cased when asked).
inline QString placeholders(const QStringList& values, QStringList& args, bool lowerCase = false)
{
    QStringList marks;
    marks.reserve(values.size());
    for (const QString& v : values) {
        args << (lowerCase ? v.toLower() : v);
        marks << QStringLiteral("?");
    }
    return marks.join(QLatin1Char(','));
}

// Row ids written into a statement: numbers only, never outside text.
inline QString idList(const std::vector<qint64>& ids)
{
    QStringList parts;
    parts.reserve(int(ids.size()));
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

inline QString columnText(sqlite3_stmt* stmt, int i) { return SqliteColumn::text(stmt, i); }

inline void bindText(sqlite3_stmt* stmt, int i, const QString& text)
{
    const QByteArray u = text.toUtf8();
    sqlite3_bind_text(stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Steps a (kept) statement to its end, then resets it and lets go of what it
// bound; true when it ran to SQLITE_DONE.
inline bool stepToEnd(sqlite3_stmt* stmt)
{
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
}

// Vectors are stored as consecutive 32-bit floats in native (little-endian) order.
inline QByteArray vectorBytes(const std::vector<float>& vec)
{
    return QByteArray(reinterpret_cast<const char*>(vec.data()), qsizetype(vec.size() * sizeof(float)));
}

// Reads a vector column; a trailing 1 to 3 bytes are ignored.
inline std::vector<float> columnVector(sqlite3_stmt* stmt, int i)
{
    const int bytes = sqlite3_column_bytes(stmt, i);
    const void* blob = sqlite3_column_blob(stmt, i);
    std::vector<float> out(size_t(bytes) / sizeof(float));
    if (blob && !out.empty())
        std::memcpy(out.data(), blob, out.size() * sizeof(float));
    return out;
}

// Runs one statement with no arguments; true on success.
// Opens one connection to the database file at `path` with the given open
// flags and busy time-out; on failure the handle is released and nullptr returned.
// `vfs` names the SQLite file system to open it with (the default when null).
inline sqlite3* openConnection(const QString& path, int flags, int busyMs, const char* vfs = nullptr)
{
    // SQLite counts the memory it holds under one process-wide mutex at every
    // allocation, which the enrichment writer and the readers beside it then
    // queue on; nothing here reads those counts. It can be turned off only
    // before SQLite starts (later the call fails and changes nothing). Its
    // error log, taken at the same moment, tells of damage met in a file.
    static const bool uncounted = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        SQLiteDamage::install();
        return true;
    }();
    Q_UNUSED(uncounted);
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &conn, flags, vfs) != SQLITE_OK) {
        if (conn)
            sqlite3_close_v2(conn);
        return nullptr;
    }
    sqlite3_busy_timeout(conn, busyMs);
    return conn;
}

inline bool exec(sqlite3* conn, const char* sql)
{
    return conn && sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Copies what the log holds into the database file as far as readers allow,
// without waiting for a lock: a checkpointer's step beside a writer. A
// connection that has read nothing yet has not opened the log and copies
// nothing, so it reads once first. `logPages`, when given, gets the log's
// length in pages (-1 when unknown). SQLite's result code.
inline int checkpointBeside(sqlite3* copier, int* logPages = nullptr)
{
    int pages = -1;
    int rc = sqlite3_wal_checkpoint_v2(copier, "main", SQLITE_CHECKPOINT_PASSIVE, &pages, nullptr);
    if (rc == SQLITE_OK && pages < 0) {
        exec(copier, "SELECT COUNT(*) FROM sqlite_master;");
        rc = sqlite3_wal_checkpoint_v2(copier, "main", SQLITE_CHECKPOINT_PASSIVE, &pages, nullptr);
    }
    if (logPages)
        *logPages = pages;
    return rc;
}

// Ends a read transaction; one that does not end is rolled back, so the
// connection never keeps an old snapshot.
inline void endRead(sqlite3* conn)
{
    if (!exec(conn, "COMMIT") || !sqlite3_get_autocommit(conn))
        exec(conn, "ROLLBACK");
}

// Prepares `sql` once and steps it for each path bound to ?1; true when every step completed.
inline bool stepForEachPath(sqlite3* conn, const QString& sql, const QStringList& paths)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = true;
    for (const QString& p : paths) {
        sqlite3_reset(stmt);
        bindText(stmt, 1, p);
        ok = sqlite3_step(stmt) == SQLITE_DONE && ok;
    }
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace StoreSql
