// Export, import and bulk clean-up of the index, plus the bound-statement and
// transaction helpers that the store's small writes share. Everything runs on
// the write queue (analysisDB); every multi-statement change is one transaction.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// The per-path tables each clean-up touches, in the order it deletes from them.
const char* const kUnderTables[] = {"file",       "analysis",  "embedding",  "chunk",     "content_text",
                                    "mcp_exposure", "dir_index", "image_meta", "user_tags", "source_filesystem"};
const char* const kArtifactTables[] = {"file",       "analysis",     "embedding", "chunk",    "content_text",
                                       "image_meta", "mcp_exposure", "dir_index", "user_tags"};
const char* const kByPathTables[] = {"file",         "analysis",  "embedding", "chunk", "content_text",
                                     "mcp_exposure", "image_meta"};

// Folders whose contents are build output or downloaded dependencies.
const char* const kBuildArtifactFolders[] = {"SourcePackages", ".build",       ".swiftpm",    ".next",
                                             ".nuxt",          "site-packages", "bower_components",
                                             "node_modules",   "DerivedData",   "Pods",        "Carthage"};

// The tables a filtered export carries.
const char* const kExportTables[] = {"file", "analysis", "embedding", "chunk", "image_meta"};

// What an import reads from each table of the imported file, besides the path.
// The assistants' allow-list is never among them: only the user shares, so an
// imported index arrives with nothing shared.
struct ImportTable {
    const char* name;
    const char* columns;  // copied as they are
    const char* conflict; // "IGNORE": a local row wins; "REPLACE": the imported row wins
};
const ImportTable kImportTables[] = {
    {"file", "name,ext,grp,size,modified,is_package,is_dir,indexed_at,scan_id", "IGNORE"},
    {"analysis", "summary,entities,method,analyzed_at", "REPLACE"},
    {"embedding", "dim,vec", "REPLACE"},
    {"chunk", "ord,start,text,dim,vec", "REPLACE"},
    {"image_meta", "make,model,lens,iso,fnumber,exposure,focal,taken_at,lat,lon,width,height,place", "REPLACE"},
    {"dir_index", "name,child_count,content,scan_id", "REPLACE"},
};

// While it lives, the connection treats every schema it reads as untrusted:
// no functions or virtual tables with side effects from views, triggers or
// defaults, and no writes to the schema itself. The previous settings come back after.
class UntrustedSchemaGuard {
public:
    explicit UntrustedSchemaGuard(sqlite3* conn) : m_conn(conn)
    {
        // A negative value only reads the setting.
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_DEFENSIVE, -1, &m_oldDefensive);
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &m_oldTrusted);
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    ~UntrustedSchemaGuard()
    {
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, m_oldTrusted, nullptr);
        sqlite3_db_config(m_conn, SQLITE_DBCONFIG_DEFENSIVE, m_oldDefensive, nullptr);
    }
    UntrustedSchemaGuard(const UntrustedSchemaGuard&) = delete;
    UntrustedSchemaGuard& operator=(const UntrustedSchemaGuard&) = delete;

private:
    sqlite3* m_conn;
    int m_oldDefensive = 0;
    int m_oldTrusted = 1;
};

