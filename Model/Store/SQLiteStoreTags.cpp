// What the user decided about files, apart from what scanning and enrichment
// found: their own tags (also merged into the analysis entities so searches find
// them), the assistants' allow-list, drive-archive marks and per-file Glacier records.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"
#include "Platform/SensitivePaths.h"

#include <algorithm>
#include <QDateTime>
#include <QDir>

#include <sqlite3.h>

namespace {

// Keeps the user's decisions in their own tables (user_tags, mcp_exposure, mcp_shared_folder,
// glacier) and archive marks in two columns of the file table. Writes are jobs on wq and reads go
// through onForeground, so a method that needs both reads first or reads back afterwards. Sharing
// uses two tables: mcp_exposure holds one row per shared path, and mcp_shared_folder names the
// folders whose later contents are to be shared too. exposeUnder fills both,
// exposeNewUnderSharedFolders extends the first from the second, and the remove methods clear a
// path from both.
qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

// ---- user tags -----------------------------------------------------------------------

QStringList SQLiteStore::userTags(const QString& path)
{
    return onForeground([&](sqlite3* conn) {
        QStringList out;
        // Ordering by rowid lists the tags in the order they were added.
        sqlite3_stmt* stmt = prepareBound(conn, QStringLiteral("SELECT tag FROM user_tags WHERE path = ? ORDER BY rowid"),
                                          {path});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << StoreSql::columnText(stmt, 0);
        sqlite3_finalize(stmt);
        return out;
    });
}

// Stores the trimmed tag, then writes the file's analysis again with the user's tags merged into
// its entities. A blank tag changes nothing, and a tag the table already holds is ignored by the
// insert.
void SQLiteStore::addUserTag(const QString& path, const QString& tag)
{
    const QString trimmed = tag.trimmed();
    if (trimmed.isEmpty())
        return;
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("INSERT OR IGNORE INTO user_tags(path,tag) VALUES(?,?)"), {path, trimmed});
    });
    // A file without an analysis gets one with an empty summary and the method "user tag". An
    // existing analysis keeps its summary and method.
    const Analysis a = analysis(path).value_or(Analysis{QString(), {}, QStringLiteral("user tag")});
    // The tags are read back after the insert, so the merge includes the new one.
    saveAnalysis(path, a.summary, mergeUnique(a.entities, userTags(path)), a.method);
}

// Deletes the tag row, then takes the same text out of the analysis entities. The row is matched
// by the tag as passed, while addUserTag stores it trimmed, so callers pass the stored spelling.
void SQLiteStore::removeUserTag(const QString& path, const QString& tag)
{
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("DELETE FROM user_tags WHERE path = ? AND tag = ?"), {path, tag});
    });
    const std::optional<Analysis> a = analysis(path);
    if (!a)
        return;
    // Every spelling of the tag goes, also a keyword of the same text that enrichment found.
    const QString lowered = tag.toLower();
    QStringList kept;
    for (const QString& e : a->entities)
        if (e.toLower() != lowered)
            kept << e;
    // The remaining user tags are merged in again because the filter ignores case. If "Tax" is
    // removed while "tax" is still a user tag, the filter drops both from the entities and the
    // merge brings "tax" back.
    saveAnalysis(path, a->summary, mergeUnique(kept, userTags(path)), a->method);
}

// ---- assistant exposure ------------------------------------------------------------

void SQLiteStore::setExposure(const QString& path, bool allowContent)
{
    const qint64 now = nowSeconds();
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn,
                  QStringLiteral("INSERT OR REPLACE INTO mcp_exposure(path,allow_content,created_at) VALUES(?,?,?)"),
                  {path, allowContent ? 1 : 0, now});
    });
}

void SQLiteStore::removeExposure(const QString& path)
{
    if (path.isEmpty())
        return;
    // A folder's rows go with it: exposeUnder shared them along with the folder.
    onQueue(wq, [&](sqlite3* conn) {
        for (const char* table : {"mcp_exposure", "mcp_shared_folder"})
            stepBound(conn,
                      QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(table))
                          + FolderScope::clause(QStringLiteral("path"), 1),
                      {FolderScope::bindValue(path)});
    });
}

// The join turns shared paths into file rowids; a shared path with no row in the file table is
// left out.
QSet<qint64> SQLiteStore::sharedRowIds()
{
    return ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path"));
}

QSet<qint64> SQLiteStore::sharedFolderIds()
{
    return ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path WHERE f.is_dir = 1"));
}

