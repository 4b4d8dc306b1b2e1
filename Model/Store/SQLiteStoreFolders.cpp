// Folder tree queries: the entries directly in a folder, totals at or below a
// path, and the size breakdown of a folder's children from the file rows.
//
// A folder is known only through paths. Every scope here is the case-sensitive
// folder scope (FolderScope): /A/B never reaches /A/BC or /a/b, and '_' or '%'
// in a name are plain characters. "One level below" is a path in the scope, not
// the folder itself, whose rest after the folder and its slash holds no slash;
// length() and substr() both count characters, so decomposed accents line up.
// The root "/" binds as the empty text, so its children are the top-level entries.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <sqlite3.h>

#include <limits>

namespace {

// Rows exactly one level below the folder bound to ?1.
QString directlyIn()
{
    return FolderScope::clause(QStringLiteral("path"), 1)
        + QStringLiteral(" AND path <> ?1 AND instr(substr(path, length(?1) + 2), '/') = 0");
}

} // namespace

qint64 SQLiteStore::directChildCount(const QString& of)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE ") + directlyIn(), {FolderScope::bindValue(of)});
}

std::vector<ScannedFile> SQLiteStore::directChildren(const QString& of, int limit)
{
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE ") + directlyIn()
                    + QStringLiteral(" ORDER BY is_dir DESC, name COLLATE NOCASE LIMIT ") + QString::number(limit),
                {FolderScope::bindValue(of)}, limit);
}

std::vector<ScannedFile> SQLiteStore::childDirectories(const QString& of, int limit)
{
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE is_dir=1 AND ") + directlyIn()
                    + QStringLiteral(" ORDER BY name COLLATE NOCASE LIMIT ") + QString::number(limit),
                {FolderScope::bindValue(of)}, limit);
}

qint64 SQLiteStore::bytesUnder(const QString& prefix)
{
    return scalar(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_dir=0 AND ")
                      + FolderScope::clause(QStringLiteral("path"), 1),
                  {FolderScope::bindValue(prefix)});
}

qint64 SQLiteStore::countUnder(const QString& prefix)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE ") + FolderScope::clause(QStringLiteral("path"), 1),
                  {FolderScope::bindValue(prefix)});
}

QList<DirChild> SQLiteStore::directoryChildren(const QString& of, int limit, qint64 recentSince)
{
    const QString folder = FolderScope::bindValue(of);
    const QString sql = QStringLiteral(
        "SELECT child, SUM(sz) AS bytes, COUNT(*) AS cnt, MAX(isdir) AS anydir,\n"
        "       SUM(CASE WHEN mod >= ?3 THEN sz ELSE 0 END) AS recent FROM (\n"
        "  SELECT CASE WHEN instr(rest, '/') > 0 THEN substr(rest, 1, instr(rest, '/') - 1) ELSE rest END AS child,\n"
        "         size AS sz,\n"
        "         modified AS mod,\n"
        "         CASE WHEN instr(rest, '/') > 0 THEN 1 ELSE 0 END AS isdir\n"
        "  FROM (SELECT substr(path, length(?1) + 2) AS rest, size, modified FROM file\n"
        "        WHERE is_dir=0 AND %1 AND path <> ?1)\n"
        ") GROUP BY child ORDER BY bytes DESC LIMIT ?2")
                            .arg(FolderScope::clause(QStringLiteral("path"), 1));
    // Below 1 no file counts as recent.
    const qint64 recent = recentSince < 1 ? std::numeric_limits<qint64>::max() : recentSince;

    return onQueue(bgq, [&](sqlite3* c) {
        QList<DirChild> out;
        sqlite3_stmt* s = prepareBound(c, sql, {folder});
        if (!s)
            return out;
        sqlite3_bind_int(s, 2, limit);
        sqlite3_bind_int64(s, 3, recent);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString name = StoreSql::columnText(s, 0);
            if (name.isEmpty())
                continue;
            DirChild d;
            d.name = name;
            d.path = folder + QLatin1Char('/') + name;
            d.bytes = sqlite3_column_int64(s, 1);
            d.fileCount = sqlite3_column_int64(s, 2);
            d.isDir = sqlite3_column_int64(s, 3) == 1;
            d.isMore = false;
            d.indexed = true;
            d.recentBytes = sqlite3_column_int64(s, 4);
            out << d;
        }
        sqlite3_finalize(s);
        return out;
    });
}
