// The clean-up list's statement and the digests the exact-duplicate scan
// keeps between runs.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"

#include <sqlite3.h>

qint64 SQLiteStore::indexedBytes()
{
    return scalar(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_package=0"));
}

QString SQLiteStore::cleanupListSql(const CleanupListFilter& filter, QStringList& args)
{
    const QString path = QStringLiteral("path");
    QString where = QStringLiteral(" WHERE is_dir=0 AND is_package=0 AND size > 0");
    if (filter.scope) {
        where += StoreSql::andScope(path, *filter.scope, args);
    } else {
        for (const QString& area : filter.outsideAreas) {
            args << FolderScope::bindValue(area);
            where += QStringLiteral(" AND NOT ") + FolderScope::clause(path, int(args.size()));
        }
    }
    // Everything below an excluded folder goes; the folder's own row is no file of it.
    for (const QString& folder : filter.excludedFolders) {
        args << FolderScope::bindValue(folder);
        const int n = int(args.size());
        where += QStringLiteral(" AND (path = ?%1 OR NOT %2)").arg(n).arg(FolderScope::clause(path, n));
    }
    if (filter.group) {
        args << filter.group->toLower();
        where += QStringLiteral(" AND LOWER(grp) = ?%1").arg(args.size());
    }
    if (filter.minBytes > 0)
        where += QStringLiteral(" AND size >= ") + QString::number(filter.minBytes);
    const QString lastUse = QStringLiteral("COALESCE(NULLIF(accessed,0), modified)");
    if (filter.lastUsedBefore)
        where += QStringLiteral(" AND ") + lastUse + QStringLiteral(" <= ") + QString::number(*filter.lastUsedBefore);
    QString order;
    switch (filter.sort) {
    case CleanupSort::largest: order = QStringLiteral("size DESC"); break;
    case CleanupSort::oldest: order = QStringLiteral("modified ASC"); break;
    case CleanupSort::leastUsed: order = lastUse + QStringLiteral(" ASC"); break;
    }
    return QLatin1String(cols) + where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ")
        + QString::number(filter.limit);
}

std::vector<ScannedFile> SQLiteStore::cleanupList(const CleanupListFilter& filter)
{
    QStringList args;
    const QString sql = cleanupListSql(filter, args);
    return rows(sql, args, filter.limit);
}

std::optional<QString> SQLiteStore::cachedDigest(const QString& path, qint64 size, qint64 mtimeNs)
{
    return onForeground([&](sqlite3* conn) -> std::optional<QString> {
        sqlite3_stmt* stmt = prepareBound(
            conn, QStringLiteral("SELECT sha256 FROM content_digest WHERE path = ?1 AND size = ?2 AND mtime_ns = ?3"),
            {path, QString::number(size), QString::number(mtimeNs)});
        if (!stmt)
            return std::nullopt;
        std::optional<QString> out;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            out = StoreSql::columnText(stmt, 0);
        sqlite3_finalize(stmt);
        if (out && out->size() != 64)
            return std::nullopt;
        return out;
    });
}

void SQLiteStore::storeDigests(const std::vector<ContentDigest>& digests)
{
    if (digests.empty())
        return;
    onQueue(wq, [&](sqlite3* c) {
        inTransaction(c, [&] {
            for (const ContentDigest& d : digests) {
                if (!stepBound(c,
                               QStringLiteral("INSERT OR REPLACE INTO content_digest(path, size, mtime_ns, sha256) "
                                              "VALUES(?1, ?2, ?3, ?4)"),
                               {d.path, d.size, d.mtimeNs, d.sha256}))
                    return false;
            }
            return true;
        });
    });
}
