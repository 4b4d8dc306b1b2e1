// The job queue's reads of files still to enrich: keyset paging over equal
// modification seconds, and a failed query told apart from an empty answer.
#include "Model/Store/SQLiteStore.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class EnrichBatchChecked : public ::testing::Test {
protected:
    void add(const QString& path, double modified)
    {
        ScannedFile f;
        f.path = path;
        f.name = path.section('/', -1);
        f.ext = f.name.section('.', -1);
        f.size = 1;
        f.modified = modified;
        store.write(f);
    }

    TempHome home;
    SQLiteStore store;
};

} // namespace

TEST_F(EnrichBatchChecked, PagesNewestFirstAcrossEqualSecondsWithoutRepeatsOrGaps)
{
    store.beginScan({"/lib"}, 1);
    add("/lib/old.txt", 100);
    for (int i = 0; i < 5; ++i)
        add(QString("/lib/same%1.txt").arg(i), 500);
    add("/lib/new.txt", 900);
    add("/lib/Other/x.txt", 700); // outside the scope below (case matters)
    store.finishScan(false);

    QStringList seen;
    qint64 afterMod = std::numeric_limits<qint64>::max();
    qint64 afterRow = std::numeric_limits<qint64>::max();
    for (int guard = 0; guard < 10; ++guard) {
        const auto batch = store.enrichBatchChecked(afterMod, afterRow, {}, std::nullopt, QString("/lib"), {"txt"}, 2);
        ASSERT_TRUE(batch);
        if (batch->empty())
            break;
        for (const ScannedFile& f : *batch)
            seen << f.name;
        afterMod = qint64(batch->back().modified);
        afterRow = batch->back().id;
    }
    // Equal seconds come by descending row id, and a page boundary between
    // them (after same4, same3) loses nothing.
    EXPECT_EQ(seen, QStringList({"new.txt", "x.txt", "same4.txt", "same3.txt", "same2.txt", "same1.txt",
                                 "same0.txt", "old.txt"}));

    const auto scoped = store.enrichRemainingChecked({}, std::nullopt, QString("/lib/other"), {"txt"});
    ASSERT_TRUE(scoped);
    EXPECT_EQ(*scoped, 0);
}

TEST_F(EnrichBatchChecked, AFailedQueryIsNotAnEmptyAnswer)
{
    store.beginScan({"/lib"}, 1);
    add("/lib/a.txt", 100);
    store.finishScan(false);
    const auto none = store.enrichBatchChecked(std::nullopt, std::nullopt, {}, std::nullopt, QString("/nowhere"), {}, 30);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(store, "DROP TABLE analysis"));
    EXPECT_FALSE(store.enrichBatchChecked(std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, {}, 30));
    EXPECT_FALSE(store.enrichRemainingChecked({}, std::nullopt, std::nullopt, {"txt"}));
}
