// A fresh store in a temporary home, and small helpers to fill it the way the
// app does: file rows through the scan writer, other rows through the write queue.
#pragma once

#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

inline ScannedFile entry(const QString& path, qint64 size = 10, double modified = 1000,
                         std::optional<QString> group = std::nullopt, bool isDir = false)
{
    ScannedFile f;
    f.path = path;
    f.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = f.name.lastIndexOf(QLatin1Char('.'));
    f.ext = (dot > 0 && !isDir) ? f.name.mid(dot + 1) : QString();
    f.group = std::move(group);
    f.size = size;
    f.modified = modified;
    f.isDir = isDir;
    return f;
}

inline ScannedFile folderEntry(const QString& path, double modified = 1000)
{
    return entry(path, 0, modified, std::nullopt, true);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { store = std::make_unique<SQLiteStore>(); }

    // One complete scan of `roots` that writes `files`.
    void scan(const QStringList& roots, const QList<ScannedFile>& files, qint64 scanId = 1, bool cancelled = false)
    {
        store->beginScan(roots, scanId);
        for (const ScannedFile& f : files)
            store->write(f);
        store->finishScan(cancelled);
    }
    // Adds rows without any root, so nothing is removed.
    void add(const QList<ScannedFile>& files) { scan({}, files, ++addId); }

    void exec(const QString& sql) { ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(*store, sql)) << sql.toStdString(); }
    QString text(const QString& sql) { return SqliteFile::queryText(store->dbPath(), sql); }
    QStringList column(const QString& sql) { return SqliteFile::queryColumn(store->dbPath(), sql); }
    qint64 count(const QString& sql) { return text(sql).toLongLong(); }
    QStringList paths() { return column(QStringLiteral("SELECT path FROM file ORDER BY path")); }

    static QStringList pathsOf(const std::vector<ScannedFile>& rows)
    {
        QStringList out;
        for (const ScannedFile& f : rows)
            out << f.path;
        return out;
    }

    TempHome home;
    std::unique_ptr<SQLiteStore> store;
    qint64 addId = 1000;
};

// A new library whose name index is kept from the first scan on: the
// triggers exist and the empty index is marked built.
class NewLibraryTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(store->installFTSTriggers());
        ASSERT_TRUE(store->markFTSBuilt());
    }

    // `count` files "report-<i>.txt" under `root`, written by the scan under way.
    void writeMany(const QString& root, int count)
    {
        for (int i = 0; i < count; ++i)
            store->write(entry(QString("%1/report-%2.txt").arg(root).arg(i), i, 1000 + i));
    }
};
