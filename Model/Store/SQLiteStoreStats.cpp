// Library statistics: counts, bytes and recent bytes per source and type group,
// extension histograms, the database's own size and the Glacier totals.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QFileInfo>

#include <sqlite3.h>

using StoreSql::andScope;

SQLiteStore::IndexStats SQLiteStore::indexStats(const QStringList& rootPaths, const QStringList& selectedPaths,
                                                qint64 recentSince)
{
    IndexStats st;
    st.size = sizeBytes();
    onQueue(bgq, [&](sqlite3* c) {
        // One count or sum over the rows at or under `folder`.
        const auto scopedValue = [&](const QString& sql, const QString& folder) {
            QStringList args;
            const QString full = sql + andScope(QStringLiteral("path"), folder, args);
            return scalarOnBound(c, full, args);
        };
        st.total = scalarOn(c, QStringLiteral("SELECT COUNT(*) FROM file WHERE is_dir=0"));
        if (sqlite3_stmt* s = prepareBound(c, typeCountsSql(), {})) {
            while (sqlite3_step(s) == SQLITE_ROW)
                st.groups.insert(StoreSql::columnText(s, 0), sqlite3_column_int64(s, 1));
            sqlite3_finalize(s);
        }
        for (const QString& r : rootPaths)
            // Files only: a source's own row and its folders are not what it holds.
            st.rootCounts[r] = scopedValue(QStringLiteral("SELECT COUNT(*) FROM file WHERE is_dir=0"), r);
        for (const QString& s : selectedPaths) {
            // The source's analysed files: a re-scan keeps the analysis of a
            // file that left the disk, which is no file of the source's.
            QStringList args;
            st.rootEnriched[s] = scalarOnBound(
                c,
                QStringLiteral("SELECT COUNT(*) FROM analysis a JOIN file ON file.path = a.path WHERE file.is_dir=0")
                    + andScope(QStringLiteral("a.path"), s, args),
                args);
            st.rootBytes[s] =
                scopedValue(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_dir=0"), s);
            if (recentSince >= 1)
                st.rootRecentBytes[s] = scopedValue(
                    QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_dir=0 AND modified >= ")
                        + QString::number(recentSince),
                    s);
        }
        return 0;
    });
    return st;
}

QHash<QString, qint64> SQLiteStore::groupCountsUnder(const QString& scope, const QStringList& groups)
{
    QHash<QString, qint64> out;
    onQueue(bgq, [&](sqlite3* c) {
        for (const QString& g : groups) {
            const Clause where = whereClause(QString(), g, scope);
            out[g] = scalarOnBound(c, QStringLiteral("SELECT COUNT(*) ") + QLatin1String(fromJoin) + where.first,
                                   where.second);
        }
        return 0;
    });
    return out;
}

QHash<QString, qint64> SQLiteStore::enrichedGroupCountsUnder(const QString& scope, const QStringList& groups)
{
    QHash<QString, qint64> out;
    onQueue(bgq, [&](sqlite3* c) {
        for (const QString& g : groups) {
            QStringList args{g};
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM file JOIN analysis a ON a.path = file.path "
                                               "WHERE +file.is_dir=0 AND file.grp = ?")
                + andScope(QStringLiteral("file.path"), scope, args);
            out[g] = scalarOnBound(c, sql, args);
        }
        return 0;
    });
    return out;
}

qint64 SQLiteStore::indexedCount(const std::optional<QString>& prefix, const std::optional<QStringList>& exts)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM file WHERE is_dir=0");
    QStringList args;
    if (prefix && !prefix->isEmpty())
        sql += andScope(QStringLiteral("path"), *prefix, args);
    if (exts && !exts->isEmpty())
        sql += QStringLiteral(" AND LOWER(ext) IN (") + StoreSql::placeholders(*exts, args, true) + QLatin1Char(')');
    return onQueue(bgq, [&](sqlite3* c) { return scalarOnBound(c, sql, args); });
}

