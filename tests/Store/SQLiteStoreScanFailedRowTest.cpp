// A changed row that cannot be stored costs only itself: the rows written
// with it in the same multi-row statement are stored, and the failure is logged.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

TEST_F(StoreTest, ScanRowThatFailsLosesOnlyItself)
{
    exec("CREATE TRIGGER refuse BEFORE INSERT ON file WHEN new.name LIKE 'boom%' BEGIN SELECT RAISE(ABORT,'no'); END;");
    QList<ScannedFile> files;
    for (int i = 0; i < 600; ++i)
        files << entry(i % 250 == 100 ? QString("/src/boom%1").arg(i) : QString("/src/f%1.txt").arg(i));
    LogCapture log;
    scan({"/src"}, files, 1);

    // boom100 and boom350 sit in two different 256-row statements.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 598);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file WHERE name LIKE 'boom%'"), 0);
    EXPECT_EQ(log.lines().count("Korvane SQLite error during sqlite3_step: no"), 2);
}
