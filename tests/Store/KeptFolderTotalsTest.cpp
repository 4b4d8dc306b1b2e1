// Folder totals kept in the index: their bytes give back the totals and the
// listings of the pass they were summed in, bytes cut short or of another
// layout are refused, and a store takes kept totals only while the file rows
// are those they were summed from: after any change its answers are those of
// a fresh pass again.
#include "Model/Store/FolderTotalsRead.h"
#include "Model/Store/KeptFolderTotals.h"
#include "Model/Store/StoreSql.h"

#include "tests/Store/StoreFixture.h"

#include <QMap>

#include <cstring>

#include <optional>

namespace {

const char* const kFolders[] = {"", "/h", "/h/a", "/h/a/deep", "/h/b", "/h/empty", "/nowhere"};

class KeptFolderTotalsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        QList<ScannedFile> rows{folderEntry("/h", 700), folderEntry("/h/a", 710), folderEntry("/h/a/deep", 720),
                                folderEntry("/h/b", 730), folderEntry("/h/empty", 740)};
        for (int i = 0; i < 40; ++i) {
            const QString folder = i % 3 == 0 ? "/h/a" : i % 3 == 1 ? "/h/b" : "/h/a/deep";
            rows << entry(folder + "/f" + QString::number(i) + ".bin", 10 + i, 1000 + 10 * i);
        }
        rows << entry("/top.txt", 7, 5000);
        add(rows);
        exec("INSERT OR REPLACE INTO dir_index(path, name, listed_whole_at) VALUES('/h', 'h', 9000)");
    }

    struct Answers {
        QMap<QString, QList<DirChild>> entries;            // folder -> its entries, at two cut-offs
        QMap<QString, std::optional<FolderListing>> listed; // folder -> its listing
        bool operator==(const Answers&) const = default;
    };
    static Answers answersOf(FolderTotals& totals, const FolderListings& listings)
    {
        Answers out;
        for (const char* folder : kFolders) {
            // The second cut-off moves the recent sums through the files' order.
            out.entries.insert(QString::fromLatin1(folder) + "@1200",
                               totals.children(QString::fromLatin1(folder), 2000, 1200));
            out.entries.insert(QString::fromLatin1(folder) + "@1100",
                               totals.children(QString::fromLatin1(folder), 2000, 1100));
            out.listed.insert(folder, listings.of(*folder ? folder : "/"));
        }
        return out;
    }
    // A fresh pass over the index as it is now; its bytes in `body` when asked.
    Answers freshPass(std::string* body = nullptr)
    {
        sqlite3* conn = StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READONLY, 5000);
        EXPECT_NE(conn, nullptr);
        EXPECT_TRUE(StoreSql::exec(conn, "BEGIN"));
        const std::optional<StoreSql::TableMark> mark = StoreSql::tableMark(conn, {"file"});
        FolderTotals totals;
        FolderListings listings;
        EXPECT_EQ(FolderTotalsRead::read(conn, mark.value_or(StoreSql::TableMark{}),
                                         count("SELECT max(rowid) FROM file"), 1, nullptr, totals, listings),
                  SQLITE_DONE);
        if (body)
            *body = KeptFolderTotals::encode(totals, listings);
        StoreSql::endRead(conn);
        sqlite3_close_v2(conn);
        return answersOf(totals, listings);
    }
    // What the store answers for every folder (and the listings it hands the tree).
    Answers storeAnswers()
    {
        Answers out;
        QStringList folders;
        for (const char* folder : kFolders)
            folders << (*folder ? QString::fromLatin1(folder) : QStringLiteral("/"));
        for (const qint64 cut : {1200, 1100}) {
            std::vector<std::optional<FolderListing>> listings;
            const std::vector<QList<DirChild>> rows = store->directoryChildrenOf(folders, 2000, cut, &listings);
            StoreTestPeer::waitForKeptFolderTotals(*store);
            for (qsizetype i = 0; i < folders.size(); ++i) {
                out.entries.insert(QString::fromLatin1(kFolders[i]) + "@" + QString::number(cut), rows[size_t(i)]);
                out.listed.insert(QString::fromLatin1(kFolders[i]), listings[size_t(i)]);
            }
        }
        return out;
    }
    void reopen()
    {
        store.reset();
        store = std::make_unique<SQLiteStore>();
    }
    qint64 fileChanges() { return count("SELECT n FROM change_count WHERE name = 'file'"); }
    // Replaces the kept row with `body` at change count `changes`, past the store.
    void keepRow(qint64 changes, const std::string& body)
    {
        sqlite3* conn = StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READWRITE, 5000);
        ASSERT_NE(conn, nullptr);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn,
                                     "INSERT OR REPLACE INTO folder_totals_kept(id, file_changes, body) "
                                     "VALUES(1, ?1, ?2)",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(s, 1, changes);
        sqlite3_bind_blob64(s, 2, body.data(), body.size(), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close_v2(conn);
    }
    // Totals of one made-up file under /h/a, for telling kept totals from summed ones.
    static std::string madeUpBody()
    {
        FolderTotals totals;
        totals.addFile("/h/a/made-up.bin", 123456, 4000);
        totals.finish();
        return KeptFolderTotals::encode(totals, FolderListings());
    }
};

} // namespace

