// Photo metadata reads: one path, or many at once for callers that look at
// thousands of files on the main thread (a working set's capture dates).
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <sqlite3.h>

namespace {

// Paths per statement; far below SQLite's limit on bound values.
constexpr qsizetype kPathsPerRead = 500;

const char* const kColumns = "SELECT make,model,lens,iso,fnumber,exposure,focal,taken_at,lat,lon,width,height,place,"
                             "path FROM image_meta WHERE path IN (";

bool isNull(sqlite3_stmt* s, int i) { return sqlite3_column_type(s, i) == SQLITE_NULL; }

std::optional<QString> optText(sqlite3_stmt* s, int i)
{
    return isNull(s, i) ? std::nullopt : std::optional<QString>(StoreSql::columnText(s, i));
}
std::optional<qint64> optInt(sqlite3_stmt* s, int i)
{
    return isNull(s, i) ? std::nullopt : std::optional<qint64>(sqlite3_column_int64(s, i));
}
std::optional<double> optReal(sqlite3_stmt* s, int i)
{
    return isNull(s, i) ? std::nullopt : std::optional<double>(sqlite3_column_double(s, i));
}

// The metadata of the statement's current row (columns as in kColumns);
// nothing when it holds nothing worth showing.
std::optional<ImageMeta> rowMeta(sqlite3_stmt* s)
{
    ImageMeta m;
    m.make = optText(s, 0);
    m.model = optText(s, 1);
    m.lens = optText(s, 2);
    m.iso = optInt(s, 3);
    m.fNumber = optReal(s, 4);
    m.exposure = optText(s, 5);
    m.focalMM = optReal(s, 6);
    if (const auto t = optInt(s, 7))
        m.takenAt = double(*t);
    m.lat = optReal(s, 8);
    m.lon = optReal(s, 9);
    m.width = optInt(s, 10);
    m.height = optInt(s, 11);
    m.place = optText(s, 12);
    return m.hasContent() ? std::optional<ImageMeta>(m) : std::nullopt;
}

} // namespace

std::optional<ImageMeta> SQLiteStore::imageMeta(const QString& path)
{
    return onForeground([&](sqlite3* conn) -> std::optional<ImageMeta> {
        sqlite3_stmt* s = prepareBound(conn, QLatin1String(kColumns) + QStringLiteral("?)"), {path});
        if (!s)
            return std::nullopt;
        std::optional<ImageMeta> out;
        if (sqlite3_step(s) == SQLITE_ROW)
            out = rowMeta(s);
        sqlite3_finalize(s);
        return out;
    });
}

QHash<QString, ImageMeta> SQLiteStore::imageMetas(const QStringList& paths)
{
    QHash<QString, ImageMeta> out;
    onForeground([&](sqlite3* conn) {
        for (qsizetype from = 0; from < paths.size(); from += kPathsPerRead) {
            QStringList args;
            const QString sql = QLatin1String(kColumns)
                + StoreSql::placeholders(paths.mid(from, kPathsPerRead), args) + QLatin1Char(')');
            sqlite3_stmt* s = prepareBound(conn, sql, args);
            if (!s)
                continue;
            while (sqlite3_step(s) == SQLITE_ROW)
                if (const std::optional<ImageMeta> m = rowMeta(s))
                    out.insert(StoreSql::columnText(s, 13), *m);
            sqlite3_finalize(s);
        }
        return 0;
    });
    return out;
}
