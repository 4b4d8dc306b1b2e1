// Full-text name index: install on an empty index, build over an existing one,
// the marker, and the triggers that keep file_fts in step with `file`.
#include "Model/Store/StoreSql.h"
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

TEST_F(NameIndexTest, OrderedNameSearchGivesTheSameRowsWhicheverWayItRuns)
{
    // A fragment in four names of five (the search may then walk the order's
    // index), one in a handful (it fetches and sorts the matches), with many
    // ties in time and size. Every answer must equal the plain LIKE query.
    store->installFTSTriggers();
    store->markFTSBuilt();
    QList<ScannedFile> files;
    for (int i = 0; i < 400; ++i) {
        const QString name = i % 5 ? QString("Abc-%1.txt").arg(i) : QString("xyz-%1%2.txt").arg(i % 50 ? "" : "qqq").arg(i);
        files << entry(QString("/p/sub%1/%2").arg(i % 3).arg(name), i % 13, 1000 + i % 37,
                       QString(i % 2 ? "Documents" : "Images"));
    }
    scan({"/p"}, files);

    const QStringList orders{"file.modified DESC, file.rowid DESC", "file.modified ASC, file.rowid ASC",
                             "file.size DESC, file.rowid DESC", "file.size ASC, file.rowid ASC",
                             "file.name COLLATE NOCASE ASC, file.rowid ASC"};
    const struct {
        const char* fragment;
        std::optional<QString> group;
        std::optional<QString> scope;
    } searches[] = {
        {"abc", std::nullopt, std::nullopt}, {"ABC", std::nullopt, std::nullopt}, {"qqq", std::nullopt, std::nullopt},
        {"c-1", std::nullopt, std::nullopt}, {"abc", QString("Images"), std::nullopt}, {"abc", std::nullopt, QString("/p/sub1")},
    };
    for (const auto& s : searches)
        for (const QString& order : orders)
            for (const int limit : {1, 10, 1001}) {
                SCOPED_TRACE(QString("%1 %2 %3 %4 limit %5")
                                 .arg(s.fragment, s.group.value_or("-"), s.scope.value_or("-"), order)
                                 .arg(limit)
                                 .toStdString());
                QStringList args{FolderScope::containsPattern(s.fragment)};
                const QString expected =
                    QString("SELECT %1 FROM file WHERE file.name LIKE ? ESCAPE '\\'").arg(SQLiteStore::selectCols)
                    + StoreSql::andGroupAndScope(s.group, s.scope, args) + " ORDER BY " + order + " LIMIT "
                    + QString::number(limit);
                const QStringList want = pathsOf(StoreTestPeer::rows(*store, expected, args, limit));
                ASSERT_FALSE(want.isEmpty());
                EXPECT_EQ(pathsOf(store->searchFTS({s.fragment}, s.group, s.scope, limit, order)), want);
            }
}

TEST_F(NameIndexTest, InstallingAgainReplacesOnlyAnOlderUpdateTrigger)
{
    ASSERT_TRUE(store->installFTSTriggers());
    const qint64 schema = count("PRAGMA schema_version");
    // Installed and current: a later start changes no schema, so statements
    // of the other connections never have to prepare again.
    ASSERT_TRUE(store->installFTSTriggers());
    EXPECT_EQ(count("PRAGMA schema_version"), schema);

    // An update trigger of an earlier version (any change of a row) is replaced.
    exec("DROP TRIGGER file_fts_au");
    exec("CREATE TRIGGER file_fts_au AFTER UPDATE ON file BEGIN INSERT INTO file_fts(file_fts,rowid,name) "
         "VALUES('delete',old.rowid,old.name); INSERT INTO file_fts(rowid,name) VALUES(new.rowid,new.name); END;");
    ASSERT_TRUE(store->installFTSTriggers());
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name='file_fts_au' "
                    "AND sql LIKE '%AFTER UPDATE OF name ON file%'"),
              1);
}