TEST_F(KeptFolderTotalsTest, TheBytesGiveBackTheTotalsAndListingsOfThePass)
{
    std::string body;
    const Answers fresh = freshPass(&body);
    ASSERT_EQ(fresh.entries.value("/h/a@1200").size(), 14 + 1);
    ASSERT_TRUE(fresh.listed.value("/h").has_value());
    ASSERT_EQ(fresh.listed.value("/h")->emptyFolders, QStringList{"empty"});

    FolderTotals totals;
    FolderListings listings;
    ASSERT_TRUE(KeptFolderTotals::decode(body, totals, listings));
    // What the scan listed whole comes from the index each time.
    sqlite3* conn = StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READONLY, 5000);
    ASSERT_EQ(FolderTotalsRead::finishWithListed(conn, totals, true, listings), SQLITE_DONE);
    sqlite3_close_v2(conn);
    EXPECT_EQ(answersOf(totals, listings), fresh);
    EXPECT_EQ(totals.fileCount(), 41);
}

TEST_F(KeptFolderTotalsTest, BytesCutShortOrOfAnotherLayoutAreRefused)
{
    std::string body;
    freshPass(&body);
    std::string otherTag = body;
    otherTag[3] = '0';
    // Written by a build whose structures differ: another hash of their files.
    std::string otherLayout = body;
    otherLayout[10] = otherLayout[10] == 'a' ? 'b' : 'a';
    std::string longer = body;
    longer.push_back('\0');
    // A folder that is its own parent: "/x" (the second folder, after the
    // root's fixed fields and empty path) names itself.
    FolderTotals badParent;
    badParent.addFile("/x/y.bin", 1, 1);
    badParent.finish();
    std::string orphan = KeptFolderTotals::encode(badParent, FolderListings());
    // The tag (4 letters, the layout's 16, two widths) and the byte order, the
    // folders' number, the root.
    const size_t secondParent = 22 + 4 + 8 + 44;
    const qint32 itself = 1;
    std::memcpy(orphan.data() + secondParent, &itself, sizeof itself);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", std::string()},
                 {"another tag", otherTag},
                 {"another layout", otherLayout},
                 {"a byte more", longer},
                 {"a folder its own parent", orphan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderTotals totals;
        FolderListings listings;
        EXPECT_FALSE(KeptFolderTotals::decode(c.bytes, totals, listings));
        EXPECT_EQ(totals.fileCount(), 0);
    }
    // Cut anywhere, the bytes are never taken.
    for (size_t cut = 0; cut < body.size(); ++cut) {
        FolderTotals totals;
        FolderListings listings;
        ASSERT_FALSE(KeptFolderTotals::decode(std::string_view(body).substr(0, cut), totals, listings)) << cut;
        ASSERT_EQ(totals.fileCount(), 0) << cut;
    }
}