QSet<qint64> SQLiteStore::namesOnlyShareIds()
{
    return ids(
        QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path WHERE m.allow_content = 0"));
}

// Has three answers: true for shared with content, false for shared by name only, and none when
// the path has no row of its own. None also comes back when the statement does not prepare. A
// shared parent folder is not looked at.
std::optional<bool> SQLiteStore::exposure(const QString& path)
{
    return onForeground([&](sqlite3* conn) -> std::optional<bool> {
        sqlite3_stmt* stmt =
            prepareBound(conn, QStringLiteral("SELECT allow_content FROM mcp_exposure WHERE path = ?"), {path});
        if (!stmt)
            return std::nullopt;
        std::optional<bool> out;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            out = sqlite3_column_int64(stmt, 0) != 0;
        sqlite3_finalize(stmt);
        return out;
    });
}

// Removes the share of exactly this path. Rows of files below a folder stay, unlike in
// removeExposure, but without its mcp_shared_folder row the folder no longer passes its share on
// to new files.
void SQLiteStore::removeExposureRow(const QString& path)
{
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("DELETE FROM mcp_exposure WHERE path = ?"), {path});
        stepBound(conn, QStringLiteral("DELETE FROM mcp_shared_folder WHERE path = ?"), {path});
    });
}

// Shares the indexed rows in the scope of `path` with their content, leaving out sensitive ones,
// and returns how many files were shared. Folders get rows too but are not counted: two files and
// one subfolder give three rows and the result 2. The result is 0 when nothing qualifies or the
// write fails.
qint64 SQLiteStore::exposeUnder(const QString& path)
{
    // Which rows may be shared is decided on the file system (links followed),
    // before the write queue is taken.
    QStringList shared;
    qint64 files = 0;
    onForeground([&](sqlite3* conn) {
        sqlite3_stmt* stmt =
            prepareBound(conn, QStringLiteral("SELECT path, is_dir FROM file WHERE ") + FolderScope::clause(QStringLiteral("path"), 1),
                         {FolderScope::bindValue(path)});
        if (!stmt)
            return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString p = StoreSql::columnText(stmt, 0);
            if (SensitivePaths::isSensitive(p))
                continue;
            shared << p;
            if (sqlite3_column_int64(stmt, 1) == 0)
                ++files;
        }
        sqlite3_finalize(stmt);
    });
    if (shared.isEmpty())
        return 0;
    // REPLACE lifts an earlier names-only share to full content. The time is put into the text, so
    // only the path has to be bound for each row.
    const QString insert =
        QStringLiteral("INSERT OR REPLACE INTO mcp_exposure(path,allow_content,created_at) VALUES(?1,1,%1)")
            .arg(nowSeconds());
    // An indexed folder shares what appears in it later too.
    const bool folder = onForeground([&](sqlite3* conn) {
        sqlite3_stmt* stmt = prepareBound(conn, QStringLiteral("SELECT 1 FROM file WHERE path = ? AND is_dir = 1"),
                                          {FolderScope::bindValue(path)});
        const bool found = stmt && sqlite3_step(stmt) == SQLITE_ROW;
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own.
        sqlite3_finalize(stmt);
        return found;
    });
    const bool ok = onQueue(wq, [&](sqlite3* conn) {
        return inTransaction(conn, [&] {
            // The path rows and the folder mark are written in one transaction, and a failure in
            // the first step skips the second. For a plain file `folder` is false and no mark is
            // written.
            return StoreSql::stepForEachPath(conn, insert, shared)
                && (!folder
                    || StoreSql::stepForEachPath(
                        conn,
                        QStringLiteral("INSERT OR REPLACE INTO mcp_shared_folder(path,created_at) VALUES(?1,%1)")
                            .arg(nowSeconds()),
                        {FolderScope::bindValue(path)}));
        });
    });
    return ok ? files : 0;
}

