// The scan's in-memory table of the index's rows: every row found by its
// path through the table's growth, the first row of a path kept, absent
// paths and prefixes of stored paths not found, and every row visited once.
#include "Model/Store/KnownRows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string pathOf(int i) { return "/home/u/f" + std::to_string(i % 97) + "/file-" + std::to_string(i) + ".txt"; }

} // namespace

TEST(KnownRows, FindsEveryRowThroughGrowthAndKeepsTheFirstOfAPath)
{
    struct Case {
        const char* name;
        bool reserved;
    };
    for (const Case c : {Case{"grown row by row", false}, Case{"reserved first", true}}) {
        SCOPED_TRACE(c.name);
        constexpr int kRows = 50000; // several doublings past the first 1,024 slots
        KnownRows rows;
        if (c.reserved)
            rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.insert(pathOf(i), KnownRows::Row{i + 1, 1000 + i, 10 * i, i % 3, i % 7 == 0});
        // A second row for a path already there changes nothing.
        rows.insert(pathOf(42), KnownRows::Row{999999, 1, 1, 1, true});
        ASSERT_EQ(rows.size(), size_t(kRows));

        for (int i = 0; i < kRows; ++i) {
            const std::optional<KnownRows::Row> row = rows.find(pathOf(i));
            ASSERT_TRUE(row) << pathOf(i);
            EXPECT_EQ(row->rowid, i + 1);
            EXPECT_EQ(row->modified, 1000 + i);
            EXPECT_EQ(row->size, 10 * i);
            EXPECT_EQ(row->scanId, i % 3);
            EXPECT_EQ(row->isDir, i % 7 == 0);
        }
        EXPECT_FALSE(rows.find("/home/u/f1/file-1.tx")); // a prefix of a stored path
        EXPECT_FALSE(rows.find("/home/u/f1/file-1.txt/"));
        EXPECT_FALSE(rows.find(pathOf(kRows)));
        EXPECT_FALSE(rows.find(""));

        std::map<std::string, qint64> visited;
        rows.forEach([&](std::string_view path, const KnownRows::Row& row) {
            EXPECT_TRUE(visited.emplace(std::string(path), row.rowid).second) << path;
        });
        ASSERT_EQ(visited.size(), size_t(kRows));
        for (int i = 0; i < kRows; i += 997)
            EXPECT_EQ(visited.at(pathOf(i)), i + 1);

        rows.clear();
        EXPECT_TRUE(rows.empty());
        EXPECT_FALSE(rows.find(pathOf(1)));
        rows.insert("/again", KnownRows::Row{7, 0, 0, 0, false});
        ASSERT_TRUE(rows.find("/again"));
        EXPECT_EQ(rows.find("/again")->rowid, 7);
    }
}

TEST(KnownRows, EmptyTableFindsNothing)
{
    const KnownRows rows;
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(rows.find("/anything"));
    int calls = 0;
    rows.forEach([&](std::string_view, const KnownRows::Row&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(KnownRows, ClearHandsBackItsMemoryAndTheTableFillsAgain)
{
    KnownRows rows;
    rows.reserve(5000);
    for (int i = 0; i < 5000; ++i)
        rows.insert(pathOf(i), KnownRows::Row{i + 1, 0, 0, 0, false});
    ASSERT_GT(rows.heldBytes(), 5000u * 40);

    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.heldBytes(), 0u);
    EXPECT_FALSE(rows.find(pathOf(1)));

    rows.insert(pathOf(1), KnownRows::Row{2, 0, 0, 0, false});
    ASSERT_TRUE(rows.find(pathOf(1)));
    EXPECT_EQ(rows.find(pathOf(1))->rowid, 2);
}

// A path is kept as its folder and its name: rows of one name in different
// folders, a folder that is the start of another's name, the root's own
// entries, a path without a slash and one ending in a slash are all rows of
// their own, found by their whole path and handed back whole.
TEST(KnownRows, PathsThatShareFoldersOrNamesAreRowsOfTheirOwn)
{
    const std::vector<std::string> paths = {
        "/home/u/a/notes.txt", "/home/u/b/notes.txt", "/home/u/ab/notes.txt", "/home/u/a/b/notes.txt",
        "/home/u/a",           "/home/u/a/",          "/notes.txt",           "/",
        "notes.txt",           "",                    "/home/u/a/notes.txt.bak",
    };
    KnownRows rows;
    for (size_t i = 0; i < paths.size(); ++i)
        rows.insert(paths[i], KnownRows::Row{qint64(i) + 1, 0, 0, 0, false});
    ASSERT_EQ(rows.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::optional<KnownRows::Row> row = rows.find(paths[i]);
        ASSERT_TRUE(row) << "'" << paths[i] << "'";
        EXPECT_EQ(row->rowid, qint64(i) + 1) << "'" << paths[i] << "'";
    }
    for (const char* absent : {"/home/u/c/notes.txt", "/home/u/notes.txt", "/home/u/a/notes", "home/u/a/notes.txt",
                               "//notes.txt", "/home/u//a/notes.txt"})
        EXPECT_FALSE(rows.find(absent)) << absent;
    std::map<std::string, qint64> visited;
    rows.forEach([&](std::string_view path, const KnownRows::Row& row) { visited.emplace(std::string(path), row.rowid); });
    ASSERT_EQ(visited.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(visited.at(paths[i]), qint64(i) + 1) << "'" << paths[i] << "'";
}

// The rows of a deep tree hold each folder once: the whole table, slots and
// rows included, holds less than its paths' bytes alone.
TEST(KnownRows, AFoldersPathIsHeldOnceForItsRows)
{
    const std::string deep = "/home/someone/Documents/projects/2024/quarterly-reports/northern-region/drafts/"
                             "shared-with-the-finance-team/before-the-review";
    constexpr int kRows = 100000;
    KnownRows rows;
    rows.reserve(kRows); // as the scan reserves
    size_t pathBytes = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::string path = deep + "/folder-" + std::to_string(i / 100) + "/file-" + std::to_string(i) + ".txt";
        pathBytes += path.size();
        rows.insert(path, KnownRows::Row{i + 1, 0, 0, 0, false});
    }
    ASSERT_EQ(rows.size(), size_t(kRows));
    EXPECT_LT(rows.heldBytes(), pathBytes) << pathBytes << " bytes of paths";
}
