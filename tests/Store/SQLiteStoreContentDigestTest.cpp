// The content digests the exact-duplicate scan keeps between runs: written
// with the file's inode and device and read back all at once, and rows kept
// before those columns existed read back without them.
#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Every kept digest, by path.
std::vector<SQLiteStore::ContentDigest> keptDigestsOf(SQLiteStore& store)
{
    std::vector<SQLiteStore::ContentDigest> out;
    store.forEachContentDigest([&](const SQLiteStore::KeptDigest& d) {
        out.push_back({QString::fromUtf8(d.pathUtf8.data(), qsizetype(d.pathUtf8.size())), d.size, d.mtimeNs,
                       QString::fromLatin1(d.sha256.data(), qsizetype(d.sha256.size())), d.inode, d.device});
    });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

const QString kShaA(64, QLatin1Char('a'));
const QString kShaB(64, QLatin1Char('b'));

} // namespace

TEST(StoreContentDigests, KeptWithTheirFileAndReplacedPerPath)
{
    TempHome home;
    SQLiteStore store;
    store.storeDigests({{"/h/b é.bin", 10, 1000, kShaA, 7, 9}, {"/h/a", 20, 2000, kShaB, std::nullopt, std::nullopt}});
    store.storeDigests({{"/h/b é.bin", 11, 1001, kShaB, 8, 9}});
    const auto kept = keptDigestsOf(store);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].path, "/h/a");
    EXPECT_EQ(kept[0].size, 20);
    EXPECT_EQ(kept[0].sha256, kShaB);
    EXPECT_FALSE(kept[0].inode);
    EXPECT_FALSE(kept[0].device);
    EXPECT_EQ(kept[1].path, "/h/b é.bin");
    EXPECT_EQ(kept[1].size, 11);
    EXPECT_EQ(kept[1].mtimeNs, 1001);
    EXPECT_EQ(kept[1].sha256, kShaB);
    EXPECT_EQ(kept[1].inode, 8u);
    EXPECT_EQ(kept[1].device, 9u);
    EXPECT_EQ(store.cachedDigest("/h/b é.bin", 11, 1001), kShaB);
    EXPECT_FALSE(store.cachedDigest("/h/b é.bin", 10, 1000)) << "the older digest was replaced";
}

TEST(StoreContentDigests, DigestsKeptBeforeTheInodeColumnsReadBackWithoutThem)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.korvaneData()));
    const QString db = home.korvaneData() + "/korvane.sqlite";
    ASSERT_TRUE(SqliteFile::exec(db, {"CREATE TABLE content_digest(path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                                      "mtime_ns INTEGER NOT NULL, sha256 TEXT NOT NULL)",
                                      "INSERT INTO content_digest VALUES('/h/old', 5, 500, '" + kShaA + "')"}));
    SQLiteStore store;
    const auto kept = keptDigestsOf(store);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, "/h/old");
    EXPECT_EQ(kept[0].sha256, kShaA);
    EXPECT_FALSE(kept[0].inode);
    EXPECT_FALSE(kept[0].device);

    store.storeDigests({{"/h/new", 6, 600, kShaB, 1, 2}});
    EXPECT_EQ(keptDigestsOf(store).size(), 2u);
}
