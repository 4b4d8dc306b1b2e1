// The job queue's reads of files still to enrich. Unlike the plain backlog
// reads they tell a failed query from an empty answer.
#include "Model/Store/SQLiteStore.h"

#include <sqlite3.h>

namespace {

// Runs `sql` with `args` on `conn`, handing each row to `row`; false (logged
// as `operation`) when preparing or stepping failed.
template <class F>
bool eachRow(sqlite3* conn, const QString& sql, const QStringList& args, const QString& operation, F&& row)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Text that holds no statement prepares with SQLITE_OK and a null stmt, so that case is tested
    // separately and also counts as a failure.
    if (!conn || sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        if (stmt)
            sqlite3_finalize(stmt);
        // A null connection has no error to read, so it returns false without a log entry.
        if (conn)
            SQLiteStore::recordSQLiteError(conn, operation);
        return false;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QByteArray a = args.at(i).toUtf8();
        // Parameters count from 1, so args[0] goes to ?1. SQLITE_TRANSIENT makes SQLite copy the
        // bytes, since `a` is gone before the first step.
        sqlite3_bind_text(stmt, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    const bool ok = rc == SQLITE_DONE;
    // Recorded before the finalize, while the connection still holds the error of the failed step.
    if (!ok)
        SQLiteStore::recordSQLiteError(conn, operation);
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

std::optional<std::vector<ScannedFile>> SQLiteStore::enrichBatchChecked(
    std::optional<qint64> afterMod, std::optional<qint64> afterRow, const QStringList& terms,
    const std::optional<QString>& group, const std::optional<QString>& scope, const QStringList& exts, int limit)
{
    const Clause where = enrichWhere(afterMod, afterRow, terms, group, scope, exts);
    // The rowid settles equal modification times, so the order is total and a batch can continue
    // after a (modified, rowid) pair. The three-argument arg() fills all places in one pass,
    // leaving a percent sign inside the clause alone.
    const QString sql = QStringLiteral("SELECT %1 FROM file LEFT JOIN analysis a ON a.path=file.path%2 ORDER BY "
                                       "file.modified DESC, file.rowid DESC LIMIT %3")
                            .arg(QLatin1String(selectCols), where.first, QString::number(limit));
    std::vector<ScannedFile> out;
    const bool ok = onQueue(bgq, [&](sqlite3* c) {
        return eachRow(c, sql, where.second, QStringLiteral("enrichBatch"),
                       [&](sqlite3_stmt* s) { out.push_back(buildFile(s)); });
    });
    // A step can fail after some rows arrived; that partial batch is dropped, not returned as a
    // short one.
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<qint64> SQLiteStore::enrichRemainingChecked(const QStringList& terms,
                                                          const std::optional<QString>& group,
                                                          const std::optional<QString>& scope,
                                                          const QStringList& exts)
{
    // No position is passed, so the count does not depend on how far the batches have come.
    const Clause where = enrichWhere(std::nullopt, std::nullopt, terms, group, scope, exts);
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM file LEFT JOIN analysis a ON a.path=file.path") + where.first;
    qint64 n = 0;
    const bool ok = onQueue(bgq, [&](sqlite3* c) {
        return eachRow(c, sql, where.second, QStringLiteral("enrichRemaining"),
                       [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
    });
    // COUNT(*) yields one row even when nothing matches, so 0 is a real answer and nullopt means
    // failure.
    if (!ok)
        return std::nullopt;
    return n;
}