// A file name as ATTACH and VACUUM INTO take it: absolute, so that it is never
// read as a "file:" URI.
QString attachName(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// The columns of `table` in the attached schema `schema`, or nothing when it is
// not a plain table there (missing, a view, or a virtual table).
std::optional<QStringList> attachedTableColumns(sqlite3* conn, const QString& schema, const QString& table)
{
    const QString kind = QStringLiteral("SELECT type, sql FROM %1.sqlite_master WHERE name = ?1").arg(schema);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = kind.toUtf8();
    if (sqlite3_prepare_v2(conn, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    StoreSql::bindText(stmt, 1, table);
    bool plainTable = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        plainTable = StoreSql::columnText(stmt, 0) == QLatin1String("table")
                     && !StoreSql::columnText(stmt, 1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"),
                                                                            Qt::CaseInsensitive);
    }
    sqlite3_finalize(stmt);
    if (!plainTable)
        return std::nullopt;

    QStringList columns;
    const QByteArray info = QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)").toUtf8();
    if (sqlite3_prepare_v2(conn, info.constData(), int(info.size()), &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    StoreSql::bindText(stmt, 1, table);
    StoreSql::bindText(stmt, 2, schema);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        columns << StoreSql::columnText(stmt, 0);
    sqlite3_finalize(stmt);
    return columns;
}

// " AND NOT <scope>" for each folder, the folders bound from ?first on.
QString outsideAll(const QStringList& folders, int first)
{
    QString out;
    for (int i = 0; i < folders.size(); ++i)
        out += QStringLiteral(" AND NOT ") + FolderScope::clause(QStringLiteral("path"), first + i);
    return out;
}

} // namespace

// ---- bound statements and transactions ------------------------------------------

void SQLiteStore::bindValues(sqlite3_stmt* stmt, const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            StoreSql::bindText(stmt, i + 1, v.toString());
            break;
        }
    }
}

bool SQLiteStore::stepBound(sqlite3* conn, const QString& sql, const QVariantList& args, int* changes)
{
    if (changes)
        *changes = 0;
    if (!conn)
        return false;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    bindValues(stmt, args);
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    if (done && changes)
        *changes = sqlite3_changes(conn);
    return done;
}

bool SQLiteStore::stepBound(StatementCache& cache, const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* stmt = cache.statement(sql);
    if (!stmt)
        return false;
    bindValues(stmt, args);
    return StoreSql::stepToEnd(stmt);
}

bool SQLiteStore::inTransaction(sqlite3* conn, const std::function<bool()>& body)
{
    if (!StoreSql::exec(conn, "BEGIN IMMEDIATE;"))
        return false;
    if (body() && StoreSql::exec(conn, "COMMIT;"))
        return true;
    StoreSql::exec(conn, "ROLLBACK;");
    return false;
}

// ---- export ------------------------------------------------------------------------

bool SQLiteStore::exportDatabase(const QString& destination)
{
    return onQueue(wq, [&](sqlite3* c) {
        if (!c)
            return false;
        StoreSql::exec(c, "PRAGMA wal_checkpoint(FULL);");
        // SQLite refuses to write into an existing non-empty file: the result is then false.
        return stepBound(c, QStringLiteral("VACUUM INTO ?1"), {attachName(destination)});
    });
}

bool SQLiteStore::exportFilteredDatabase(const QStringList& paths, const QString& destination)
{
    if (paths.isEmpty())
        return false;
    const QString target = attachName(destination);
    return onQueue(wq, [&](sqlite3* c) {
        if (!c)
            return false;
        QFile::remove(target);
        StoreSql::exec(c, "PRAGMA wal_checkpoint(FULL);");

        UntrustedSchemaGuard guard(c);
        if (!stepBound(c, QStringLiteral("ATTACH DATABASE ?1 AS exp"), {target}))
            return false;

        bool ok = StoreSql::exec(c, "DROP TABLE IF EXISTS temp.pick;")
                  && StoreSql::exec(c, "CREATE TEMP TABLE pick(path TEXT PRIMARY KEY);");
        if (ok) {
            ok = inTransaction(c, [&] {
                // Repeated paths collapse.
                if (!StoreSql::stepForEachPath(c, QStringLiteral("INSERT OR IGNORE INTO pick(path) VALUES(?1)"), paths))
                    return false;
                for (const char* t : kExportTables) {
                    const QString table = QString::fromLatin1(t);
                    const QByteArray create =
                        QStringLiteral("CREATE TABLE exp.%1 AS SELECT * FROM main.%1 WHERE 0;").arg(table).toUtf8();
                    const QByteArray copy = QStringLiteral("INSERT INTO exp.%1 SELECT * FROM main.%1 "
                                                           "WHERE path IN (SELECT path FROM pick);")
                                                .arg(table)
                                                .toUtf8();
                    if (!StoreSql::exec(c, create.constData()) || !StoreSql::exec(c, copy.constData()))
                        return false;
                }
                return true;
            });
        }
        StoreSql::exec(c, "DROP TABLE IF EXISTS temp.pick;");
        StoreSql::exec(c, "DETACH DATABASE exp;");
        return ok;
    });
}

