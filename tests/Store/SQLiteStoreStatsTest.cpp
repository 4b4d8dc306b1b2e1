// Library statistics: per-source scopes, type groups, extension histograms,
// size thresholds, the database's size and the Glacier totals.
#include "tests/Store/StoreFixture.h"

#include <QFileInfo>

namespace {

class StatsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        const std::optional<QString> docs = QString("Documents"), images = QString("Images");
        add({folderEntry("/Vol/my_disk"), entry("/Vol/my_disk/a.pdf", 100, 1000, docs),
             entry("/Vol/my_disk/sub/b.PDF", 200, 5000, docs), entry("/Vol/my_disk/c.jpg", 300, 9000, images),
             entry("/Vol/myXdisk/d.pdf", 1000, 9000, docs), entry("/vol/my_disk/e.pdf", 2000, 9000, docs),
             entry("/Vol/my_disk2/f.jpg", 4000, 9000, images), entry("/Vol/my_disk/noext", 7, 9000, docs)});
        store->saveAnalysis("/Vol/my_disk/a.pdf", "", {}, "Text");
        store->saveAnalysis("/Vol/my_disk/c.jpg", "", {}, "Vision");
        store->saveAnalysis("/Vol/myXdisk/d.pdf", "", {}, "Text");
        store->saveAnalysis("/Vol/my_disk/gone.pdf", "", {}, "Text"); // no file row any more
    }
};

} // namespace

TEST_F(StatsTest, IndexStatsScopesEachSourceExactly)
{
    const QString disk = "/Vol/my_disk";
    const auto st = store->indexStats({disk, "/Vol"}, {disk}, 0);
    EXPECT_EQ(st.total, 7);
    EXPECT_EQ(st.groups.value("Documents"), 5);
    EXPECT_EQ(st.groups.value("Images"), 2);
    EXPECT_EQ(st.size, store->sizeBytes());
    EXPECT_GT(st.size, 0);
    // Files only, the folder row is not counted; /Vol/myXdisk, /Vol/my_disk2 and
    // /vol/my_disk are not below.
    EXPECT_EQ(st.rootCounts.value(disk), 4);
    EXPECT_EQ(st.rootCounts.value("/Vol"), 6);
    EXPECT_FALSE(st.rootEnriched.contains("/Vol")); // only selected sources get the rest
    // Its analysed files: not the analysis of a file the index no longer holds.
    EXPECT_EQ(st.rootEnriched.value(disk), 2);
    EXPECT_EQ(st.rootBytes.value(disk), 607);
    EXPECT_TRUE(st.rootRecentBytes.isEmpty());

    const auto recent = store->indexStats({}, {disk}, 5000);
    EXPECT_EQ(recent.rootRecentBytes.value(disk), 507);
    EXPECT_TRUE(recent.rootCounts.isEmpty());
}

TEST_F(StatsTest, GroupAndEnrichedCountsUnderAScope)
{
    const auto all = store->groupCountsUnder("/Vol/my_disk", {"Documents", "Images", "Audio"});
    EXPECT_EQ(all.value("Documents"), 3);
    EXPECT_EQ(all.value("Images"), 1);
    ASSERT_TRUE(all.contains("Audio"));
    EXPECT_EQ(all.value("Audio"), 0);

    const auto enriched = store->enrichedGroupCountsUnder("/Vol/my_disk", {"Documents", "Images"});
    EXPECT_EQ(enriched.value("Documents"), 1);
    EXPECT_EQ(enriched.value("Images"), 1);
}

TEST_F(StatsTest, IndexedAndEnrichedCountsByPrefixAndExtension)
{
    struct Case {
        std::optional<QString> prefix;
        std::optional<QStringList> exts;
        qint64 indexed, enriched;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 7, 3},
        {QString(""), QStringList{}, 7, 3},
        {QString("/Vol/my_disk"), std::nullopt, 4, 2},
        {QString("/Vol/my_disk"), QStringList{"PDF"}, 2, 1},
        {std::nullopt, QStringList{"jpg", "x') OR 1=1 --"}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.value_or("<none>").toStdString());
        EXPECT_EQ(store->indexedCount(c.prefix, c.exts), c.indexed);
        EXPECT_EQ(store->enrichedCount(c.prefix, c.exts), c.enriched);
    }
}

TEST_F(StatsTest, SizeThresholdsAndExtensionHistograms)
{
    EXPECT_EQ(store->sizeStatsOver(0, {}), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(store->sizeStatsOver(200, {"PDF"}), std::make_pair(qint64(3), qint64(3200)));
    EXPECT_EQ(store->sizeStatsOver(0, {"jpg", "pdf"}), std::make_pair(qint64(6), qint64(7600)));
    EXPECT_EQ(store->sizeStatsOver(0, {"pdf' OR '1'='1"}), std::make_pair(qint64(0), qint64(0)));

    const auto docs = store->extCounts("Documents", std::nullopt);
    ASSERT_EQ(docs.size(), 1u); // pdf and PDF fold together; no empty extension
    EXPECT_EQ(docs[0], std::make_pair(QString("pdf"), qint64(4)));
    EXPECT_EQ(store->extCounts("Documents", QString("/Vol/my_disk"))[0].second, 2);

    // At most 60 extensions, ties in alphabetical order.
    QList<ScannedFile> many;
    for (int i = 0; i < 70; ++i)
        many << entry(QString("/many/f.e%1").arg(i, 2, 10, QChar('0')), 1, 1, QString("Other"));
    many << entry("/many/g.e69", 1, 1, QString("Other"));
    add(many);
    const auto other = store->extCounts("Other", QString("/many"));
    ASSERT_EQ(other.size(), 60u);
    EXPECT_EQ(other[0], std::make_pair(QString("e69"), qint64(2)));
    EXPECT_EQ(other[1].first, "e00");
    EXPECT_EQ(other[59].first, "e58");
}

TEST_F(StatsTest, TypeBreakdownsLargestFirst)
{
    const auto all = store->typeBreakdown();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, "Images");
    EXPECT_EQ(all[0].size, 4300);
    EXPECT_EQ(all[1].name, "Documents");
    EXPECT_EQ(all[1].count, 5);

    const auto scoped = store->typeBreakdown(QString("/Vol/my_disk"));
    ASSERT_EQ(scoped.size(), 2);
    EXPECT_EQ(scoped[0].name, "Documents");
    EXPECT_EQ(scoped[0].size, 307);
    // An empty scope keeps the test, which holds every absolute path.
    EXPECT_EQ(store->typeBreakdown(QString("")).size(), 2);
    EXPECT_EQ(store->typeBreakdown(QString("/nowhere")).size(), 0);
}

TEST_F(StatsTest, GlacierTotalsAndDatabaseSize)
{
    EXPECT_EQ(store->glacierStats().count, 0);
    exec("INSERT INTO glacier(orig_path,orig_size,comp_size) VALUES('/a',1000,300),('/b',500,NULL)");
    const auto g = store->glacierStats();
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.orig, 1500);
    EXPECT_EQ(g.comp, 300);

    qint64 files = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        files += QFileInfo(store->dbPath() + suffix).size();
    EXPECT_EQ(store->sizeBytes(), files);
}
