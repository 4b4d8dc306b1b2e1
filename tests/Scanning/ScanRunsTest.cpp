// Scan runs, refresh and source removal on a real state object: real walks
// of fixture folders into a real index, timers on a manual clock.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Scanning/FileScanner.h"

#include <QDir>
#include <QJsonObject>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <utility>

namespace {

// Counts the store work of removals and optimisations as it completes.
struct DoneCounter {
    explicit DoneCounter(AppState& s)
    {
        QObject::connect(&s, &AppState::sourceDataRemoved, [this] { ++count; });
    }
    bool wait(int ms)
    {
        const int target = ++expected;
        return waitUntil([&] { return count >= target; }, ms);
    }
    int count = 0;
    int expected = 0;
};

// Makes `count` files under `dir` (nested one level every 50 files).
void makeTree(const QString& dir, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/d%2/f%3.txt").arg(dir).arg(i / 50).arg(i), "x"));
}

} // namespace

class ScanRunsTest : public AppStateTest {
protected:
    // Lets the walk end and its queued reports arrive on the main thread.
    void settle()
    {
        state->scanner().waitForIdle();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    qint64 fileRows(const QString& under)
    {
        // Fixture paths hold no quote; GLOB keeps the match case-sensitive and "_" literal.
        return dbText(QStringLiteral("SELECT COUNT(*) FROM file WHERE path = '%1' OR path GLOB '%1/*'").arg(under))
            .toLongLong();
    }

    QString toast() { return state->toastMsg().value_or(QString()); }

    AppState& startWith(const QStringList& selected)
    {
        settings().setTextList("korvane.selectedRoots", selected);
        openStore();
        now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        return start();
    }

};

TEST_F(ScanRunsTest, IndexFolderAddsSourceShowsPopupAndEnds)
{
    const QString dir = home.root() + "/Photos";
    makeTree(dir, 120);
    AppState& s = startWith({});
    s.indexFolder(dir, true);

    const SuggestedRoot& added = s.roots().last();
    EXPECT_EQ(added.path, dir);
    EXPECT_EQ(added.name, "Photos");
    EXPECT_EQ(added.meta, "added folder");
    EXPECT_EQ(added.icon, "folder");
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), QStringList{dir});
    EXPECT_TRUE(s.scanning());
    EXPECT_EQ(s.indexingFolder(), std::optional<QString>(dir));
    EXPECT_TRUE(s.indexPopupOpen());
    EXPECT_EQ(s.indexPopupName(), "Photos");

    // A second run while this one walks is refused and changes nothing.
    const qsizetype before = s.roots().size();
    s.indexFolder(home.root() + "/Other", true);
    EXPECT_EQ(toast(), "A scan is already running — try again when it finishes");
    EXPECT_EQ(s.roots().size(), before);
    EXPECT_EQ(s.indexPopupPath(), dir);

    settle();
    EXPECT_EQ(s.indexPopupCount(), 120);
    EXPECT_TRUE(s.scanning()) << "the run ends 0.5 s after its root";
    timers->advance(499);
    EXPECT_TRUE(s.scanning());
    timers->advance(1);
    EXPECT_FALSE(s.scanning());
    EXPECT_FALSE(s.indexingFolder());
    EXPECT_FALSE(s.activeScanId);
    EXPECT_EQ(s.indexPopupStage(), AppState::IndexPopupStage::done);
    EXPECT_EQ(s.sourceLastRefreshed().value(dir), now);
    EXPECT_EQ(fileRows(dir), 120 + 3 + 1) << "files, their three folders and the root";

    // Again on the same folder: selected, nothing added.
    s.indexFolder(dir, false);
    EXPECT_EQ(s.roots().size(), before);
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
}

TEST_F(ScanRunsTest, ScanIdsStrictlyIncrease)
{
    AppState& s = startWith({});
    const qint64 a = s.takeScanId();
    const qint64 b = s.takeScanId();
    EXPECT_EQ(a, now.toMSecsSinceEpoch());
    EXPECT_EQ(b, a + 1) << "same millisecond";
    now = now.addSecs(-3600); // the clock went back
    EXPECT_EQ(s.takeScanId(), b + 1);
    EXPECT_EQ(s.activeScanId, std::optional<qint64>(b + 1));
}

