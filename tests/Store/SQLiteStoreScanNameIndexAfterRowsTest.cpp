// A first scan into an empty library builds the name index once after its
// rows: names are found in the table meanwhile (in this process through
// searchFTS, elsewhere because the marker is away), and every way the scan
// ends leaves the index complete and marked, or marked for a rebuild.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kMarker = "SELECT COUNT(*) FROM meta WHERE key='fts_built' AND value='1'";
const QString kIndexed = "SELECT COUNT(*) FROM file_fts WHERE file_fts MATCH '\"report\"'";

class ScanNameIndexAfterRowsTest : public NewLibraryTest {
protected:
    QStringList found(const QString& fragment)
    {
        return pathsOf(store->searchFTS({fragment}, std::nullopt, std::nullopt, 100, "file.path"));
    }

    // The index agrees with the table, and a fragment finds through it exactly
    // the names that hold it.
    void expectIndexComplete()
    {
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
        const QStringList viaIndex = column("SELECT f.path FROM file f JOIN file_fts ON file_fts.rowid = f.rowid "
                                            "WHERE file_fts MATCH '\"t-1999\"' ORDER BY f.path");
        const QStringList viaTable = column("SELECT path FROM file WHERE name LIKE '%t-1999%' ORDER BY path");
        EXPECT_FALSE(viaTable.isEmpty());
        EXPECT_EQ(viaIndex, viaTable);
    }
};

} // namespace

TEST_F(ScanNameIndexAfterRowsTest, NamesAreFoundInTheTableUntilTheIndexIsBuiltAfterTheRows)
{
    LogCapture log;
    store->beginScan({"/first"}, 1);
    store->write(entry("/first/holiday-plan.odt"));
    writeMany("/first", 19999); // the first batch commits

    // Committed rows are found by name; other processes see no marker and
    // match names in the table; the index holds none of the scan's rows.
    EXPECT_EQ(count(kMarker), 0);
    EXPECT_TRUE(store->ftsBuilt());
    EXPECT_EQ(found("holiday"), (QStringList{"/first/holiday-plan.odt"}));
    EXPECT_EQ(count(kIndexed), 0);

    store->write(entry("/first/more/holiday-photos.zip"));
    writeMany("/first/more", 2000);
    store->finishRows(false);
    EXPECT_EQ(found("holiday"), (QStringList{"/first/holiday-plan.odt", "/first/more/holiday-photos.zip"}));
    EXPECT_EQ(count(kIndexed), 0);

    store->finishIndexes();
    EXPECT_EQ(count(kMarker), 1);
    EXPECT_TRUE(store->ftsBuilt());
    EXPECT_EQ(count(kIndexed), 21999);
    expectIndexComplete();
    EXPECT_EQ(found("holiday"), (QStringList{"/first/holiday-plan.odt", "/first/more/holiday-photos.zip"}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();

    // Later rows go in through the triggers again.
    add({entry("/first/holiday-notes.txt")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_fts WHERE file_fts MATCH '\"holiday\"'"), 3);
}

TEST_F(ScanNameIndexAfterRowsTest, EveryEndLeavesTheIndexCompleteAndOnlyAnEmptyLibraryWaits)
{
    enum class End { complete, cancelled, incomplete, interrupted };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"complete", End::complete},
        {"cancelled", End::cancelled},
        {"walk incomplete", End::incomplete},
        {"the process ends mid-scan", End::interrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM file");
        exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
        store->beginScan({"/first"}, 1);
        writeMany("/first", 25000);
        EXPECT_EQ(count(kMarker), 0);
        if (c.end == End::interrupted) {
            store.reset();
            store = std::make_unique<SQLiteStore>();
            // The next start finds the marker away and builds the index,
            // and the build's scratch file goes.
            const QString scratch = store->dbPath() + "-names";
            QFile leftOver(scratch);
            ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
            leftOver.close();
            EXPECT_FALSE(store->ftsBuilt());
            EXPECT_TRUE(store->buildFTS());
            EXPECT_FALSE(QFile::exists(scratch));
            EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 20000);
        } else {
            if (c.end == End::incomplete)
                store->markIncomplete();
            store->finishScan(c.end == End::cancelled);
            EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 25000);
        }
        EXPECT_EQ(count(kMarker), 1);
        EXPECT_EQ(count(kIndexed), count("SELECT COUNT(*) FROM file"));
        expectIndexComplete();
    }

    // A first scan beside rows keeps the index batch by batch: the marker stays.
    store->beginScan({"/second"}, 2);
    writeMany("/second", 20000);
    EXPECT_EQ(count(kMarker), 1);
    EXPECT_EQ(count(kIndexed), count("SELECT COUNT(*) FROM file"));
    store->finishScan(false);
    expectIndexComplete();
}

// Meanwhile the index is built beside the scan in a scratch file next to the
// library, and copied in at the finish: it holds the scan's rows, and rows
// another connection adds between the rows' commit and the finish.
TEST_F(ScanNameIndexAfterRowsTest, TheIndexBuiltBesideTheScanHoldsEveryRowOfTheTable)
{
    const QString scratch = store->dbPath() + "-names";
    struct Case {
        const char* name;
        QString change; // run on another connection after the rows' commit
        QString foundAfter;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing", {}, "holiday", {"/first/holiday-plan.odt"}},
        {"a row added", "INSERT INTO file(path,name,ext,size,modified,is_dir) "
                        "VALUES('/first/holiday-extra.txt','holiday-extra.txt','txt',1,1,0)",
         "holiday", {"/first/holiday-extra.txt", "/first/holiday-plan.odt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        exec("DELETE FROM file");
        exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
        const QString mergeSetting = "SELECT group_concat(v) FROM file_fts_config WHERE k='automerge'";
        const QString ownMerging = text(mergeSetting);
        store->beginScan({"/first"}, 1);
        store->write(entry("/first/holiday-plan.odt"));
        writeMany("/first", 24999);
        EXPECT_TRUE(QFile::exists(scratch));
        store->finishRows(false);
        if (!c.change.isEmpty())
            exec(c.change);
        store->finishIndexes();

        EXPECT_FALSE(QFile::exists(scratch));
        // The copy's commit leaves its pages to the scan's checkpoints: once
        // every index is built they are in the database file, and the log
        // holds no more than the statistics written after its last checkpoint.
        EXPECT_LT(QFileInfo(store->dbPath() + "-wal").size(), count("SELECT SUM(length(block)) FROM file_fts_data"));
        EXPECT_EQ(count(kMarker), 1);
        EXPECT_EQ(count(kIndexed), count("SELECT COUNT(*) FROM file WHERE name LIKE '%report%'"));
        expectIndexComplete();
        // The scratch index merged nothing as it went; the index keeps its own setting.
        EXPECT_EQ(text(mergeSetting), ownMerging);
        EXPECT_EQ(found(c.foundAfter), c.expected);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
        // The writer's own triggers go on from the copied index.
        add({entry("/first/holiday-notes.txt")});
        EXPECT_EQ(count("SELECT COUNT(*) FROM file_fts WHERE file_fts MATCH '\"holiday-notes\"'"), 1);
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
    }
}
