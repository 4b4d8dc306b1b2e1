// Handing back the connections' page caches: what a large write and a large
// read leave cached goes, and a connection in use keeps what it holds.
#include "tests/Store/StoreFixture.h"

#include <sqlite3.h>

#include <map>
#include <thread>

namespace {

constexpr qint64 kMB = 1024 * 1024;

qint64 cacheUsed(sqlite3* conn)
{
    int current = 0, highest = 0;
    EXPECT_EQ(sqlite3_db_status(conn, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0), SQLITE_OK);
    return current;
}

class StoreCaches : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // About 8 MB through the write queue, 20,000 rows through the scan writer,
        // and a foreground read of all of it.
        exec("CREATE TABLE bulk(x BLOB)");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 20000) "
             "INSERT INTO bulk SELECT randomblob(400) FROM n");
        QList<ScannedFile> files;
        for (int i = 0; i < 20000; ++i)
            files << entry(QString("/home/u/Documents/folder-%1/report-%2.txt").arg(i / 100).arg(i), i, 1000 + i);
        scan({"/home/u"}, files);
        const qint64 read = StoreTestPeer::foreground(*store, [](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c, "SELECT sum(length(x)) FROM bulk", -1, &st, nullptr);
            const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
            sqlite3_finalize(st);
            return n;
        });
        ASSERT_EQ(read, 20000 * 400);
    }

    std::map<std::string, qint64> caches()
    {
        std::map<std::string, qint64> out;
        for (const auto& [name, conn] : StoreTestPeer::connections(*store))
            if (conn)
                out[name] = cacheUsed(conn);
        return out;
    }
};

} // namespace

TEST_F(StoreCaches, ReleaseEmptiesTheCachesALargeWriteAndReadFilled)
{
    const auto before = caches();
    for (const char* filled : {"write queue", "scan writer", "foreground reads"})
        ASSERT_GT(before.at(filled), 1 * kMB) << filled;
    qint64 held = 0;
    for (const auto& [name, bytes] : before)
        held += bytes;

    const qint64 released = store->releaseCaches();

    for (const auto& [name, bytes] : caches())
        EXPECT_LT(bytes, 64 * 1024) << name;
    EXPECT_GT(released, held - 5 * 64 * 1024);
    EXPECT_LE(released, held);
    // The index reads as before.
    EXPECT_EQ(count("SELECT count(*) FROM file WHERE name LIKE 'report-%'"), 20000);
    EXPECT_EQ(store->releaseCaches(), 0);
}

TEST_F(StoreCaches, AConnectionInUseOrInsideAWriteKeepsItsCache)
{
    struct Case {
        const char* name;
        bool holdQueue;  // another thread is using the write queue's connection
        bool openWrite;  // the write queue's connection is inside a write
    };
    for (const Case& c : {Case{"held", true, false}, Case{"inside a write", false, true}}) {
        SCOPED_TRACE(c.name);
        exec("SELECT count(*) FROM bulk"); // fills the write queue's cache again
        if (c.openWrite)
            exec("BEGIN IMMEDIATE; INSERT INTO bulk VALUES(zeroblob(10))");
        const qint64 writerBefore = caches().at("write queue");
        ASSERT_GT(writerBefore, 1 * kMB);
        qint64 released = 0;
        {
            std::unique_lock<std::mutex> held;
            if (c.holdQueue)
                held = StoreTestPeer::holdWriteQueue(*store);
            // From another thread, as the scan's and the pass's ends call it.
            std::thread([&] { released = store->releaseCaches(); }).join();
        }
        EXPECT_GE(caches().at("write queue"), writerBefore);
        EXPECT_LT(caches().at("foreground reads"), 64 * 1024);
        if (c.openWrite)
            exec("COMMIT");
        store->releaseCaches();
        EXPECT_LT(caches().at("write queue"), 64 * 1024);
    }
}