// ---- import ------------------------------------------------------------------------

qint64 SQLiteStore::importIndex(const QString& file, const QString& pathPrefix, const QString& stripPrefix)
{
    const QString source = attachName(file);
    // ATTACH would create a missing file; there is nothing to import from one.
    if (!QFileInfo(source).isFile())
        return 0;

    const QString oldPrefix = FolderScope::bindValue(stripPrefix);
    const QString newPrefix = FolderScope::bindValue(pathPrefix);
    // SQLite's SUBSTR counts code points: a decomposed accent counts as its own character.
    const qint64 start = qint64(oldPrefix.toUcs4().size()) + 1;
    // ?1 old prefix (scope and exact match), ?2 new prefix, ?3 start, ?4 what the old folder itself becomes.
    const QString rebased = QStringLiteral("CASE WHEN path = ?1 THEN ?4 ELSE ?2 || SUBSTR(path, ?3) END");
    const QVariantList rebaseArgs = {oldPrefix, newPrefix, start,
                                     newPrefix.isEmpty() ? QStringLiteral("/") : newPrefix};

    return onQueue(wq, [&](sqlite3* c) -> qint64 {
        if (!c)
            return 0;
        // Stage the rows under the old prefix, already rebased, in temporary tables
        // while the attached file's schema is distrusted; merge them afterwards.
        QStringList staged;
        {
            UntrustedSchemaGuard guard(c);
            if (!stepBound(c, QStringLiteral("ATTACH DATABASE ?1 AS imp"), {source}))
                return 0;
            for (const ImportTable& t : kImportTables) {
                const QString table = QString::fromLatin1(t.name);
                const QString stage = QStringLiteral("temp.import_") + table;
                StoreSql::exec(c, QStringLiteral("DROP TABLE IF EXISTS %1;").arg(stage).toUtf8().constData());
                const std::optional<QStringList> have = attachedTableColumns(c, QStringLiteral("imp"), table);
                if (!have)
                    continue;
                QStringList wanted = QString::fromLatin1(t.columns).split(QLatin1Char(','));
                QStringList select;
                bool complete = have->contains(QStringLiteral("path"));
                for (const QString& col : wanted) {
                    if (have->contains(col))
                        select << col;
                    else if (table == QLatin1String("file") && col == QLatin1String("is_dir"))
                        select << QStringLiteral("0 AS is_dir"); // exports from before the folder flag
                    else
                        complete = false;
                }
                if (!complete)
                    continue;
                const QString sql = QStringLiteral("CREATE TABLE %1 AS SELECT %2 AS path, %3 FROM imp.%4 WHERE %5")
                                        .arg(stage, rebased, select.join(QLatin1Char(',')), table,
                                             FolderScope::clause(QStringLiteral("path"), 1));
                if (stepBound(c, sql, rebaseArgs))
                    staged << table;
            }
            StoreSql::exec(c, "DETACH DATABASE imp;");
        }

        qint64 merged = 0;
        if (staged.contains(QLatin1String("file"))) {
            const bool ok = inTransaction(c, [&] {
                for (const ImportTable& t : kImportTables) {
                    const QString table = QString::fromLatin1(t.name);
                    if (!staged.contains(table))
                        continue;
                    const QString cols = QStringLiteral("path,") + QString::fromLatin1(t.columns);
                    const QString sql = QStringLiteral("INSERT OR %1 INTO main.%2(%3) SELECT %3 FROM temp.import_%2")
                                            .arg(QString::fromLatin1(t.conflict), table, cols);
                    int changed = 0;
                    if (!stepBound(c, sql, {}, &changed))
                        return false;
                    if (table == QLatin1String("file"))
                        merged = changed;
                }
                // The content search's text of every path that received passages.
                return !staged.contains(QLatin1String("chunk"))
                       || contentTextFromPassages(c, QStringLiteral("SELECT path FROM temp.import_chunk"), {});
            });
            if (!ok)
                merged = 0;
        }
        for (const QString& table : staged)
            StoreSql::exec(c, QStringLiteral("DROP TABLE IF EXISTS temp.import_%1;").arg(table).toUtf8().constData());
        return merged;
    });
}