TEST_F(KeptFolderTotalsTest, AStoreTakesKeptTotalsOnlyAtTheChangeCountTheyWereSummedAt)
{
    // The first store sums the totals and keeps them at the rows' count.
    const Answers fresh = freshPass();
    EXPECT_EQ(storeAnswers(), fresh);
    ASSERT_EQ(count("SELECT count(*) FROM folder_totals_kept"), 1);
    EXPECT_EQ(count("SELECT file_changes FROM folder_totals_kept"), fileChanges());

    // A store opened on the unchanged index answers from the kept row.
    reopen();
    EXPECT_EQ(storeAnswers(), fresh);
    keepRow(fileChanges(), madeUpBody());
    reopen();
    ASSERT_EQ(storeAnswers().entries.value("/h/a@1200").size(), 1);
    EXPECT_EQ(storeAnswers().entries.value("/h/a@1200").first().name, "made-up.bin");

    // Each change of the rows the totals read leaves the kept row stale: the
    // next store, and the one already open, answer as a fresh pass does.
    const char* const changes[] = {
        "INSERT INTO file(path, name, size, modified, is_dir) VALUES('/h/b/new.bin', 'new.bin', 5000, 1300, 0)",
        "UPDATE file SET size = 99999 WHERE path = '/h/a/f0.bin'",
        "UPDATE file SET modified = 1 WHERE path = '/h/a/deep/f2.bin'",
        "DELETE FROM file WHERE path = '/top.txt'",
        "UPDATE file SET path = '/h/empty/moved.bin' WHERE path = '/h/b/f1.bin'",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        keepRow(fileChanges(), madeUpBody());
        exec(change);
        const Answers now = freshPass();
        EXPECT_EQ(storeAnswers(), now);
        reopen();
        EXPECT_EQ(storeAnswers(), now);
        // The store kept them again, at the new count.
        EXPECT_EQ(count("SELECT file_changes FROM folder_totals_kept"), fileChanges());
    }
    // What the scan listed whole is read each time, kept totals or not.
    exec("INSERT OR REPLACE INTO dir_index(path, name, listed_whole_at) VALUES('/h/a', 'a', 9100)");
    reopen();
    const Answers listedToo = freshPass();
    ASSERT_TRUE(listedToo.listed.value("/h/a").has_value());
    EXPECT_EQ(storeAnswers(), listedToo);
}

TEST_F(KeptFolderTotalsTest, KeptTotalsAreSummedAgainAfterAScanChangesFiles)
{
    // Scans write file rows through the scan writer, which counts its own
    // batches (no triggers): every kind of change must leave the kept
    // totals stale for the store that is open and for the next one.
    const struct {
        const char* what;
        QStringList roots;
        QList<ScannedFile> files;
    } scans[] = {
        {"a file added", {}, {entry("/h/b/new.bin", 5000, 1300)}},
        {"a file grown", {}, {entry("/h/a/f0.bin", 99999, 1000)}},
        {"a file's time moved", {}, {entry("/h/a/deep/f20.bin", 30, 1)}},
        {"a folder's files gone", {"/h/a/deep"}, {folderEntry("/h/a/deep", 720)}},
        {"a folder new with files", {}, {folderEntry("/h/c", 750), entry("/h/c/x.bin", 77, 1250)}},
    };
    qint64 scanId = 100;
    for (const auto& s : scans) {
        SCOPED_TRACE(s.what);
        // Kept at the rows as they are now.
        reopen();
        const Answers before = freshPass();
        EXPECT_EQ(storeAnswers(), before);
        ASSERT_EQ(count("SELECT file_changes FROM folder_totals_kept"), fileChanges());
        reopen();
        ASSERT_EQ(storeAnswers(), before);

        scan(s.roots, s.files, ++scanId);
        const Answers after = freshPass();
        ASSERT_NE(after, before);
        EXPECT_EQ(storeAnswers(), after);
        reopen();
        EXPECT_EQ(storeAnswers(), after);
    }
}

TEST_F(KeptFolderTotalsTest, AnIndexWithoutKeptTotalsOrWithUnreadableOnesIsSummed)
{
    const Answers fresh = freshPass();
    // An index from before the table: the store makes it at its open, sums
    // the totals and keeps them.
    exec("DROP TABLE folder_totals_kept");
    reopen();
    EXPECT_EQ(storeAnswers(), fresh);
    EXPECT_EQ(count("SELECT file_changes FROM folder_totals_kept"), fileChanges());

    // Bytes that are not totals, at the count of the rows: refused, summed.
    keepRow(fileChanges(), std::string("not folder totals"));
    reopen();
    EXPECT_EQ(storeAnswers(), fresh);

    // A reader that cannot see the table (an index opened read-only by a
    // build from before it) sums the rows.
    exec("DROP TABLE folder_totals_kept");
    sqlite3* conn = StoreSql::openConnection(store->dbPath(), SQLITE_OPEN_READONLY, 5000);
    ASSERT_NE(conn, nullptr);
    FolderTotals totals;
    FolderListings listings;
    EXPECT_FALSE(KeptFolderTotals::load(conn, fileChanges(), totals, listings));
    EXPECT_EQ(totals.fileCount(), 0);
    sqlite3_close_v2(conn);
}