TEST_F(ScanRunsTest, CancelMidWalkKeepsRowsAndIgnoresLateReports)
{
    const QString dir = home.root() + "/Big";
    makeTree(dir, 4000);
    // A row for a file that is gone: a complete walk would remove it.
    addFiles({fileEntry(dir + "/gone.txt")});
    AppState& s = startWith({});
    // The walk holds at its sixth folder until the stop below has been made,
    // so the stop always lands in the middle of the walk.
    std::promise<void> stopped;
    std::shared_future<void> released = stopped.get_future().share();
    std::atomic<bool> reached{false};
    s.scanner().setFolderFault([&, released](const QString& folder, FileScanner::FolderStep step) {
        if (step == FileScanner::FolderStep::Open && folder == dir + "/d5") {
            reached = true;
            released.wait();
        }
        return 0;
    });
    bool done = false;
    auto release = [&] {
        if (!std::exchange(done, true))
            stopped.set_value();
    };
    const auto guard = qScopeGuard(release);
    s.indexFolder(dir, true);
    ASSERT_TRUE(waitUntil([&] { return reached.load(); }));
    s.cancelScan();
    release();
    EXPECT_FALSE(s.indexPopupOpen());
    EXPECT_EQ(toast(), "Indexing stopped");
    settle();
    timers->advance(1000);
    EXPECT_EQ(s.indexPopupStage(), AppState::IndexPopupStage::indexing) << "no done stage from a stopped walk";
    EXPECT_FALSE(s.sourceLastRefreshed().contains(dir));
    EXPECT_EQ(fileRows(dir + "/gone.txt"), 1) << "a stopped walk deletes nothing";
}

TEST_F(ScanRunsTest, IndexFoldersCountsAllAndNamesPopup)
{
    const QString drive = home.root() + "/Drive";
    makeTree(drive + "/A", 10);
    makeTree(drive + "/B", 20);
    makeTree(drive + "/C", 5);
    AppState& s = startWith({});
    s.chooseFoldersIn({QUrl::fromLocalFile(drive + "/A"), QUrl::fromLocalFile(drive + "/B"),
                       QUrl::fromLocalFile(drive + "/C")});
    EXPECT_EQ(s.indexPopupName(), "3 folders");
    EXPECT_EQ(s.indexingFolder(), std::optional<QString>(drive + "/A"));
    settle();
    EXPECT_EQ(s.indexPopupCount(), 35);
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
    EXPECT_EQ(s.indexPopupStage(), AppState::IndexPopupStage::done);

    s.chooseFoldersIn({QUrl::fromLocalFile(drive + "/B")});
    EXPECT_EQ(s.indexPopupName(), "B");
    settle();
    timers->advance(500);
    s.chooseFoldersIn({});
    EXPECT_FALSE(s.scanning());
}

TEST_F(ScanRunsTest, StartScanSkipsEntriesWithoutLocationAndEndsOnFinalReport)
{
    const QString dir = home.root() + "/Docs";
    makeTree(dir, 30);
    AppState& s = startWith({});
    SuggestedRoot empty;
    empty.selected = true;
    SuggestedRoot docs;
    docs.path = dir;
    docs.selected = true;
    s.setRoots({empty});
    s.startScan();
    EXPECT_FALSE(s.scanning()) << "no usable root: nothing happens";
    s.setRoots({empty, docs});
    s.startScan();
    EXPECT_TRUE(s.scanning());
    EXPECT_EQ(s.walkRoots, QStringList{dir});
    settle();
    EXPECT_FALSE(s.scanning());
    EXPECT_EQ(s.totalIndexed(), 30);
}

TEST_F(ScanRunsTest, RefreshWalksEachSourceAndRecordsItsTime)
{
    const QString a = home.root() + "/A", b = home.root() + "/B", c = home.root() + "/C";
    makeTree(a, 3);
    makeTree(b, 5);
    makeTree(c, 7);
    AppState& s = startWith({a, b, c});
    QStringList seenPaths;
    QObject::connect(&s, &AppState::refreshingPathChanged, [&] {
        if (s.refreshingPath())
            seenPaths << *s.refreshingPath() + ":" + QString::number(s.refreshingCount());
    });
    ASSERT_TRUE(s.refreshIndexNow(false));
    EXPECT_TRUE(s.autoIndexing());
    EXPECT_EQ(toast(), "Refreshing index…");
    EXPECT_FALSE(s.refreshIndexNow(false));
    EXPECT_EQ(toast(), "A scan is already running — hang on a moment.");
    settle();
    EXPECT_EQ(seenPaths, (QStringList{a + ":0", b + ":0", c + ":0"}));
    const QJsonObject stored = settings().dictionary("korvane.sourceLastRefreshed").value();
    for (const QString& p : {a, b, c}) {
        EXPECT_EQ(s.sourceLastRefreshed().value(p), now) << p.toStdString();
        EXPECT_EQ(stored.value(p).toDouble(), 1800000000.0);
    }
    EXPECT_TRUE(s.scanning());
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
    EXPECT_FALSE(s.autoIndexing());
    EXPECT_FALSE(s.refreshingPath());
    EXPECT_EQ(s.lastIndexRefresh(), std::optional<QDateTime>(now));
    EXPECT_EQ(toast(), "Index up to date");
    EXPECT_EQ(fileRows(a) + fileRows(b) + fileRows(c), 15 + 2 * 3) << "files, one folder and the root each";
}