qint64 SQLiteStore::enrichedCount(const std::optional<QString>& prefix, const std::optional<QStringList>& exts)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM analysis a JOIN file ON file.path = a.path WHERE 1=1");
    QStringList args;
    if (prefix && !prefix->isEmpty())
        sql += andScope(QStringLiteral("a.path"), *prefix, args);
    if (exts && !exts->isEmpty())
        sql += QStringLiteral(" AND LOWER(file.ext) IN (") + StoreSql::placeholders(*exts, args, true)
            + QLatin1Char(')');
    return onQueue(bgq, [&](sqlite3* c) { return scalarOnBound(c, sql, args); });
}

std::pair<qint64, qint64> SQLiteStore::sizeStatsOver(qint64 minBytes, const QStringList& exts)
{
    if (exts.isEmpty())
        return {0, 0};
    QStringList args;
    const QString sql =
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(size),0) FROM file WHERE is_dir=0 AND LOWER(ext) IN (")
        + StoreSql::placeholders(exts, args, true) + QStringLiteral(") AND size >= ") + QString::number(minBytes);
    return onForeground([&](sqlite3* conn) -> std::pair<qint64, qint64> {
        sqlite3_stmt* s = prepareBound(conn, sql, args);
        if (!s)
            return {0, 0};
        std::pair<qint64, qint64> out{0, 0};
        if (sqlite3_step(s) == SQLITE_ROW)
            out = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
        sqlite3_finalize(s);
        return out;
    });
}

QString SQLiteStore::extCountsSql(const QString& group, const std::optional<QString>& scope, QStringList& args)
{
    // A group holds only plain files, so its index finds them; the folder
    // flag's (the planner's guess from sampled statistics) would read most of
    // the table. Likewise for every `is_dir=0 AND grp = ?` below.
    QString sql = QStringLiteral("SELECT LOWER(file.ext) AS e, COUNT(*) AS n FROM file WHERE +file.is_dir=0 AND "
                                 "file.grp = ?");
    args << group;
    if (scope && !scope->isEmpty())
        sql += andScope(QStringLiteral("file.path"), *scope, args);
    return sql + QStringLiteral(" AND file.ext <> '' GROUP BY e ORDER BY n DESC, e LIMIT 60");
}

std::vector<std::pair<QString, qint64>> SQLiteStore::extCounts(const QString& group,
                                                               const std::optional<QString>& scope)
{
    QStringList args;
    const QString sql = extCountsSql(group, scope, args);
    return kvRows(sql, args);
}

QString SQLiteStore::typeCountsSql()
{
    return QStringLiteral("SELECT grp,COUNT(*) FROM file WHERE grp IS NOT NULL GROUP BY grp");
}

QString SQLiteStore::typeBreakdownSql(const std::optional<QString>& scope, QStringList& args)
{
    QString sql = QStringLiteral("SELECT grp,COUNT(*),COALESCE(SUM(size),0) FROM file WHERE grp IS NOT NULL");
    if (scope)
        sql += andScope(QStringLiteral("path"), *scope, args);
    return sql + QStringLiteral(" GROUP BY grp ORDER BY 3 DESC");
}

QList<AStat> SQLiteStore::typeBreakdown() { return typeBreakdown(std::nullopt); }

QList<AStat> SQLiteStore::typeBreakdown(const std::optional<QString>& scope)
{
    QStringList args;
    const QString sql = typeBreakdownSql(scope, args);
    return onForeground([&](sqlite3* conn) {
        QList<AStat> out;
        sqlite3_stmt* s = prepareBound(conn, sql, args);
        if (!s)
            return out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            AStat a;
            a.name = StoreSql::columnText(s, 0);
            a.count = sqlite3_column_int64(s, 1);
            a.size = sqlite3_column_int64(s, 2);
            out << a;
        }
        sqlite3_finalize(s);
        return out;
    });
}

SQLiteStore::GlacierStats SQLiteStore::glacierStats()
{
    return onForeground([&](sqlite3* conn) {
        GlacierStats g;
        sqlite3_stmt* s = prepareBound(
            conn,
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(orig_size),0), COALESCE(SUM(comp_size),0) FROM glacier"),
            {});
        if (!s)
            return g;
        if (sqlite3_step(s) == SQLITE_ROW)
            g = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)};
        sqlite3_finalize(s);
        return g;
    });
}

qint64 SQLiteStore::sizeBytes() const
{
    qint64 total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QFileInfo info(m_dbPath + QLatin1String(suffix));
        if (info.exists())
            total += info.size();
    }
    return total;
}
