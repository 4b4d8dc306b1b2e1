// A first scan of its roots works without the secondary indexes of `file`
// (size, modification time, folder flag, type group, extension), and
// every way a scan can end leaves them as the schema made them; its rows are
// found before they are built again.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

const QString kSecondaryIndexes = "SELECT name||' '||sql FROM sqlite_master WHERE type='index' AND name IN "
                                  "('idx_file_size','idx_file_modified','idx_file_is_dir',"
                                  "'idx_file_grp','idx_file_ext') ORDER BY name";
constexpr int kSecondaryCount = 5;
const QString kAllIndexes = "SELECT name||' '||sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                            "ORDER BY name";

class ScanSecondaryIndexesTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        schemaIndexes = column(kAllIndexes);
        ASSERT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount);
    }

    // Writes `count` files under `root`, sizes and times in scattered order
    // (20,000 written rows make a batch commit; a first scan drops the indexes
    // at its start into an empty library, otherwise at the batch boundary once
    // it has written as many rows as the library held).
    void writeMany(const QString& root, int count, qint64 firstSize = 0)
    {
        for (int i = 0; i < count; ++i)
            store->write(entry(QString("%1/f%2.txt").arg(root).arg(i), firstSize + (i * 7919) % 10007,
                               1000 + (i * 104729) % 99991));
    }

    // The rows in the orders of the three indexes, each query read with the
    // given clause (an INDEXED BY or NOT INDEXED).
    QStringList ordered(const QString& bySize, const QString& byModified)
    {
        return column(QString("SELECT path FROM file %1 WHERE size >= 0 ORDER BY size, rowid").arg(bySize))
            + column(QString("SELECT path FROM file %1 WHERE modified >= 0 ORDER BY modified DESC, rowid")
                         .arg(byModified));
    }

    QStringList schemaIndexes;
};

} // namespace

TEST_F(ScanSecondaryIndexesTest, FirstScanWorksWithoutThemAndEveryEndRestoresThem)
{
    enum class End { complete, cancelled, incomplete, failedStatement };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"complete", End::complete},
        {"cancelled", End::cancelled},
        {"walk incomplete", End::incomplete},
        {"a statement failed", End::failedStatement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM file");
        exec("DROP TRIGGER IF EXISTS refuse");
        if (c.end == End::failedStatement)
            exec("CREATE TRIGGER refuse BEFORE INSERT ON file WHEN new.name='boom' BEGIN SELECT RAISE(ABORT,'no'); END;");
        LogCapture log;
        store->beginScan({"/first"}, 1);
        writeMany("/first", 19999);
        EXPECT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount); // nothing committed yet
        writeMany("/first/more", 6001);
        // The first batch has committed, and the drop made at the start with it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 20000);
        EXPECT_TRUE(column(kSecondaryIndexes).isEmpty());
        if (c.end == End::failedStatement)
            store->write(entry("/first/boom"));
        if (c.end == End::incomplete)
            store->markIncomplete();
        store->finishScan(c.end == End::cancelled);

        EXPECT_EQ(column(kAllIndexes), schemaIndexes);
        EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 26000);
        if (c.end != End::failedStatement)
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    }
}

TEST_F(ScanSecondaryIndexesTest, ScansOfRootsThatHoldRowsKeepThem)
{
    add({entry("/src/old.txt"), entry("/elsewhere/x.txt")});
    struct Case {
        const char* name;
        QStringList roots;
    };
    const Case cases[] = {
        {"re-scan of a root", {"/src"}},
        {"a new root beside one that holds rows", {"/new", "/src"}},
        {"a scan with no roots", {}},
        {"a parent of indexed rows", {"/"}},
    };
    qint64 scanId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->beginScan(c.roots, ++scanId);
        writeMany("/new" + QString::number(scanId), 5000);
        EXPECT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount);
        store->finishScan(true);
    }
}