TEST_F(ScanRunsTest, RefreshWithNoSourceAndTheDailyRule)
{
    AppState& s = startWith({});
    EXPECT_FALSE(s.refreshIndexNow(false));
    EXPECT_EQ(toast(), "No sources to refresh yet — add a source first.");

    // A due automatic refresh that cannot start (no source) does not use up the day.
    s.setToastMsg(std::nullopt);
    s.autoRefreshIfDue();
    EXPECT_FALSE(s.toastMsg());
    EXPECT_FALSE(settings().contains("korvane.lastAutoRefresh"));

    const QString dir = home.root() + "/Src";
    makeTree(dir, 2);
    s.indexFolder(dir, false);
    settle();
    timers->advance(500);
    ASSERT_FALSE(s.scanning());

    struct Case {
        double ago;
        bool refreshes;
    };
    for (const Case c : {Case{86399, false}, Case{86400, true}}) {
        const double last = double(now.toSecsSinceEpoch()) - c.ago;
        settings().setReal("korvane.lastAutoRefresh", last);
        s.autoRefreshIfDue();
        EXPECT_EQ(s.scanning(), c.refreshes) << c.ago;
        EXPECT_EQ(settings().number("korvane.lastAutoRefresh").value(),
                  c.refreshes ? double(now.toSecsSinceEpoch()) : last);
        EXPECT_FALSE(s.toastMsg()) << "automatic refreshes are silent";
        settle();
        timers->advance(500);
    }

    // Timer: started once; the first check comes after 120 s.
    settings().setReal("korvane.lastAutoRefresh", 0);
    s.startAutoIndexTimer();
    s.startAutoIndexTimer();
    timers->advance(119'999);
    EXPECT_FALSE(s.scanning());
    timers->advance(1);
    EXPECT_TRUE(s.scanning());
    EXPECT_TRUE(s.autoIndexing());
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
    // While a folder walk runs, the hourly check does not start a refresh
    // and does not record one.
    settings().setReal("korvane.lastAutoRefresh", 0);
    s.indexFolder(dir, false);
    timers->advance(3600'000 - 120'000 - 500);
    EXPECT_EQ(settings().number("korvane.lastAutoRefresh").value(), 0.0);
    settle();
    timers->advance(500);
}

TEST_F(ScanRunsTest, RemovalAndOptimisation)
{
    const QString data = home.root() + "/Data";
    const QString photos = data + "/Photos";
    const QString lookalike = home.root() + "/DataBackup";
    const QString under = home.root() + "/a_b";
    const QString notUnder = home.root() + "/axb";
    addFiles({fileEntry(data, 0, true), fileEntry(data + "/x.txt"), fileEntry(photos + "/p.jpg"),
              fileEntry(lookalike + "/y.txt"), fileEntry(under + "/1.txt"), fileEntry(notUnder + "/2.txt")});
    AppState& s = startWith({data, photos, under, notUnder});
    QList<SuggestedRoot> roots = s.roots();
    for (SuggestedRoot& r : roots) {
        if (r.path == photos)
            r.meta = "home folder"; // not added by the user: removal only deselects it
    }
    s.setRoots(roots);
    DoneCounter done(s);

    s.sourceRemove(data, true);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Removed “" + data + "” and deleted its index data");
    EXPECT_EQ(fileRows(data), 1) << "only the nested source's rows stay";
    EXPECT_EQ(fileRows(photos), 1);
    EXPECT_EQ(fileRows(lookalike), 1);
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), (QStringList{photos, under, notUnder}));

    s.sourceRemove(under, true);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(fileRows(under), 0);
    EXPECT_EQ(fileRows(notUnder), 1) << "'_' is not a wildcard";

    // The home folder is only deselected; without purge its rows stay.
    s.sourceRemove(photos, false);
    EXPECT_EQ(s.roots().size(), 2);
    EXPECT_FALSE(s.roots()[0].selected);
    EXPECT_EQ(toast(), QString("Removed “" + photos + "” from sources — its results are kept (clean up later in Settings)"));
    EXPECT_EQ(fileRows(photos), 1);

    s.optimizeIndex();
    EXPECT_TRUE(s.optimizing());
    s.optimizeIndex(); // ignored while running
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(s.optimizing());
    EXPECT_EQ(toast(), "Optimised — removed 2 orphaned files from disconnected directories");
    EXPECT_EQ(fileRows(photos), 0);
    EXPECT_EQ(fileRows(notUnder), 1);
    s.optimizeIndex();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Index already clean — nothing to remove");

    s.sourceRemove(notUnder, false);
    s.optimizeIndex();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Add at least one source before optimising");
    EXPECT_EQ(fileRows(notUnder), 1) << "nothing deleted without a source";
}

