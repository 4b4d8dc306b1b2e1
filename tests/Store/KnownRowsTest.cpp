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
            rows.reserve(kRows, size_t(kRows) * 32);
        for (int i = 0; i < kRows; ++i)
            rows.insert(pathOf(i), KnownRows::Row{i + 1, 1000 + i, 10 * i, i % 3, i % 7 == 0});
        // A second row for a path already there changes nothing.
        rows.insert(pathOf(42), KnownRows::Row{999999, 1, 1, 1, true});
        ASSERT_EQ(rows.size(), size_t(kRows));

        for (int i = 0; i < kRows; ++i) {
            const KnownRows::Row* row = rows.find(pathOf(i));
            ASSERT_NE(row, nullptr) << pathOf(i);
            EXPECT_EQ(row->rowid, i + 1);
            EXPECT_EQ(row->modified, 1000 + i);
            EXPECT_EQ(row->size, 10 * i);
            EXPECT_EQ(row->scanId, i % 3);
            EXPECT_EQ(row->isDir, i % 7 == 0);
        }
        EXPECT_EQ(rows.find("/home/u/f1/file-1.tx"), nullptr); // a prefix of a stored path
        EXPECT_EQ(rows.find("/home/u/f1/file-1.txt/"), nullptr);
        EXPECT_EQ(rows.find(pathOf(kRows)), nullptr);
        EXPECT_EQ(rows.find(""), nullptr);

        std::map<std::string, qint64> visited;
        rows.forEach([&](std::string_view path, const KnownRows::Row& row) {
            EXPECT_TRUE(visited.emplace(std::string(path), row.rowid).second) << path;
        });
        ASSERT_EQ(visited.size(), size_t(kRows));
        for (int i = 0; i < kRows; i += 997)
            EXPECT_EQ(visited.at(pathOf(i)), i + 1);

        rows.clear();
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(rows.find(pathOf(1)), nullptr);
        rows.insert("/again", KnownRows::Row{7, 0, 0, 0, false});
        ASSERT_NE(rows.find("/again"), nullptr);
        EXPECT_EQ(rows.find("/again")->rowid, 7);
    }
}

TEST(KnownRows, EmptyTableFindsNothing)
{
    const KnownRows rows;
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.find("/anything"), nullptr);
    int calls = 0;
    rows.forEach([&](std::string_view, const KnownRows::Row&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(KnownRows, ClearHandsBackItsMemoryAndTheTableFillsAgain)
{
    KnownRows rows;
    rows.reserve(5000, 5000 * 40);
    for (int i = 0; i < 5000; ++i)
        rows.insert(pathOf(i), KnownRows::Row{i + 1, 0, 0, 0, false});
    ASSERT_GT(rows.heldBytes(), 5000u * 40);

    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.heldBytes(), 0u);
    EXPECT_EQ(rows.find(pathOf(1)), nullptr);

    rows.insert(pathOf(1), KnownRows::Row{2, 0, 0, 0, false});
    ASSERT_NE(rows.find(pathOf(1)), nullptr);
    EXPECT_EQ(rows.find(pathOf(1))->rowid, 2);
}
