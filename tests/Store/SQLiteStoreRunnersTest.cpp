// Statement runners, row mapping, the read lock and the scan/maintenance condition.
#include "Model/Store/SQLiteStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Builds a fresh store holding eleven known rows for each test, then drives the store's internals
// through StoreTestPeer and compares the results with those rows. The first tests cover the
// statement runners: failed statements, limits, argument binding and the mapping of columns to
// fields. The last two use a second thread to show that foreground reads exclude each other, and
// that scans and maintenance do too.
class StoreRunners : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<SQLiteStore>();
        QStringList inserts;
        // Row i has size i and modified 1700000000 + i. Its access time is 0 for odd i and
        // 1700000100 + i for even i, so f2 carries 1700000002 and 1700000102.
        for (int i = 1; i <= 10; ++i)
            inserts << QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,"
                                      "accessed) VALUES('/r/f%1.txt','f%1.txt','txt','Documents',%1,%2,0,0,%3);")
                           .arg(i)
                           .arg(1700000000 + i)
                           .arg(i % 2 ? 0 : 1700000100 + i);
        // The eleventh row supplies the NULL cases and leaves accessed out. Its size of 5 ties
        // with f5, so it stays out of the three smallest rows and of size <= 2.
        inserts << "INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir) "
                   "VALUES('/r/pkg.app',NULL,NULL,NULL,5,1,1,1);";
        for (const QString& s : inserts)
            ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(*store, s)) << s.toStdString();
    }
    // Declared before the store so that it is destroyed after it.
    TempHome home;
    std::unique_ptr<SQLiteStore> store;
};

} // namespace

TEST_F(StoreRunners, FailuresGiveEmptyResultsAndLogNothing)
{
    LogCapture log;
    EXPECT_TRUE(StoreTestPeer::rows(*store, "SELEC nonsense", {}, 10).empty());
    EXPECT_EQ(StoreTestPeer::scalar(*store, "SELECT count(*) FROM no_such_table"), 0);
    // This statement is valid but matches no row, so it gives the same 0 as the missing table
    // above.
    EXPECT_EQ(StoreTestPeer::scalar(*store, "SELECT size FROM file WHERE path='/none'"), 0);
    EXPECT_TRUE(StoreTestPeer::kvRows(*store, "SELECT broken(").empty());
    EXPECT_TRUE(StoreTestPeer::ids(*store, "SELECT rowid FROM nowhere").isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(StoreRunners, RowsStopAtLimitAndBindArgumentsInOrder)
{
    // The SQL has no LIMIT clause: the limit argument alone cuts the eleven rows to sizes 1, 2 and
    // 3.
    const auto three = StoreTestPeer::rows(*store, QString(SQLiteStore::cols) + " ORDER BY size", {}, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].size, 1);
    EXPECT_EQ(three[2].size, 3);

    const auto bound = StoreTestPeer::rows(
        *store, QString(SQLiteStore::cols) + " WHERE ext = ?1 AND name = ?2", {"txt", "f4.txt"}, 100);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].path, "/r/f4.txt");

    EXPECT_EQ(StoreTestPeer::scalar(*store, "SELECT count(*) FROM file WHERE ext = ?", {"txt"}), 10);
    // SQLite sorts NULL first in ascending order, so the package's group comes before txt.
    const auto kv = StoreTestPeer::kvRows(*store, "SELECT ext, count(*) FROM file GROUP BY ext ORDER BY ext");
    ASSERT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv[0].first, ""); // NULL reads as empty text
    EXPECT_EQ(kv[0].second, 1);
    EXPECT_EQ(kv[1], std::make_pair(QString("txt"), qint64(10)));
    EXPECT_EQ(StoreTestPeer::ids(*store, "SELECT rowid FROM file WHERE size <= 2").size(), 2);
}