// Gives share rows to indexed entries that lie below a shared folder and have none yet. An entry
// takes over the folder's content or names-only setting, and one with its own row keeps it. The
// result counts folders as well as files, unlike that of exposeUnder.
qint64 SQLiteStore::exposeNewUnderSharedFolders()
{
    QStringList content;
    QStringList namesOnly;
    onForeground([&](sqlite3* conn) {
        // The character 0 follows the slash in ASCII, so the range from '/a/b/' up to '/a/b0'
        // holds what lies below /a/b but neither /a/b itself nor /a/bc. A folder must be in both
        // sharing tables to pass anything on. If an entry lies below several such folders, GROUP
        // BY makes one row of it and MAX lets content win over names only.
        sqlite3_stmt* stmt = prepareBound(
            conn,
            // From the (few) shared folders outwards, whatever the planner's
            // statistics say: right after a first scan, before the file
            // table's secondary indexes and statistics exist, SQLite would
            // otherwise walk every row against every folder.
            QStringLiteral("SELECT f.path, MAX(x.allow_content) FROM mcp_shared_folder s "
                           "CROSS JOIN mcp_exposure x ON x.path = s.path "
                           "CROSS JOIN file d ON d.path = x.path AND d.is_dir = 1 "
                           "CROSS JOIN file f ON f.path >= x.path || '/' AND f.path < x.path || '0' "
                           "WHERE x.path <> '/' AND NOT EXISTS (SELECT 1 FROM mcp_exposure y WHERE y.path = f.path) "
                           "GROUP BY f.path"),
            {});
        if (!stmt)
            return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString p = StoreSql::columnText(stmt, 0);
            if (SensitivePaths::isSensitive(p))
                continue;
            (sqlite3_column_int64(stmt, 1) == 1 ? content : namesOnly) << p;
        }
        sqlite3_finalize(stmt);
    });
    if (content.isEmpty() && namesOnly.isEmpty())
        return 0;
    // IGNORE rather than REPLACE: a row stored for the same path between the read above and this
    // write keeps its setting.
    const QString insert =
        QStringLiteral("INSERT OR IGNORE INTO mcp_exposure(path,allow_content,created_at) VALUES(?1,%1,%2)");
    const bool ok = onQueue(wq, [&](sqlite3* conn) {
        return inTransaction(conn, [&] {
            // Each arg call fills the lowest numbered marker left, so the first number is the
            // content flag and the second the time. The ?1 is not such a marker and stays for the
            // path.
            return StoreSql::stepForEachPath(conn, insert.arg(1).arg(nowSeconds()), content)
                && StoreSql::stepForEachPath(conn, insert.arg(0).arg(nowSeconds()), namesOnly);
        });
    });
    return ok ? content.size() + namesOnly.size() : 0;
}

// Withdraws the shares of the folders above `path`, but not that of `path` itself or of other
// entries below those folders.
void SQLiteStore::removeExposureAbove(const QString& path)
{
    QStringList above;
    // Cuts off the last name until only a top-level folder is left: /a/b/c gives /a/b and /a. The
    // root is never in the list, and a path such as /a has nothing above it to remove.
    for (QString p = QDir::cleanPath(path); p.lastIndexOf(QLatin1Char('/')) > 0;) {
        p = p.left(p.lastIndexOf(QLatin1Char('/')));
        above << p;
    }
    if (above.isEmpty())
        return;
    onQueue(wq, [&](sqlite3* conn) {
        return inTransaction(conn, [&] {
            return StoreSql::stepForEachPath(conn, QStringLiteral("DELETE FROM mcp_exposure WHERE path = ?1"), above)
                && StoreSql::stepForEachPath(conn, QStringLiteral("DELETE FROM mcp_shared_folder WHERE path = ?1"),
                                             above);
        });
    });
}

// With both tables empty, exposeNewUnderSharedFolders finds no folder to start from, so a later
// call shares nothing until something is shared again.
void SQLiteStore::clearExposure()
{
    onQueue(wq, [&](sqlite3* conn) {
        StoreSql::exec(conn, "DELETE FROM mcp_shared_folder;");
        StoreSql::exec(conn, "DELETE FROM mcp_exposure;");
    });
}

// ---- archive marks -----------------------------------------------------------------

void SQLiteStore::markArchived(const QString& path, const QString& archivePath, const QString& entry)
{
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("UPDATE file SET glacier_path=?2, glacier_entry=?3 WHERE path=?1"),
                  {path, archivePath, entry});
    });
}

void SQLiteStore::markArchived(const QString& archivePath, const QList<QPair<QString, QString>>& pathsAndEntries)
{
    markArchived(ArchiveMarks{{archivePath, pathsAndEntries}});
}

void SQLiteStore::markArchived(const ArchiveMarks& archives)
{
    // Also true for an empty list, so no transaction is opened when there is nothing to mark.
    if (std::all_of(archives.cbegin(), archives.cend(), [](const auto& a) { return a.second.isEmpty(); }))
        return;
    onQueue(wq, [&](sqlite3* conn) {
        // One commit for the lot: a drive run marks tens of thousands of files.
        if (!StoreSql::exec(conn, "BEGIN IMMEDIATE TRANSACTION;"))
            return;
        sqlite3_stmt* st = nullptr;
        // The statement is prepared once and run again for each file. If preparing fails, `ok` is
        // false, both loops are skipped and the null statement is never bound.
        bool ok = sqlite3_prepare_v2(conn, "UPDATE file SET glacier_path=?2, glacier_entry=?3 WHERE path=?1", -1, &st,
                                     nullptr)
            == SQLITE_OK;
        for (qsizetype a = 0; ok && a < archives.size(); ++a) {
            const QList<QPair<QString, QString>>& pathsAndEntries = archives[a].second;
            for (qsizetype i = 0; ok && i < pathsAndEntries.size(); ++i) {
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                // On the first round the reset has no effect.
                sqlite3_reset(st);
                StoreSql::bindText(st, 1, pathsAndEntries[i].first);
                StoreSql::bindText(st, 2, archives[a].first);
                StoreSql::bindText(st, 3, pathsAndEntries[i].second);
                ok = sqlite3_step(st) == SQLITE_DONE;
            }
        }
        sqlite3_finalize(st);
        // A failed step or a failed commit falls through to the rollback, so either all the marks
        // are stored or none.
        if (ok && StoreSql::exec(conn, "COMMIT;"))
            return;
        // The error is recorded before the rollback, since the next statement on the connection
        // overwrites its error state.
        recordSQLiteError(conn, QStringLiteral("marking archived files"));
        StoreSql::exec(conn, "ROLLBACK;");
    });
}

