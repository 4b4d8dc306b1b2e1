// Scan writer: unchanged rows only marked as seen, batch commits, removal of
// unseen rows after a complete walk only, case-sensitive root scopes.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ScanWriterTest : public StoreTest {
protected:
    // Callers depend on the order: index 1 is a.txt, index 2 is b.jpg, and the last two are the
    // folder sub and then c.pdf, so two removeLast() calls drop the file and its folder. Add new
    // entries with that in mind.
    QList<ScannedFile> source()
    {
        return {folderEntry("/src"), entry("/src/a.txt", 10, 1000.2, QString("Documents")),
                entry("/src/b.jpg", 20, 2000), folderEntry("/src/sub"), entry("/src/sub/c.pdf", 30, 3000)};
    }
};

// Opens the file on a connection of its own, as another process or queue would.
qint64 countFromOtherConnection(const QString& dbPath)
{
    // A separate connection sees only what the writer has committed, so the count shows where
    // batch boundaries fall. It stays -1 if the prepare or the step fails, which no expected count
    // equals. Finalizing a null statement and closing a null connection do nothing, so the failure
    // paths need no branches.
    sqlite3* c = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(c, "SELECT COUNT(*) FROM file", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close_v2(c);
    return n;
}

} // namespace

TEST_F(ScanWriterTest, FirstScanStoresEveryColumn)
{
    // The fractional times show that seconds are cut, not rounded: 1234.9 is stored as 1234 and
    // 1500.7 as 1500. The folder's ext is expected to be empty although its name ends in .app. In
    // SQL, joining with || gives NULL if any part is NULL, so the one string also proves that
    // every listed column was filled.
    ScannedFile pkg = entry("/src/Tool.app", 99, 1234.9, QString("Apps"), true);
    pkg.isPackage = true;
    pkg.accessed = 1500.7;
    scan({"/src"}, {pkg});
    EXPECT_EQ(text("SELECT path||'|'||name||'|'||ext||'|'||grp||'|'||size||'|'||modified||'|'||is_package||'|'||"
                   "scan_id||'|'||is_dir||'|'||accessed FROM file"),
              "/src/Tool.app|Tool.app||Apps|99|1234|1|1|1|1500");
    EXPECT_GT(count("SELECT indexed_at FROM file"), 1600000000);
}

TEST_F(ScanWriterTest, UnchangedRescanWritesNothingAndDeletesNothing)
{
    scan({"/src"}, source(), 1);
    // The 7 is a marker: a row written again would get a new indexed_at, so finding only 7
    // afterwards shows that no row was rewritten.
    exec("UPDATE file SET indexed_at = 7");
    const QStringList before = paths();

    // Same entries; a.txt's time moved within its second, and name case, group
    // and access time alone do not make an entry changed.
    QList<ScannedFile> again = source();
    // The first scan stored 1000.2 as second 1000, and 1000.9 falls in the same second, so the row
    // counts as unchanged.
    again[1].modified = 1000.9;
    again[2].name = "B.JPG";
    again[2].group = QString("Images");
    again[2].accessed = 5000;
    LogCapture log;
    scan({"/src"}, again, 2);

    EXPECT_EQ(paths(), before);
    // The second scan ran with id 2, yet the rows keep 1. A row's scan_id therefore names the scan
    // that last wrote it, not the last one that saw it, and cannot be used to decide which rows
    // have vanished.
    EXPECT_EQ(column("SELECT DISTINCT scan_id FROM file"), QStringList{"1"});
    EXPECT_EQ(column("SELECT DISTINCT indexed_at FROM file"), QStringList{"7"});
    EXPECT_EQ(text("SELECT name FROM file WHERE path='/src/b.jpg'"), "b.jpg");
    EXPECT_EQ(count("SELECT COUNT(*) FROM temp.sqlite_master"), 0); // seen marks live on the writer only
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ScanWriterTest, ARescanHandsBackTheRowsItComparedWithAndTheNextFindsThemAgain)
{
    QList<ScannedFile> files{folderEntry("/src")};
    // The files are spread over 40 folders by i % 40, so neighbours in the walk lie in different
    // folders. With the /src row this makes 2,001 entries whose rows the re-scan has to hold for
    // comparison.
    for (int i = 0; i < 2000; ++i)
        files << entry(QString("/src/folder-%1/a-long-file-name-%2.txt").arg(i % 40).arg(i), i, 1000 + i);
    scan({"/src"}, files, 1);
    exec("UPDATE file SET indexed_at = 7");
    // Two unchanged re-scans: each compares its entries with the rows it
    // started from, and neither keeps them once it is done.
    for (qint64 id : {2, 3}) {
        SCOPED_TRACE(id);
        scan({"/src"}, files, id);
        EXPECT_EQ(StoreTestPeer::knownRowsHeldBytes(*store), 0u);
        EXPECT_EQ(count("SELECT COUNT(*) FROM file"), files.size());
        EXPECT_EQ(column("SELECT DISTINCT indexed_at FROM file"), QStringList{"7"});
    }
}