TEST_F(ScanRunsTest, RemovingASourceStopsItsWalk)
{
    const QString dir = home.root() + "/Walked";
    makeTree(dir, 3000);
    AppState& s = startWith({});
    s.indexFolder(dir, true);
    ASSERT_TRUE(s.scanning());
    DoneCounter done(s);
    s.sourceRemove(dir, true);
    EXPECT_FALSE(s.scanning());
    ASSERT_TRUE(done.wait(10000));
    settle();
    timers->advance(1000);
    EXPECT_EQ(fileRows(dir), 0) << "the stopped walk wrote nothing back after the purge";
    EXPECT_TRUE(s.roots().isEmpty() || s.roots().last().path != dir);
}

TEST_F(ScanRunsTest, ChoosingNestedOrRepeatedFoldersEndsTheRun)
{
    const QString a = home.root() + "/A";
    makeTree(a + "/Sub", 10);
    makeTree(a, 5);
    const struct {
        const char* name;
        QList<QUrl> chosen;
    } cases[] = {{"a folder and one inside it", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(a + "/Sub")}},
                 {"a folder inside and then its parent", {QUrl::fromLocalFile(a + "/Sub"), QUrl::fromLocalFile(a)}},
                 {"one folder twice", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(a + "/")}}};
    AppState& s = startWith({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.chooseFoldersIn(c.chosen);
        ASSERT_TRUE(s.scanning());
        settle();
        timers->advance(500);
        EXPECT_FALSE(s.scanning());
        EXPECT_FALSE(s.activeScanId);
        EXPECT_EQ(s.indexPopupStage(), AppState::IndexPopupStage::done);
        EXPECT_EQ(s.indexPopupCount(), 15);
    }
    // A later run is not refused.
    s.indexFolder(a, false);
    EXPECT_TRUE(s.scanning());
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
}

// An unmounted drive leaves an empty folder at its mount point: walking it as
// a complete root would remove its whole index. Offline sources are not walked.
TEST_F(ScanRunsTest, OfflineSourceIsNotWalkedAndKeepsItsRows)
{
    const QString drive = home.root() + "/Drive", docs = home.root() + "/Docs";
    makeTree(drive, 20);
    makeTree(docs, 3);
    AppState& s = startWith({drive, docs});
    ASSERT_TRUE(s.refreshIndexNow(false));
    settle();
    timers->advance(500);
    ASSERT_EQ(fileRows(drive), 20 + 1 + 1);

    // Unmounted: the mount point is an empty folder.
    ASSERT_TRUE(QDir(drive).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(drive));
    ASSERT_TRUE(writeFile(docs + "/d0/new.txt", "n"));
    QStringList asked;
    s.findOfflineSources = [&](const QStringList& paths) {
        asked = paths;
        return AppState::TextSet{drive};
    };

    ASSERT_TRUE(s.refreshIndexNow(false));
    EXPECT_EQ(s.walkRoots, QStringList{docs});
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.scanning()) << "the run counts only the roots it walks";
    EXPECT_EQ(fileRows(drive), 20 + 1 + 1);
    EXPECT_EQ(fileRows(docs), 4 + 1 + 1);
    EXPECT_EQ(asked, (QStringList{drive, docs}));

    // Every source offline: nothing is walked, by any kind of run.
    s.findOfflineSources = [&](const QStringList& paths) { return AppState::TextSet(paths.cbegin(), paths.cend()); };
    EXPECT_FALSE(s.refreshIndexNow(false));
    EXPECT_EQ(toast(), "The sources are not connected — their index is kept");
    s.startScan();
    EXPECT_FALSE(s.scanning());
    s.indexFolder(drive, true);
    EXPECT_FALSE(s.scanning());
    EXPECT_EQ(toast(), "“Drive” is not connected — its index is kept");
    s.chooseFoldersIn({QUrl::fromLocalFile(drive)});
    EXPECT_FALSE(s.scanning());
    settle();
    EXPECT_EQ(fileRows(drive), 20 + 1 + 1);
}

TEST_F(ScanRunsTest, RefreshSaysHowManyNamesItSkipped)
{
    const QString dir = home.root() + "/Docs";
    makeTree(dir, 2);
    const QByteArray base = QFile::encodeName(dir);
    for (const char* raw : {"/caf\xe9.txt", "/caf\xe8.txt"}) {
        const int fd = ::open((base + raw).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    AppState& s = startWith({dir});
    ASSERT_TRUE(s.refreshIndexNow(false));
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.scanning());
    EXPECT_EQ(toast(), "Index up to date — 2 items skipped: their names are not valid UTF-8");
    EXPECT_EQ(fileRows(dir), 2 + 1 + 1);
}
