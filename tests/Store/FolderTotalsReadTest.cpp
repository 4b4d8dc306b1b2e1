// The pass that reads the folder totals from an index: read in one slice or in
// several side by side, every folder's entries and listing are the same, and
// a slice whose own connection sees other rows than the caller's (a commit in
// between) is read in the caller's state.
#include "Model/Store/FolderTotalsRead.h"
#include "Model/Store/StoreSql.h"

#include "tests/Store/StoreFixture.h"

#include <QMap>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

class FolderTotalsReadTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Folders at three depths, files in each, and gaps in the row ids.
        QList<ScannedFile> rows{folderEntry("/h"), folderEntry("/h/a"), folderEntry("/h/a/deep"), folderEntry("/h/b"),
                                folderEntry("/h/empty")};
        for (int i = 0; i < 40; ++i) {
            const QString folder = i % 3 == 0 ? "/h/a" : i % 3 == 1 ? "/h/b" : "/h/a/deep";
            rows << entry(folder + "/f" + QString::number(i) + ".bin", 10 + i, 1000 + 10 * i);
        }
        rows << entry("/top.txt", 7, 5000);
        add(rows);
        exec("DELETE FROM file WHERE path LIKE '%5.bin'");
        exec("INSERT OR REPLACE INTO dir_index(path, name, listed_whole_at) VALUES('/h', 'h', 9000)");
        conn = StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READONLY, 5000);
        ASSERT_NE(conn, nullptr);
    }
    void TearDown() override
    {
        sqlite3_close_v2(conn);
        StoreTest::TearDown();
    }

    sqlite3* openReader() const { return StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READONLY, 5000); }
    qint64 maxRowid() { return count("SELECT max(rowid) FROM file"); }

    struct Read {
        int rc = SQLITE_ERROR;
        QMap<QString, QList<DirChild>> entries;            // folder -> its entries
        QMap<QString, std::optional<FolderListing>> listed; // folder -> its listing
    };
    // One pass in `slices` on `conn`, in a read transaction of its own.
    Read readIn(int slices, const std::function<sqlite3*()>& open)
    {
        Read out;
        EXPECT_TRUE(StoreSql::exec(conn, "BEGIN"));
        const std::optional<StoreSql::TableMark> mark = StoreSql::tableMark(conn, {"file"});
        EXPECT_TRUE(mark && mark->counted);
        const qint64 highest = maxRowid();
        FolderTotals totals;
        FolderListings listings;
        out.rc = FolderTotalsRead::read(conn, *mark, highest, slices, open, totals, listings);
        StoreSql::endRead(conn);
        for (const char* folder : {"", "/h", "/h/a", "/h/a/deep", "/h/b", "/h/empty"}) {
            out.entries.insert(folder, totals.children(QString::fromLatin1(folder), 2000, 1200));
            out.listed.insert(folder, listings.of(*folder ? folder : "/"));
        }
        return out;
    }

    sqlite3* conn = nullptr;
};

} // namespace

TEST_F(FolderTotalsReadTest, EveryNumberOfSlicesGivesTheRowsOfOnePass)
{
    const Read one = readIn(1, [this] { return openReader(); });
    ASSERT_EQ(one.rc, SQLITE_DONE);
    // What one pass gives, as the rows say.
    ASSERT_EQ(one.entries.value("/h").size(), 2);
    EXPECT_EQ(one.entries.value("/h/a").size(), 13 + 1); // its 14 files less f15, and deep
    EXPECT_EQ(one.entries.value("").size(), 2);
    ASSERT_TRUE(one.listed.value("/h").has_value());
    EXPECT_EQ(one.listed.value("/h")->listedAt, 9000);
    EXPECT_EQ(one.listed.value("/h")->emptyFolders, QStringList{"empty"});
    EXPECT_EQ(one.entries.value("/h").first().bytes + one.entries.value("/h").last().bytes,
              store->bytesUnder("/h"));

    for (int slices : {2, 3, 5, 64}) {
        SCOPED_TRACE(slices);
        // The slices open their connections on several threads at once.
        std::atomic<int> opened{0};
        const Read sliced = readIn(slices, [&] {
            ++opened;
            return openReader();
        });
        EXPECT_EQ(sliced.rc, SQLITE_DONE);
        EXPECT_EQ(opened, slices - 1);
        EXPECT_EQ(sliced.entries, one.entries);
        EXPECT_EQ(sliced.listed, one.listed);
    }
    // With no other connection to be had, the caller's reads every slice.
    const Read alone = readIn(4, [] { return nullptr; });
    EXPECT_EQ(alone.rc, SQLITE_DONE);
    EXPECT_EQ(alone.entries, one.entries);
    EXPECT_EQ(alone.listed, one.listed);
}

TEST_F(FolderTotalsReadTest, ASliceSeeingALaterCommitIsReadInTheCallersState)
{
    const Read before = readIn(1, [this] { return openReader(); });
    // A file is written after the caller's read began and before the other
    // connections are opened: they would see it, the caller does not.
    // The connections are opened on several threads at once: one writes.
    std::once_flag write;
    bool written = false;
    const Read sliced = readIn(3, [&] {
        std::call_once(write, [&] {
            // Through the write queue: a scan's finish would wait for the
            // caller's read to end before copying the log.
            exec("INSERT INTO file(path, name, size, modified, is_dir) VALUES('/h/b/later.bin', 'later.bin', 100000, "
                 "9999, 0)");
            written = true;
        });
        return openReader();
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(sliced.rc, SQLITE_DONE);
    EXPECT_EQ(sliced.entries, before.entries);
    EXPECT_EQ(sliced.listed, before.listed);
    // The next pass has it.
    const Read after = readIn(3, [this] { return openReader(); });
    ASSERT_FALSE(after.entries.value("/h/b").isEmpty());
    EXPECT_EQ(after.entries.value("/h/b").first().name, "later.bin");
}
