// The clean-up list's statement and the digests the exact-duplicate scan
// keeps between runs.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StatementCache.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"

#include <sqlite3.h>

#include <algorithm>

// Packages are left out of the sum. SUM over no rows is NULL, so COALESCE makes an empty index
// read as 0.
qint64 SQLiteStore::indexedBytes()
{
    return scalar(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_package=0"));
}

QString SQLiteStore::cleanupListSql(const CleanupListFilter& filter, QStringList& args)
{
    const QString path = QStringLiteral("path");
    // Which index reads the list. The planner cannot choose well here: a large
    // library's statistics are sampled and rate every index alike, and none
    // says how many rows a filter keeps. Walking the list's own order (the size
    // or the time index, from the top until the list is full) takes a few
    // hundred rows when nearly every file qualifies, but all of them when a
    // type or a time of last use keeps few, and reading every row through an
    // index is several times slower than through the folder flag's run of
    // plain files and a sort. So: with a size floor (a gigabyte or so, which
    // few files reach) the floor's range of the size index; with neither a
    // type nor a time of last use, the walk of the order's index; else the
    // folder flag's run. The terms marked `+` are tested on each row and never
    // offered to the planner; a folder scope is left to it, as its range of
    // paths is narrow.
    const bool floor = filter.minBytes > 0;
    const bool narrowed = filter.group || filter.lastUsedBefore;
    const bool readsSizes = filter.sort == CleanupSort::largest ? (floor || !narrowed) : floor;
    const bool walksTimes = filter.sort == CleanupSort::oldest && !floor && !narrowed;
    const bool byFlag = !readsSizes && !walksTimes;
    QString where = QStringLiteral(" WHERE ") + QLatin1String(byFlag ? "is_dir=0" : "+is_dir=0")
        + QStringLiteral(" AND is_package=0 AND ") + QLatin1String(readsSizes ? "size > 0" : "+size > 0");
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
    case CleanupSort::largest: order = QLatin1String(readsSizes ? "size DESC" : "+size DESC"); break;
    case CleanupSort::oldest: order = QLatin1String(walksTimes ? "modified ASC" : "+modified ASC"); break;
    case CleanupSort::leastUsed: order = lastUse + QStringLiteral(" ASC"); break;
    }
    return QLatin1String(cols) + where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ")
        + QString::number(filter.limit);
}

std::vector<ScannedFile> SQLiteStore::cleanupList(const CleanupListFilter& filter)
{
    QStringList args;
    // Has to be finished before rows is called, since building the text is what fills the
    // arguments.
    const QString sql = cleanupListSql(filter, args);
    return rows(sql, args, filter.limit);
}

// A digest counts only while path, size and modification time all still match, so a file changed
// since then gives no result. A failed prepare looks the same to the caller as a digest that isn't
// there.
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
        // A SHA-256 digest is 256 bits, which is 64 hexadecimal digits at 4 bits each. A value of
        // another length is treated as absent.
        if (out && out->size() != 64)
            return std::nullopt;
        return out;
    });
}

// The path and digest handed to `visit` point into SQLite's own memory and last only until the
// next step. A visitor that wants to keep them has to copy them.
void SQLiteStore::forEachContentDigest(const std::function<void(const KeptDigest&)>& visit)
{
    // On a pooled reader: the scan reads its candidates on the background
    // queue at the same time.
    ReaderLease lease(*this);
    onForeground([&](sqlite3* conn) {
        sqlite3_stmt* stmt =
            prepareBound(conn, QStringLiteral("SELECT path, size, mtime_ns, sha256, inode, device FROM content_digest"), {});
        if (!stmt)
            return;
        const auto bytes = [stmt](int i) {
            // The text is fetched before its length, so the byte count is that of the UTF-8 form.
            // NULL gives an empty view.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return text ? std::string_view(text, size_t(sqlite3_column_bytes(stmt, i))) : std::string_view();
        };
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            KeptDigest d;
            d.pathUtf8 = bytes(0);
            d.size = sqlite3_column_int64(stmt, 1);
            d.mtimeNs = sqlite3_column_int64(stmt, 2);
            d.sha256 = bytes(3);
            // A NULL inode or device stays unset instead of turning into 0. The cast gives back
            // the unsigned value that storeDigests wrote as a signed one.
            if (sqlite3_column_type(stmt, 4) == SQLITE_INTEGER)
                d.inode = quint64(sqlite3_column_int64(stmt, 4));
            if (sqlite3_column_type(stmt, 5) == SQLITE_INTEGER)
                d.device = quint64(sqlite3_column_int64(stmt, 5));
            if (!d.pathUtf8.empty() && d.sha256.size() == 64)
                visit(d);
        }
        sqlite3_finalize(stmt);
    });
}

void SQLiteStore::storeDigests(const std::vector<ContentDigest>& digests)
{
    if (digests.empty())
        return;
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO content_digest(path, size, mtime_ns, sha256, inode, device) "
                                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    // All rows go into one transaction. The first row that fails ends the loop and reports false
    // to it.
    onQueue(wq, [&](sqlite3* c) {
        inTransaction(c, [&] {
            // One statement for every row: a first scan keeps tens of thousands.
            sqlite3_stmt* stmt = wqStatements ? wqStatements->statement(sql) : nullptr;
            if (!stmt)
                return false;
            // In path order: each insert lands next to the one before in the
            // path index instead of on a random page of it.
            std::vector<const ContentDigest*> inOrder;
            // Pointers are sorted instead of copies, so the caller's list keeps its order and no
            // strings are duplicated.
            inOrder.reserve(digests.size());
            for (const ContentDigest& d : digests)
                inOrder.push_back(&d);
            std::sort(inOrder.begin(), inOrder.end(),
                      [](const ContentDigest* a, const ContentDigest* b) { return a->path < b->path; });
            for (const ContentDigest* row : inOrder) {
                const ContentDigest& d = *row;
                const QByteArray path = d.path.toUtf8();
                const QByteArray sha = d.sha256.toLatin1();
                // SQLITE_TRANSIENT makes SQLite take its own copy. `path` and `sha` end with this
                // pass of the loop, while the statement keeps its bindings.
                sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(stmt, 2, d.size);
                sqlite3_bind_int64(stmt, 3, d.mtimeNs);
                sqlite3_bind_text(stmt, 4, sha.constData(), int(sha.size()), SQLITE_TRANSIENT);
                // Bindings survive from row to row, so a missing inode or device has to be bound
                // as NULL. Left out, the row would take the value of the one before.
                if (d.inode)
                    sqlite3_bind_int64(stmt, 5, sqlite3_int64(*d.inode));
                else
                    sqlite3_bind_null(stmt, 5);
                if (d.device)
                    sqlite3_bind_int64(stmt, 6, sqlite3_int64(*d.device));
                else
                    sqlite3_bind_null(stmt, 6);
                // There is no reset in this loop, so binding the next row relies on stepToEnd
                // leaving the statement ready. The statement comes from wqStatements and is not
                // finalized here.
                if (!StoreSql::stepToEnd(stmt))
                    return false;
            }
            return true;
        });
    });
}
