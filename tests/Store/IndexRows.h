// Fills a test store's index with plain rows (no scanner) and reads tables back.
#pragma once

#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace IndexRows {

// One `file` row. The name is the last path component and the extension the
// text after its last dot, unless given.
struct Row {
    QString path;
    qint64 size = 1;
    qint64 modified = 1700000000;
    std::optional<QString> group = std::nullopt;
    bool isDir = false;
    bool isPackage = false;
    qint64 accessed = 0;
    std::optional<QString> name = std::nullopt;
};

inline QString quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace("'", "''") + '\''; }

inline QString insertSql(const Row& r)
{
    const QString name = r.name.value_or(r.path.mid(r.path.lastIndexOf('/') + 1));
    const int dot = name.lastIndexOf('.');
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    return QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,accessed,indexed_at) "
                          "VALUES(%1,%2,%3,%4,%5,%6,%7,%8,%9,1)")
        .arg(quoted(r.path), quoted(name), quoted(ext), r.group ? quoted(*r.group) : QStringLiteral("NULL"))
        .arg(r.size)
        .arg(r.modified)
        .arg(r.isPackage ? 1 : 0)
        .arg(r.isDir ? 1 : 0)
        .arg(r.accessed);
}

// Inserts the rows on the store's write queue; false when one failed.
inline bool add(SQLiteStore& store, const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        if (!StoreTestPeer::execOnWriteQueue(store, insertSql(r)))
            return false;
    return true;
}

inline bool exec(SQLiteStore& store, const QString& sql) { return StoreTestPeer::execOnWriteQueue(store, sql); }

// One column of a query over the store's database file, in the query's order.
inline QStringList column(SQLiteStore& store, const QString& sql)
{
    return SqliteFile::queryColumn(store.dbPath(), sql);
}

// The sorted paths of a table.
inline QStringList paths(SQLiteStore& store, const QString& table)
{
    return column(store, QStringLiteral("SELECT path FROM %1 ORDER BY path").arg(table));
}

// Every field a search result carries, one line per row, for comparing two answers whole.
inline QStringList described(const std::vector<ScannedFile>& rows)
{
    QStringList out;
    for (const ScannedFile& f : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(f.id)
                   .arg(f.path, f.name, f.ext, f.group.value_or(QStringLiteral("<none>")))
                   .arg(f.size)
                   .arg(f.modified)
                   .arg(f.isDir)
                   .arg(f.isPackage);
    return out;
}

} // namespace IndexRows
