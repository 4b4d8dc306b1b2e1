// Full-text name index: install on an empty index, build over an existing one,
// the marker, and the triggers that keep file_fts in step with `file`.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

class NameIndexTest : public StoreTest {
protected:
    QStringList nameHits(const QStringList& terms)
    {
        return pathsOf(store->searchFTS(terms, std::nullopt, std::nullopt, 100, "file.path"));
    }
    QStringList triggers()
    {
        return column("SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'file_fts%' ORDER BY name");
    }
};

} // namespace

TEST_F(NameIndexTest, EmptyIndexInstallsTriggersAndMarksWithoutABuild)
{
    EXPECT_FALSE(store->ftsBuilt());
    EXPECT_TRUE(store->installFTSTriggers());
    EXPECT_TRUE(store->markFTSBuilt());
    EXPECT_TRUE(store->ftsBuilt());
    EXPECT_EQ(triggers(), (QStringList{"file_fts_ad", "file_fts_ai", "file_fts_au"}));

    scan({"/docs"}, {entry("/docs/Quarterly-Report.pdf"), entry("/docs/notes.txt"), entry("/docs/report 2024.doc")});
    // Three characters from the middle of a name match, in any case; two never do.
    EXPECT_EQ(nameHits({"ter"}), QStringList{"/docs/Quarterly-Report.pdf"});
    EXPECT_EQ(nameHits({"REP"}), (QStringList{"/docs/Quarterly-Report.pdf", "/docs/report 2024.doc"}));
    EXPECT_EQ(nameHits({"re"}), QStringList{});
    EXPECT_EQ(nameHits({"rep", "2024"}), QStringList{"/docs/report 2024.doc"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_fts"), 3);
}

TEST_F(NameIndexTest, RenameAndDeleteKeepTheIndexInStep)
{
    store->installFTSTriggers();
    store->markFTSBuilt();
    scan({"/d"}, {entry("/d/alpha.txt"), entry("/d/bravo.txt"), entry("/d/charlie.txt")}, 1);

    // A changed entry's upsert sets the name again (update trigger); a direct
    // rename too; a file gone at a complete scan leaves the index.
    ScannedFile renamed = entry("/d/alpha.txt", 99);
    renamed.name = "omega.txt";
    scan({"/d"}, {renamed, entry("/d/charlie.txt")}, 2);
    exec("UPDATE file SET name='zulu.txt' WHERE path='/d/charlie.txt'");

    EXPECT_EQ(nameHits({"alp"}), QStringList{});
    EXPECT_EQ(nameHits({"ome"}), QStringList{"/d/alpha.txt"});
    EXPECT_EQ(nameHits({"bra"}), QStringList{});
    EXPECT_EQ(nameHits({"cha"}), QStringList{});
    EXPECT_EQ(nameHits({"zul"}), QStringList{"/d/charlie.txt"});
    // The external-content index agrees with its table.
    exec("INSERT INTO file_fts(file_fts) VALUES('integrity-check')");
}

TEST_F(NameIndexTest, BuildOverAnExistingIndexSetsTheMarkerLast)
{
    add({entry("/x/holiday.jpg"), entry("/x/invoice.pdf")});
    EXPECT_FALSE(store->ftsBuilt());
    EXPECT_EQ(nameHits({"lid"}), QStringList{}); // nothing indexed before the build

    LogCapture log;
    EXPECT_TRUE(store->buildFTS());
    EXPECT_TRUE(store->ftsBuilt());
    EXPECT_EQ(nameHits({"lid"}), QStringList{"/x/holiday.jpg"});
    EXPECT_EQ(triggers().size(), 3);
    add({entry("/x/receipt.pdf")});
    EXPECT_EQ(nameHits({"cei"}), QStringList{"/x/receipt.pdf"});
    // A repeated build or installation is harmless.
    EXPECT_TRUE(store->buildFTS());
    EXPECT_TRUE(store->installFTSTriggers());
    EXPECT_EQ(nameHits({"voi"}), QStringList{"/x/invoice.pdf"});
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(NameIndexTest, FailedBuildLeavesTheMarkerUnset)
{
    add({entry("/x/holiday.jpg")});
    // A table that cannot be rebuilt stands in for a failing build.
    exec("DROP TABLE file_fts");
    exec("CREATE TABLE file_fts(name TEXT)");
    LogCapture log;
    EXPECT_FALSE(store->buildFTS());
    EXPECT_FALSE(store->ftsBuilt());
    EXPECT_EQ(triggers(), QStringList{});
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().first().startsWith(
        "Korvane SQLite error during INSERT INTO file_fts(file_fts) VALUES('rebuild');: "));
}

TEST_F(NameIndexTest, OnlyTheMarkerTextOneCountsAsBuilt)
{
    const struct {
        const char* value;
        bool built;
    } cases[] = {{"'1'", true}, {"1", true}, {"'0'", false}, {"'true'", false}, {"NULL", false}, {"' 1'", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        exec(QString("INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built',%1)").arg(c.value));
        EXPECT_EQ(store->ftsBuilt(), c.built);
    }
}