TEST_F(ScanWriterTest, ChangedEntriesAreRewritten)
{
    scan({"/src"}, source(), 1);
    struct Case {
        const char* path;
        ScannedFile now;
    };
    // Each of the first two cases changes one compared value alone: a.txt goes from size 10 to 11
    // within the stored second 1000, and b.jpg keeps size 20 while its second goes from 2000 to
    // 2001. The next two keep the path and flip the folder flag.
    const Case cases[] = {
        {"size", entry("/src/a.txt", 11, 1000)},
        {"modified second", entry("/src/b.jpg", 20, 2001)},
        {"file became folder", folderEntry("/src/sub/c.pdf", 3000)},
        {"folder became file", entry("/src/sub", 0, 1000)},
        {"new entry", entry("/src/new.md", 1, 1)},
    };
    QList<ScannedFile> changed;
    for (const Case& c : cases)
        changed << c.now;
    scan({}, changed, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The scan_id of 2 is what proves the rewrite, since an unchanged row would still show 1.
        // For b.jpg the expected text is 2|20|2001|0.
        EXPECT_EQ(text(QString("SELECT scan_id||'|'||size||'|'||modified||'|'||is_dir FROM file WHERE path='%1'")
                           .arg(c.now.path)),
                  QString("2|%1|%2|%3").arg(c.now.size).arg(qint64(c.now.modified)).arg(c.now.isDir ? 1 : 0));
    }
}