TEST_F(ScanSecondaryIndexesTest, FirstScanSmallerThanTheLibraryKeepsThem)
{
    // 30,000 rows elsewhere; a new root of 25,000 rows never pays for rebuilding
    // the indexes over all 55,000.
    store->beginScan({"/library"}, 1);
    writeMany("/library", 30000);
    store->finishScan(false);
    ASSERT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount);

    store->beginScan({"/new"}, 2);
    writeMany("/new", 25000);
    EXPECT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount);
    writeMany("/new/more", 15000); // the second batch boundary, past the library's size
    EXPECT_TRUE(column(kSecondaryIndexes).isEmpty());
    store->finishScan(false);
    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 70000);
}

TEST_F(ScanSecondaryIndexesTest, FirstScanBesideOtherRootsGivesTheSameRows)
{
    // The library already holds /docs; /photos is scanned for the first time
    // (/docsX and /photo_s sit beside the roots, not under them).
    const QList<ScannedFile> docs = {entry("/docs/a.txt", 5, 500), entry("/docs/b.txt", 900000, 100),
                                     entry("/docsX/c.txt", 7, 700), entry("/photo_s/d.jpg", 3, 300)};
    scan({"/docs"}, docs, 1);
    add({docs[2], docs[3]});
    exec("UPDATE file SET accessed = 50 WHERE path = '/docs/a.txt'");

    store->beginScan({"/photos"}, 2);
    EXPECT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount); // nothing committed yet
    writeMany("/photos", 26000, 1);
    EXPECT_TRUE(column(kSecondaryIndexes).isEmpty());
    store->finishScan(false);

    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(count("SELECT COUNT(*) FROM file WHERE path LIKE '/photos/%' AND scan_id = 2"), 26000);
    EXPECT_EQ(column("SELECT path||'|'||size||'|'||modified||'|'||COALESCE(accessed,'-') FROM file "
                     "WHERE path NOT LIKE '/photos/%' ORDER BY path"),
              (QStringList{"/docs/a.txt|5|500|50", "/docs/b.txt|900000|100|0", "/docsX/c.txt|7|700|0",
                           "/photo_s/d.jpg|3|300|0"}));

    // The rebuilt indexes answer the ordered queries as the table itself does.
    EXPECT_EQ(ordered("INDEXED BY idx_file_size", "INDEXED BY idx_file_modified"),
              ordered("NOT INDEXED", "NOT INDEXED"));
}

TEST_F(ScanSecondaryIndexesTest, InterruptedFirstScanGetsThemBackAtTheNextStart)
{
    store->beginScan({"/first"}, 1);
    writeMany("/first", 25000); // the first 20,000 committed, without the indexes
    store.reset(); // the process ends mid-scan: no finishScan

    const QString dbPath = home.korvaneData() + "/korvane.sqlite";
    EXPECT_TRUE(SqliteFile::queryColumn(dbPath, kSecondaryIndexes).isEmpty());
    EXPECT_EQ(SqliteFile::queryText(dbPath, "SELECT COUNT(*) FROM file"), "20000");

    LogCapture log;
    store = std::make_unique<SQLiteStore>();
    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();

    // The next scan of the root is a re-scan, which keeps them.
    store->beginScan({"/first"}, 2);
    writeMany("/first", 5000);
    writeMany("/first/more", 5000);
    EXPECT_EQ(column(kSecondaryIndexes).size(), kSecondaryCount);
    store->finishScan(false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 10000);
}