// ---- clean-up ----------------------------------------------------------------------

void SQLiteStore::deleteUnder(const QString& prefix, const QStringList& preserving)
{
    // Only a real folder below the root: an empty, relative or root prefix
    // would otherwise reach every row of the index.
    if (!prefix.startsWith(QLatin1Char('/')) || FolderScope::bindValue(prefix).isEmpty())
        return;
    QVariantList args = {FolderScope::bindValue(prefix)};
    for (const QString& keep : preserving)
        args << FolderScope::bindValue(keep);
    const QString where = FolderScope::clause(QStringLiteral("path"), 1) + outsideAll(preserving, 2);

    onQueue(wq, [&](sqlite3* c) {
        inTransaction(c, [&] {
            for (const char* t : kUnderTables)
                if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t), where), args))
                    return false;
            return true;
        });
    });
}

qint64 SQLiteStore::purgeOrphans(const QStringList& keep)
{
    QStringList roots;
    for (const QString& r : keep)
        if (!r.isEmpty())
            roots << r;
    if (roots.isEmpty())
        return 0;
    QVariantList args;
    for (const QString& r : roots)
        args << FolderScope::bindValue(r);
    const QString where = QStringLiteral("1=1") + outsideAll(roots, 1);

    return onQueue(wq, [&](sqlite3* c) -> qint64 {
        qint64 doomed = 0;
        const bool ok = inTransaction(c, [&] {
            int removed = 0;
            for (const char* t : kUnderTables) {
                int changed = 0;
                if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t), where), args,
                               &changed))
                    return false;
                if (qstrcmp(t, "file") == 0)
                    removed = changed;
            }
            doomed = removed;
            return true;
        });
        StoreSql::exec(c, "PRAGMA wal_checkpoint(TRUNCATE);");
        return ok ? doomed : 0;
    });
}

qint64 SQLiteStore::purgeBuildArtifacts()
{
    return onQueue(wq, [&](sqlite3* c) -> qint64 {
        qint64 total = 0;
        const bool ok = inTransaction(c, [&] {
            for (const char* folder : kBuildArtifactFolders) {
                // A whole path component, matched exactly: /p/node_modules/x but
                // neither /p/node_modules_old/x nor /p/Node_Modules/x.
                const QVariantList needle = {QStringLiteral("/%1/").arg(QLatin1String(folder))};
                for (const char* t : kArtifactTables) {
                    int changed = 0;
                    if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE instr(path, ?1) > 0").arg(QLatin1String(t)),
                                   needle, &changed))
                        return false;
                    if (qstrcmp(t, "file") == 0)
                        total += changed;
                }
            }
            return true;
        });
        return ok ? total : qint64(-1);
    });
}

void SQLiteStore::deleteByPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    onQueue(wq, [&](sqlite3* c) {
        inTransaction(c, [&] {
            for (const char* t : kByPathTables)
                if (!StoreSql::stepForEachPath(c, QStringLiteral("DELETE FROM %1 WHERE path = ?1").arg(QLatin1String(t)), paths))
                    return false;
            return true;
        });
    });
}

qint64 SQLiteStore::retag(const QStringList& exts, const std::optional<QString>& group)
{
    QStringList normalised;
    for (const QString& e : exts) {
        QString n = e.toLower();
        n.remove(QLatin1Char('\''));
        if (!n.isEmpty())
            normalised << n;
    }
    if (normalised.isEmpty())
        return 0;
    QVariantList args = {group ? QVariant(*group) : QVariant()};
    QStringList marks;
    for (const QString& n : normalised) {
        args << n;
        marks << QStringLiteral("?%1").arg(args.size());
    }
    const QString sql =
        QStringLiteral("UPDATE file SET grp = ?1 WHERE LOWER(ext) IN (%1)").arg(marks.join(QLatin1Char(',')));
    return onQueue(wq, [&](sqlite3* c) -> qint64 {
        int changed = 0;
        return stepBound(c, sql, args, &changed) ? changed : 0;
    });
}