TEST_F(ScanWriterTest, VanishedEntriesGoOnlyAfterACompleteWalk)
{
    // A file deleted from disk (and its folder row) is removed by the next
    // complete scan; a cancelled, incomplete or failing scan keeps it.
    enum class End { cancelled, incomplete, failedStatement, complete };
    struct Case {
        const char* name;
        End end;
        bool removed;
    };
    const Case cases[] = {
        {"cancelled", End::cancelled, false},
        {"walk incomplete", End::incomplete, false},
        {"a statement failed", End::failedStatement, false},
        {"complete", End::complete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be closed before its data folder is deleted and opened again after it.
        // Each case then starts from a new database, without the refusing trigger or the rows of
        // the case before.
        store.reset();
        QDir(home.korvaneData()).removeRecursively();
        store = std::make_unique<SQLiteStore>();

        scan({"/src"}, source(), 1);
        // This scan completes without writing a single file entry, yet the cases that keep c.pdf
        // need its row to survive. They rely on a finish that saw no entries removing no file
        // rows.
        store->beginScan({"/src"}, 1); // dir_index rows of the first scan
        store->writeDirIndex({{"/src", "src", 3, "a.txt b.jpg sub"}, {"/src/sub", "sub", 1, "c.pdf"}});
        store->finishScan(false);
        store->saveAnalysis("/src/sub/c.pdf", "kept", {}, "Text");

        QList<ScannedFile> now = source();
        now.removeLast(); // c.pdf is gone
        now.removeLast(); // and so is its folder
        // The complete scans above may already have left planner statistics. Dropping the table
        // means that finding it at the end can only be the work of the scan under test.
        exec("DROP TABLE IF EXISTS sqlite_stat1");
        // The trigger refuses only the entry named boom. RAISE(ABORT) undoes that one statement
        // and leaves the transaction open, so the other rows of the scan can still be committed,
        // but the failure alone must be enough to stop the removal of unseen rows.
        if (c.end == End::failedStatement)
            exec("CREATE TRIGGER refuse BEFORE INSERT ON file WHEN new.name='boom' BEGIN SELECT RAISE(ABORT,'no'); END;");
        LogCapture log;
        store->beginScan({"/src"}, 2);
        for (const ScannedFile& f : now)
            store->write(f);
        if (c.end == End::failedStatement)
            store->write(entry("/src/boom"));
        // Written in every case, also after the refused row: the check below expects scan_id 2 for
        // /src however the scan ended. The row for /src/sub is not written again, so it goes only
        // with a complete scan.
        store->writeDirIndex({{"/src", "src", 2, "a.txt b.jpg"}});
        if (c.end == End::incomplete)
            store->markIncomplete();
        store->finishScan(c.end == End::cancelled);

        const bool gone = !paths().contains("/src/sub/c.pdf");
        EXPECT_EQ(gone, c.removed);
        EXPECT_EQ(!paths().contains("/src/sub"), c.removed);
        EXPECT_EQ(count("SELECT COUNT(*) FROM dir_index WHERE path='/src/sub'"), c.removed ? 0 : 1);
        EXPECT_TRUE(paths().contains("/src/a.txt"));
        EXPECT_EQ(text("SELECT scan_id FROM dir_index WHERE path='/src'"), "2");
        // Other tables are left to maintenance.
        EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), 1);
        // Planner statistics only after a complete scan.
        EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name='sqlite_stat1'"), c.removed ? 1 : 0);
        if (c.end == End::failedStatement)
            EXPECT_TRUE(log.lines().contains("Korvane SQLite error during sqlite3_step: no")) << log.lines().join("\n").toStdString();
        else
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    }
}

TEST_F(ScanWriterTest, AnArchivedFileKeepsItsRowWhenTheWalkNoLongerFindsIt)
{
    // c.pdf went into a Glacier archive and its folder to the Trash; b.jpg was
    // deleted. The next complete scans (each compared with the rows it started
    // from) forget b.jpg and the folder, but c.pdf stays findable and marked.
    scan({"/src"}, source(), 1);
    store->markArchived("/src/Vesperin Glacier/sub.tar.zst", {{"/src/sub/c.pdf", "sub/c.pdf"}});
    const QList<ScannedFile> now = {folderEntry("/src"), entry("/src/a.txt", 10, 1000.2, QString("Documents"))};
    // The second round matters because its starting rows already lack b.jpg and the folder but
    // still hold c.pdf, unseen once more. The archive mark has to protect the row in each scan,
    // not just in the first after archiving.
    for (qint64 id : {2, 3}) {
        SCOPED_TRACE(id);
        scan({"/src"}, now, id);
        EXPECT_EQ(paths(), QStringList({"/src", "/src/a.txt", "/src/sub/c.pdf"}));
        const auto info = store->archivedInfo("/src/sub/c.pdf");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->archivePath, "/src/Vesperin Glacier/sub.tar.zst");
        EXPECT_EQ(info->entry, "sub/c.pdf");
        EXPECT_EQ(store->archivedPaths(QString("/src")), QStringList({"/src/sub/c.pdf"}));
    }
}