TEST_F(ScanSecondaryIndexesTest, RowsAreFoundBeforeTheIndexesAreBuiltAndMaintenanceWaitsForThem)
{
    ASSERT_TRUE(store->installFTSTriggers());
    ASSERT_TRUE(store->markFTSBuilt());
    store->beginScan({"/first"}, 1);
    writeMany("/first", 26000);
    store->write(entry("/first/holiday-plan.odt"));
    store->finishRows(false);

    // Every row is committed and found by name; the indexes are not there yet.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 26001);
    EXPECT_TRUE(column(kSecondaryIndexes).isEmpty());
    EXPECT_EQ(pathsOf(store->searchFTS({"holiday"}, std::nullopt, std::nullopt, 10, "file.path")),
              QStringList{"/first/holiday-plan.odt"});

    // Name-index maintenance waits for the rest of the finish.
    std::atomic<bool> marked{false};
    std::thread maintenance([&] {
        store->markFTSBuilt();
        marked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(marked.load());
    store->finishIndexes();
    maintenance.join();
    EXPECT_TRUE(marked.load());
    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok");

    // A second call, or one without a scan, changes nothing; the next scan begins as usual.
    store->finishIndexes();
    store->beginScan({"/first"}, 2);
    store->finishScan(true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 26001);
}

TEST_F(ScanSecondaryIndexesTest, OnlyAScanIntoAnEmptyLibraryRunsWithTheSmallPageCache)
{
    // The scan writer's `PRAGMA cache_size` (negative: KiB) while a scan runs:
    // 16 MB into an empty library, whose secondary indexes are built at the
    // finish; 64 MB where they take rows one by one. The finish puts back the
    // connection's own.
    const auto cacheSize = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(StoreTestPeer::db(*store), "PRAGMA cache_size", -1, &st, nullptr);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return n;
    };
    const qint64 own = cacheSize();
    struct Case {
        const char* name;
        QStringList roots;
        qint64 during;
    };
    const Case cases[] = {
        {"first scan into an empty library", {"/first"}, -16384},
        {"re-scan of a root that holds rows", {"/first"}, -65536},
        {"first scan of a root beside rows", {"/second"}, -65536},
    };
    qint64 scanId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->beginScan(c.roots, ++scanId);
        EXPECT_EQ(cacheSize(), c.during);
        writeMany(c.roots.first(), 100);
        store->finishScan(false);
        EXPECT_EQ(cacheSize(), own);
    }
    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 200);
}

TEST_F(ScanSecondaryIndexesTest, ASmallLibrarysBuildsSortSmallRunsOnTheWritersOwnThreadAndTheSettingsComeBack)
{
    // The statements the scan writer runs, in order, as SQLite starts them.
    struct Seen {
        std::mutex lock;
        QStringList sql;
    } seen;
    sqlite3* writer = StoreTestPeer::db(*store);
    const auto writerSetting = [&](const char* pragma) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(writer, pragma, -1, &st, nullptr);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    // Another value than any the finish sets, so putting it back shows.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA threads=2", nullptr, nullptr, nullptr), SQLITE_OK);
    const qint64 own = writerSetting("PRAGMA threads");
    ASSERT_EQ(own, 2);
    const qint64 ownCache = writerSetting("PRAGMA cache_size");
    sqlite3_trace_v2(
        writer, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* x) {
            auto* s = static_cast<Seen*>(ctx);
            std::lock_guard<std::mutex> l(s->lock);
            s->sql << QString::fromUtf8(static_cast<const char*>(x)).simplified();
            return 0;
        },
        &seen);
    store->beginScan({"/first"}, 1);
    writeMany("/first", 100);
    store->finishScan(false);
    sqlite3_trace_v2(writer, 0, nullptr, nullptr);

    // The settings in force when each index is built: helper threads cost a
    // library of a hundred rows more than they save, and the sorter sorts
    // runs of 1 MB.
    QString threads, cache;
    QStringList built;
    for (const QString& sql : std::as_const(seen.sql)) {
        if (sql.startsWith("PRAGMA threads="))
            threads = sql;
        if (sql.startsWith("PRAGMA cache_size="))
            cache = sql;
        if (sql.startsWith("CREATE INDEX"))
            built << threads + ' ' + cache;
    }
    EXPECT_EQ(built.size(), kSecondaryCount);
    for (const QString& setting : std::as_const(built))
        EXPECT_EQ(setting, "PRAGMA threads=0; PRAGMA cache_size=-1024;");
    EXPECT_EQ(writerSetting("PRAGMA threads"), own);
    EXPECT_EQ(writerSetting("PRAGMA cache_size"), ownCache);
    EXPECT_EQ(column(kAllIndexes), schemaIndexes);
}