TEST_F(StoreRunners, RowMappingOfStandardAndJoinedSelections)
{
    const auto pkg = StoreTestPeer::rows(*store, QString(SQLiteStore::cols) + " WHERE path='/r/pkg.app'", {}, 1);
    ASSERT_EQ(pkg.size(), 1u);
    EXPECT_EQ(pkg[0].name, "");
    EXPECT_EQ(pkg[0].ext, "");
    // Unlike name and ext, a NULL group stays distinguishable from empty text.
    EXPECT_FALSE(pkg[0].group.has_value());
    EXPECT_TRUE(pkg[0].isPackage);
    EXPECT_TRUE(pkg[0].isDir);
    EXPECT_EQ(pkg[0].accessed, 0);

    const auto f2 = StoreTestPeer::rows(*store, QString(SQLiteStore::cols) + " WHERE path='/r/f2.txt'", {}, 1);
    ASSERT_EQ(f2.size(), 1u);
    EXPECT_EQ(f2[0].group.value_or("?"), "Documents");
    EXPECT_EQ(f2[0].modified, 1700000002.0);
    EXPECT_EQ(f2[0].accessed, 1700000102.0);
    EXPECT_GT(f2[0].id, 0);

    // The joined selection with a trailing score: the tenth place is not an access time.
    const auto joined = StoreTestPeer::rows(
        *store,
        QStringLiteral("SELECT %1, 99 AS score %2 WHERE file.path='/r/f2.txt'")
            .arg(SQLiteStore::selectCols, SQLiteStore::fromJoin),
        {}, 1);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].path, "/r/f2.txt");
    // The row has a stored access time of 1700000102, so 0 shows that neither it nor the score of
    // 99 reached this field.
    EXPECT_EQ(joined[0].accessed, 0);
}

TEST_F(StoreRunners, ForegroundReadsAreReentrantAndSerialised)
{
    // Re-entrant: a read inside a read on the same thread does not deadlock.
    const qint64 nested = StoreTestPeer::foreground(*store, [&](sqlite3*) {
        return StoreTestPeer::scalar(*store, "SELECT count(*) FROM file");
    });
    EXPECT_EQ(nested, 11);

    // Serialised: while one thread is inside a read, another thread's read waits.
    std::atomic<bool> inside{false}, release{false}, otherDone{false};
    std::thread holder([&] {
        StoreTestPeer::foreground(*store, [&](sqlite3*) {
            inside = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        });
    });
    // The second reader may start only once the lock is held; otherwise it could finish first and
    // the check below would fail.
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread other([&] {
        StoreTestPeer::scalar(*store, "SELECT 1");
        otherDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A non-fatal check, because returning early would destroy joinable threads and terminate the
    // process.
    EXPECT_FALSE(otherDone);
    // Must come before the joins: the holder loops until it sees this, and the other reader waits
    // for the holder.
    release = true;
    holder.join();
    other.join();
    EXPECT_TRUE(otherDone);
}

TEST_F(StoreRunners, ScanAndMaintenanceExcludeEachOther)
{
    // The hold pair runs on the test's thread, the wait pair on a second one.
    struct Case {
        const char* name;
        void (SQLiteStore::*holdEnter)();
        void (SQLiteStore::*holdLeave)();
        void (SQLiteStore::*waitEnter)();
        void (SQLiteStore::*waitLeave)();
    };
    const Case cases[] = {
        {"scan waits for maintenance", &SQLiteStore::enterMaintenance, &SQLiteStore::leaveMaintenance,
         &SQLiteStore::enterScan, &SQLiteStore::leaveScan},
        {"maintenance waits for scan", &SQLiteStore::enterScan, &SQLiteStore::leaveScan,
         &SQLiteStore::enterMaintenance, &SQLiteStore::leaveMaintenance},
        {"second scan waits for first", &SQLiteStore::enterScan, &SQLiteStore::leaveScan, &SQLiteStore::enterScan,
         &SQLiteStore::leaveScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // std::unique_ptr has no ->* operator, so the member pointers are called through a
        // reference.
        SQLiteStore& s = *store;
        (s.*c.holdEnter)();
        std::atomic<bool> entered{false};
        std::thread waiter([&] {
            (s.*c.waitEnter)();
            // Set between entering and leaving, so it stays false for as long as the enter call
            // blocks.
            entered = true;
            (s.*c.waitLeave)();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered);
        (s.*c.holdLeave)();
        // The waiter also leaves before it ends, so the next case starts with nothing held.
        waiter.join();
        EXPECT_TRUE(entered);
    }
}