TEST_F(ScanWriterTest, RootScopeIsCaseSensitiveAndLiteral)
{
    struct Case {
        QString root;
        QStringList outside;
    };
    // The outside paths are ones a loose match would take in. A bare prefix /A/B also matches
    // /A/BC/x, and SQL LIKE ignores ASCII case, so it would match /a/b/x. In LIKE, _ stands for
    // any one character and % for any run, so /v/my_d would reach /v/myXd/x and /v/50% would reach
    // /v/500/x.
    const Case cases[] = {
        {"/A/B", {"/A/BC", "/A/BC/x", "/A/B2/x", "/a/b/x", "/A/b/x", "/A/B.txt"}},
        {"/v/my_d", {"/v/myXd/x", "/v/my_d2/x", "/v/my_dx"}},
        {"/v/50%", {"/v/50x/x", "/v/50%a/x", "/v/500/x"}},
        {"/v/back\\slash", {"/v/back\\slashy/x", "/v/backXslash/x"}},
        {"/A/B/", {"/A/BC/x"}}, // a trailing slash means the same folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        QList<ScannedFile> seed;
        for (const QString& p : c.outside)
            seed << entry(p);
        // Only the seeded paths lose the trailing slash; the scan below still gets the root as the
        // case spells it. For /A/B/ the stale rows are therefore stored under /A/B and must still
        // be found.
        QString inside = c.root;
        while (inside.endsWith('/'))
            inside.chop(1);
        seed << entry(inside + "/stale.txt") << entry(inside + "/sub/stale2.txt");
        add(seed);

        scan({c.root}, {entry(inside + "/kept.txt")}, 50);
        const QStringList now = paths();
        for (const QString& p : c.outside)
            EXPECT_TRUE(now.contains(p)) << p.toStdString();
        EXPECT_FALSE(now.contains(inside + "/stale.txt"));
        EXPECT_FALSE(now.contains(inside + "/sub/stale2.txt"));
        EXPECT_TRUE(now.contains(inside + "/kept.txt"));
        exec("DELETE FROM file");
    }
}

TEST_F(ScanWriterTest, CommitsEveryBatchOfWrittenRows)
{
    constexpr int batch = SQLiteStore::kScanBatchRows;
    const QString dbPath = store->dbPath();
    store->beginScan({"/big"}, 1);
    // With a batch of 20,000, 19,999 rows show 0 to the other connection and the next row makes
    // all 20,000 visible. The last 2,000 of the 42,000 stay hidden until finishScan commits them.
    const QList<int> checkpoints{batch - 1, batch, 2 * batch - 1, 2 * batch, 2 * batch + 2000};
    const QList<qint64> visible{0, batch, batch, 2 * batch, 2 * batch};
    int written = 0;
    for (int i = 0; i < checkpoints.size(); ++i) {
        for (; written < checkpoints[i]; ++written)
            store->write(entry(QString("/big/f%1.txt").arg(written)));
        EXPECT_EQ(countFromOtherConnection(dbPath), visible[i]) << "after " << written << " rows";
    }
    store->finishScan(false);
    EXPECT_EQ(countFromOtherConnection(dbPath), 2 * batch + 2000);

    // Seen marks of unchanged rows do not count toward a batch.
    store->beginScan({"/big"}, 2);
    // These 6,000 rows are unchanged. If they counted, the batch would fill at the 14,000th new
    // row and the other connection would already see more than 42,000.
    for (int i = 0; i < 6000; ++i)
        store->write(entry(QString("/big/f%1.txt").arg(i)));
    for (int i = 0; i < batch - 1; ++i)
        store->write(entry(QString("/big/g%1.txt").arg(i)));
    EXPECT_EQ(countFromOtherConnection(dbPath), 2 * batch + 2000);
    store->write(entry("/big/g-last.txt"));
    // The last g row is the 20,000th one written, so the count goes from 42,000 to 62,000. The
    // finish then removes the 36,000 unseen rows f6000 to f41999, which leaves 26,000.
    EXPECT_EQ(countFromOtherConnection(dbPath), 3 * batch + 2000);
    store->finishScan(false);
    // f6000 and later were not seen by the second scan.
    EXPECT_EQ(countFromOtherConnection(dbPath), 6000 + batch);
}

