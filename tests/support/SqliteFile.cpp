#include "tests/support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace SqliteFile {

namespace {
sqlite3* open(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}
} // namespace

bool exec(const QString& path, const QStringList& statements)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db)
        return false;
    bool ok = true;
    for (const QString& s : statements) {
        if (sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            ok = false;
            break;
        }
    }
    sqlite3_close_v2(db);
    return ok;
}

QStringList queryColumn(const QString& path, const QString& sql, int column)
{
    QStringList out;
    sqlite3* db = open(path, SQLITE_OPEN_READONLY);
    if (!db)
        return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            out << (t ? QString::fromUtf8(t) : QString());
        }
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
}

QString queryText(const QString& path, const QString& sql)
{
    const QStringList c = queryColumn(path, sql);
    return c.isEmpty() ? QString() : c.first();
}

} // namespace SqliteFile
