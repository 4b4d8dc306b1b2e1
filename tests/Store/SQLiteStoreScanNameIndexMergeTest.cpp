// A first scan that keeps the name index up to date beside other rows turns the
// index's automatic segment merging off while it runs; every way it ends (and a
// process that ends mid-scan) leaves the setting as it was and the index
// complete. (Into an empty library a first scan builds the index after its rows
// instead: SQLiteStoreScanNameIndexAfterRowsTest.cpp.)
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

#include <optional>

namespace {

const QString kAutomerge = "SELECT v FROM file_fts_config WHERE k='automerge'";
const QString kHeld = "SELECT value FROM meta WHERE key='fts_automerge_held'";

class ScanNameIndexMergeTest : public NewLibraryTest {
protected:
    // The index agrees with the table row by row, and a fragment finds through
    // it exactly the names that hold it.
    void expectIndexComplete()
    {
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
        for (const char* fragment : {"t-1", "999", "report-2500"}) {
            SCOPED_TRACE(fragment);
            const QStringList viaIndex = column(QString("SELECT f.path FROM file f JOIN file_fts ON file_fts.rowid = "
                                                        "f.rowid WHERE file_fts MATCH '\"%1\"' ORDER BY f.path")
                                                    .arg(fragment));
            const QStringList viaTable =
                column(QString("SELECT path FROM file WHERE name LIKE '%%1%' ORDER BY path").arg(fragment));
            EXPECT_FALSE(viaTable.isEmpty());
            EXPECT_TRUE(viaIndex == viaTable) << viaIndex.size() << " names through the index, " << viaTable.size()
                                              << " in the table";
        }
    }
};

} // namespace

TEST_F(ScanNameIndexMergeTest, FirstScanHoldsMergingAndEveryEndPutsItBack)
{
    enum class End { complete, cancelled, incomplete };
    struct Case {
        const char* name;
        End end;
        std::optional<int> automergeBefore; // none: FTS5's default (4)
    };
    const Case cases[] = {
        {"complete", End::complete, std::nullopt},
        {"cancelled", End::cancelled, std::nullopt},
        {"walk incomplete", End::incomplete, std::nullopt},
        {"complete, merging set to 8 before", End::complete, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM file");
        exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
        add({entry("/elsewhere/old-report.txt")});
        if (c.automergeBefore)
            exec(QString("INSERT INTO file_fts(file_fts, rank) VALUES('automerge', %1)").arg(*c.automergeBefore));
        const QString before = text(kAutomerge);
        LogCapture log;
        store->beginScan({"/first"}, 1);
        writeMany("/first", 19999);
        EXPECT_EQ(text(kAutomerge), before); // nothing committed yet
        writeMany("/first/more", 6001);
        EXPECT_EQ(text(kAutomerge), "0");
        EXPECT_EQ(text(kHeld), QString::number(c.automergeBefore.value_or(4)));
        if (c.end == End::incomplete)
            store->markIncomplete();
        store->finishScan(c.end == End::cancelled);

        EXPECT_EQ(text(kAutomerge), QString::number(c.automergeBefore.value_or(4)));
        EXPECT_TRUE(text(kHeld).isEmpty());
        EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 26001);
        expectIndexComplete();
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    }
}

TEST_F(ScanNameIndexMergeTest, OtherScansLeaveMergingAlone)
{
    struct Case {
        const char* name;
        bool nameIndexTriggers;
        QString root;
    };
    // The first row makes /lib a re-scan; a first scan without the triggers
    // keeps no name index, so it has nothing to hold.
    const Case cases[] = {
        {"re-scan of a root that holds rows", true, "/lib"},
        {"first scan without the name-index triggers", false, "/new"},
    };
    qint64 scanId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM file");
        add({entry("/lib/old.txt")});
        if (!c.nameIndexTriggers)
            exec("DROP TRIGGER file_fts_ai");
        store->beginScan({c.root}, ++scanId);
        writeMany(c.root, 26000);
        EXPECT_TRUE(text(kAutomerge).isEmpty());
        store->finishScan(false);
        EXPECT_TRUE(text(kAutomerge).isEmpty());
        EXPECT_TRUE(text(kHeld).isEmpty());
    }
}

TEST_F(ScanNameIndexMergeTest, InterruptedFirstScanGetsMergingBackAtTheNextStart)
{
    enum class Start { indexBuilt, indexToBuild, anotherFirstScanFirst };
    struct Case {
        const char* name;
        Start start;
    };
    const Case cases[] = {
        {"index built: triggers installed again", Start::indexBuilt},
        {"index marked for a rebuild", Start::indexToBuild},
        {"another first scan runs before the start-up step", Start::anotherFirstScanFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM file");
        exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
        add({entry("/elsewhere/old-report.txt")});
        store->beginScan({"/first"}, 1);
        writeMany("/first", 25000); // the first batch committed, with merging off
        store.reset();              // the process ends mid-scan: no finishScan

        const QString dbPath = home.korvaneData() + "/korvane.sqlite";
        ASSERT_EQ(SqliteFile::queryText(dbPath, kAutomerge), "0");
        ASSERT_EQ(SqliteFile::queryText(dbPath, kHeld), "4");

        LogCapture log;
        store = std::make_unique<SQLiteStore>();
        if (c.start == Start::anotherFirstScanFirst) {
            // It finds merging already off and must not take that for the setting to restore.
            // (20,001 rows before it: merging is held at its second batch boundary.)
            store->beginScan({"/second"}, 2);
            writeMany("/second", 45000);
            EXPECT_EQ(text(kHeld), "4");
            store->finishScan(false);
        } else if (c.start == Start::indexToBuild) {
            exec("DELETE FROM meta WHERE key='fts_built'");
            EXPECT_TRUE(store->buildFTS());
        } else {
            EXPECT_TRUE(store->installFTSTriggers());
        }
        EXPECT_EQ(text(kAutomerge), "4");
        EXPECT_TRUE(text(kHeld).isEmpty());
        expectIndexComplete();
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    }
}