void SQLiteStore::clearArchived(const QString& path)
{
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn, QStringLiteral("UPDATE file SET glacier_path=NULL, glacier_entry=NULL WHERE path=?1"), {path});
    });
}

std::optional<SQLiteStore::ArchivedInfo> SQLiteStore::archivedInfo(const QString& path)
{
    return onForeground([&](sqlite3* conn) -> std::optional<ArchivedInfo> {
        sqlite3_stmt* stmt = prepareBound(
            conn, QStringLiteral("SELECT glacier_path, glacier_entry FROM file WHERE path=?1 AND glacier_path IS NOT NULL"),
            {path});
        if (!stmt)
            return std::nullopt;
        std::optional<ArchivedInfo> out;
        // Both columns must be set: a row with an archive path but no entry name counts as not
        // archived here, though archivedPaths would still list it.
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL
            && sqlite3_column_type(stmt, 1) != SQLITE_NULL)
            out = ArchivedInfo{StoreSql::columnText(stmt, 0), StoreSql::columnText(stmt, 1)};
        sqlite3_finalize(stmt);
        return out;
    });
}

QStringList SQLiteStore::archivedPaths(const std::optional<QString>& prefix)
{
    QStringList args;
    QString sql = QStringLiteral("SELECT path FROM file WHERE glacier_path IS NOT NULL");
    if (prefix)
        sql += StoreSql::andScope(QStringLiteral("path"), *prefix, args);
    return onForeground([&](sqlite3* conn) {
        QStringList out;
        sqlite3_stmt* stmt = prepareBound(conn, sql, args);
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                out << StoreSql::columnText(stmt, 0);
        sqlite3_finalize(stmt);
        return out;
    });
}

// ---- Glacier records ---------------------------------------------------------------

void SQLiteStore::addGlacier(const QString& origPath, const QString& glacierPath, const QString& codec,
                             const QString& name, const QString& ext, qint64 origSize, qint64 compSize)
{
    const qint64 now = nowSeconds();
    onQueue(wq, [&](sqlite3* conn) {
        stepBound(conn,
                  QStringLiteral("INSERT INTO glacier(orig_path,glacier_path,codec,name,ext,orig_size,comp_size,"
                                 "archived_at) VALUES(?,?,?,?,?,?,?,?)"),
                  {origPath, glacierPath, codec, name, ext, origSize, compSize, now});
    });
}

void SQLiteStore::removeGlacier(qint64 id)
{
    onQueue(wq, [&](sqlite3* conn) { stepBound(conn, QStringLiteral("DELETE FROM glacier WHERE id = ?"), {id}); });
}

// Returns the records newest first, or an empty list when the statement does not prepare. Columns
// are read by position, so a change to the SELECT list must be matched in the reads below.
QList<GlacierItem> SQLiteStore::glacierItems()
{
    return onForeground([&](sqlite3* conn) {
        QList<GlacierItem> out;
        // Records of one second keep the order they were added in: newest first.
        sqlite3_stmt* stmt = prepareBound(conn,
                                          QStringLiteral("SELECT id,orig_path,glacier_path,codec,name,ext,orig_size,"
                                                         "comp_size,archived_at FROM glacier "
                                                         "ORDER BY archived_at DESC, id DESC"),
                                          {});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            GlacierItem g;
            g.id = sqlite3_column_int64(stmt, 0);
            g.origPath = StoreSql::columnText(stmt, 1);
            g.glacierPath = StoreSql::columnText(stmt, 2);
            g.codec = StoreSql::columnText(stmt, 3);
            g.name = StoreSql::columnText(stmt, 4);
            g.ext = StoreSql::columnText(stmt, 5);
            g.origSize = sqlite3_column_int64(stmt, 6);
            g.compSize = sqlite3_column_int64(stmt, 7);
            g.archivedAt = double(sqlite3_column_int64(stmt, 8));
            out << g;
        }
        sqlite3_finalize(stmt);
        return out;
    });
}