TEST_F(ScanWriterTest, ALargeScansBatchesAreCopiedIntoTheDatabaseFileBesideTheWriter)
{
    // Two batches make a log far below the writer's own automatic
    // checkpoint: the database file grows before the finish only when the
    // batches' commits ask the checkpointer to copy them.
    constexpr int batch = SQLiteStore::kScanBatchRows;
    // The first pair starts copying at row 0, while the second sets a threshold of 2^40 rows that
    // this scan cannot reach, so it shows that nothing else makes the file grow.
    for (const auto& [from, copied] : {std::pair{qint64(0), true}, std::pair{qint64(1) << 40, false}}) {
        SCOPED_TRACE(copied ? "copies from the first row" : "no copies");
        QTemporaryDir data;
        store = std::make_unique<SQLiteStore>(data.path());
        StoreTestPeer::setBatchCopiesFromRows(*store, from);
        const QString path = store->dbPath();
        store->beginScan({"/big"}, 1);
        // Taken after beginScan, so growth caused by opening the store or beginning the scan is
        // not mistaken for a batch copy.
        const qint64 before = QFileInfo(path).size();
        for (int i = 0; i < 2 * batch; ++i)
            store->write(entry(QString("/big/f%1.txt").arg(i)));
        // The copy runs beside the writer, so the test polls for up to 10 seconds and stops at the
        // first growth. The case without copies has to wait out its full second, since it proves
        // an absence.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(copied ? 10 : 1);
        while (QFileInfo(path).size() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(QFileInfo(path).size() > before, copied);
        store->finishScan(false);
        EXPECT_EQ(countFromOtherConnection(path), 2 * batch);
        // The store is a member of the fixture and would outlive the temporary folder, which is
        // deleted at the end of this round. Closing it here releases the database files first.
        store.reset();
    }
}

TEST_F(ScanWriterTest, SecondScanWaitsForTheFirstToFinish)
{
    store->beginScan({"/one"}, 1);
    std::atomic<bool> began{false};
    // beginScan has to block in this thread until the first scan finishes, so began is set only
    // after that. The flag is atomic because both threads use it.
    std::thread other([&] {
        store->beginScan({"/two"}, 2);
        began = true;
        store->write(entry("/two/x"));
        store->finishScan(false);
    });
    // Gives the other thread time to reach beginScan. A slow start can only hide a missing wait,
    // not make a correct store fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(began);
    store->write(entry("/one/x"));
    store->finishScan(false);
    other.join();
    EXPECT_TRUE(began);
    EXPECT_EQ(paths(), (QStringList{"/one/x", "/two/x"}));
    EXPECT_EQ(text("SELECT scan_id FROM file WHERE path='/two/x'"), "2");
}

TEST_F(ScanWriterTest, IndexSingleUpsertsOutsideAScan)
{
    ScannedFile pkg = entry("/src/Tool.app", 5, 100, QString("Apps"), true);
    pkg.isPackage = true;
    pkg.accessed = 300;
    scan({"/src"}, {pkg}, 9);

    // No package flag or access time is set here, yet the row must keep is_package 1, accessed 300
    // and scan_id 9 from the scan. Size, time, group and folder flag are replaced: 200.5 becomes
    // 200 and the missing group becomes NULL.
    ScannedFile restored = entry("/src/Tool.app", 77, 200.5, std::nullopt);
    store->indexSingle(restored);
    store->indexSingle(entry("/glacier/back.txt", 3, 400, QString("Documents")));

    EXPECT_EQ(text("SELECT size||'|'||modified||'|'||COALESCE(grp,'null')||'|'||is_dir||'|'||is_package||'|'||scan_id||'|'||"
                   "accessed FROM file WHERE path='/src/Tool.app'"),
              "77|200|null|0|1|9|300");
    // A path no scan has written gets NULL for scan_id and accessed. COALESCE is needed because a
    // single NULL would turn the whole joined text into NULL.
    EXPECT_EQ(text("SELECT COALESCE(scan_id,'none')||'|'||COALESCE(accessed,'none')||'|'||is_package||'|'||grp FROM "
                   "file WHERE path='/glacier/back.txt'"),
              "none|none|0|Documents");
}
