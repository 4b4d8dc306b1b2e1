// Scan runs, refresh and source removal on a real state object: real walks
// of fixture folders into a real index, timers on a manual clock.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Scanning/FileScanner.h"
#include "Model/Models/SourceListModel.h"

#include <QDir>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <utility>

namespace {

// Counts the store work of removals and optimisations as it completes.
struct DoneCounter {
    explicit DoneCounter(AppState& s)
    {
        QObject::connect(s.sources(), &SourcesState::sourceDataRemoved, [this] { ++count; });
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

    QString toast() { return state->shell()->toastMsg().value_or(QString()); }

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
    s.sources()->indexFolder(dir, true);

    const SuggestedRoot& added = s.sources()->roots().last();
    EXPECT_EQ(added.path, dir);
    EXPECT_EQ(added.name, "Photos");
    EXPECT_EQ(added.meta, "added folder");
    EXPECT_EQ(added.icon, "folder");
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), QStringList{dir});
    EXPECT_TRUE(s.sources()->scanning());
    EXPECT_EQ(s.sources()->indexingFolder(), std::optional<QString>(dir));
    EXPECT_TRUE(s.sources()->indexPopupOpen());
    EXPECT_EQ(s.sources()->indexPopupName(), "Photos");

    // A second run while this one walks is refused and changes nothing.
    const qsizetype before = s.sources()->roots().size();
    s.sources()->indexFolder(home.root() + "/Other", true);
    EXPECT_EQ(toast(), "A scan is already running — try again when it finishes");
    EXPECT_EQ(s.sources()->roots().size(), before);
    EXPECT_EQ(s.sources()->indexPopupPath(), dir);

    settle();
    EXPECT_EQ(s.sources()->indexPopupCount(), 120);
    EXPECT_TRUE(s.sources()->scanning()) << "the run ends 0.5 s after its root";
    timers->advance(499);
    EXPECT_TRUE(s.sources()->scanning());
    timers->advance(1);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_FALSE(s.sources()->indexingFolder());
    EXPECT_FALSE(s.sources()->activeScanId);
    EXPECT_EQ(s.sources()->indexPopupStage(), AppStateTypes::IndexPopupStage::done);
    EXPECT_EQ(s.sources()->sourceLastRefreshed().value(dir), now);
    EXPECT_EQ(fileRows(dir), 120 + 3 + 1) << "files, their three folders and the root";

    // Again on the same folder: selected, nothing added.
    s.sources()->indexFolder(dir, false);
    EXPECT_EQ(s.sources()->roots().size(), before);
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
}

TEST_F(ScanRunsTest, ScanIdsStrictlyIncrease)
{
    AppState& s = startWith({});
    const qint64 a = s.sources()->takeScanId();
    const qint64 b = s.sources()->takeScanId();
    EXPECT_EQ(a, now.toMSecsSinceEpoch());
    EXPECT_EQ(b, a + 1) << "same millisecond";
    now = now.addSecs(-3600); // the clock went back
    EXPECT_EQ(s.sources()->takeScanId(), b + 1);
    EXPECT_EQ(s.sources()->activeScanId, std::optional<qint64>(b + 1));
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
    s.sources()->indexFolder(dir, true);
    ASSERT_TRUE(waitUntil([&] { return reached.load(); }));
    s.sources()->cancelScan();
    release();
    EXPECT_FALSE(s.sources()->indexPopupOpen());
    EXPECT_EQ(toast(), "Indexing stopped");
    settle();
    timers->advance(1000);
    EXPECT_EQ(s.sources()->indexPopupStage(), AppStateTypes::IndexPopupStage::indexing) << "no done stage from a stopped walk";
    EXPECT_FALSE(s.sources()->sourceLastRefreshed().contains(dir));
    EXPECT_EQ(fileRows(dir + "/gone.txt"), 1) << "a stopped walk deletes nothing";
}

TEST_F(ScanRunsTest, IndexFoldersCountsAllAndNamesPopup)
{
    const QString drive = home.root() + "/Drive";
    makeTree(drive + "/A", 10);
    makeTree(drive + "/B", 20);
    makeTree(drive + "/C", 5);
    AppState& s = startWith({});
    s.sources()->chooseFoldersIn({QUrl::fromLocalFile(drive + "/A"), QUrl::fromLocalFile(drive + "/B"),
                       QUrl::fromLocalFile(drive + "/C")});
    EXPECT_EQ(s.sources()->indexPopupName(), "3 folders");
    EXPECT_EQ(s.sources()->indexingFolder(), std::optional<QString>(drive + "/A"));
    settle();
    EXPECT_EQ(s.sources()->indexPopupCount(), 35);
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(s.sources()->indexPopupStage(), AppStateTypes::IndexPopupStage::done);

    s.sources()->chooseFoldersIn({QUrl::fromLocalFile(drive + "/B")});
    EXPECT_EQ(s.sources()->indexPopupName(), "B");
    settle();
    timers->advance(500);
    s.sources()->chooseFoldersIn({});
    EXPECT_FALSE(s.sources()->scanning());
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
    s.sources()->setRoots({empty});
    s.sources()->startScan();
    EXPECT_FALSE(s.sources()->scanning()) << "no usable root: nothing happens";
    s.sources()->setRoots({empty, docs});
    s.sources()->startScan();
    EXPECT_TRUE(s.sources()->scanning());
    EXPECT_EQ(s.sources()->walkRoots, QStringList{dir});
    settle();
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(s.facts()->totalIndexed(), 30);
}

TEST_F(ScanRunsTest, RefreshWalksEachSourceAndRecordsItsTime)
{
    const QString a = home.root() + "/A", b = home.root() + "/B", c = home.root() + "/C";
    makeTree(a, 3);
    makeTree(b, 5);
    makeTree(c, 7);
    AppState& s = startWith({a, b, c});
    QStringList seenPaths;
    QObject::connect(s.sources(), &SourcesState::refreshingPathChanged, [&] {
        if (s.sources()->refreshingPath())
            seenPaths << *s.sources()->refreshingPath() + ":" + QString::number(s.sources()->refreshingCount());
    });
    ASSERT_TRUE(s.sources()->refreshIndexNow(false));
    EXPECT_TRUE(s.sources()->autoIndexing());
    EXPECT_EQ(toast(), "Refreshing index…");
    EXPECT_FALSE(s.sources()->refreshIndexNow(false));
    EXPECT_EQ(toast(), "A scan is already running — hang on a moment.");
    settle();
    EXPECT_EQ(seenPaths, (QStringList{a + ":0", b + ":0", c + ":0"}));
    const QJsonObject stored = settings().dictionary("korvane.sourceLastRefreshed").value();
    for (const QString& p : {a, b, c}) {
        EXPECT_EQ(s.sources()->sourceLastRefreshed().value(p), now) << p.toStdString();
        EXPECT_EQ(stored.value(p).toDouble(), 1800000000.0);
    }
    EXPECT_TRUE(s.sources()->scanning());
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_FALSE(s.sources()->autoIndexing());
    EXPECT_FALSE(s.sources()->refreshingPath());
    EXPECT_EQ(s.sources()->lastIndexRefresh(), std::optional<QDateTime>(now));
    EXPECT_EQ(toast(), "Index up to date");
    EXPECT_EQ(fileRows(a) + fileRows(b) + fileRows(c), 15 + 2 * 3) << "files, one folder and the root each";
}

TEST_F(ScanRunsTest, RefreshWithNoSourceAndTheDailyRule)
{
    AppState& s = startWith({});
    EXPECT_FALSE(s.sources()->refreshIndexNow(false));
    EXPECT_EQ(toast(), "No sources to refresh yet — add a source first.");

    // A due automatic refresh that cannot start (no source) does not use up the day.
    s.shell()->setToastMsg(std::nullopt);
    s.sources()->autoRefreshIfDue();
    EXPECT_FALSE(s.shell()->toastMsg());
    EXPECT_FALSE(settings().contains("korvane.lastAutoRefresh"));

    const QString dir = home.root() + "/Src";
    makeTree(dir, 2);
    s.sources()->indexFolder(dir, false);
    settle();
    timers->advance(500);
    ASSERT_FALSE(s.sources()->scanning());

    struct Case {
        double ago;
        bool refreshes;
    };
    for (const Case c : {Case{86399, false}, Case{86400, true}}) {
        const double last = double(now.toSecsSinceEpoch()) - c.ago;
        settings().setReal("korvane.lastAutoRefresh", last);
        s.sources()->autoRefreshIfDue();
        EXPECT_EQ(s.sources()->scanning(), c.refreshes) << c.ago;
        EXPECT_EQ(settings().number("korvane.lastAutoRefresh").value(),
                  c.refreshes ? double(now.toSecsSinceEpoch()) : last);
        EXPECT_FALSE(s.shell()->toastMsg()) << "automatic refreshes are silent";
        settle();
        timers->advance(500);
    }

    // Timer: started once; the first check comes after 120 s.
    settings().setReal("korvane.lastAutoRefresh", 0);
    s.sources()->startAutoIndexTimer();
    s.sources()->startAutoIndexTimer();
    timers->advance(119'999);
    EXPECT_FALSE(s.sources()->scanning());
    timers->advance(1);
    EXPECT_TRUE(s.sources()->scanning());
    EXPECT_TRUE(s.sources()->autoIndexing());
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
    // While a folder walk runs, the hourly check does not start a refresh
    // and does not record one.
    settings().setReal("korvane.lastAutoRefresh", 0);
    s.sources()->indexFolder(dir, false);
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
    QList<SuggestedRoot> roots = s.sources()->roots();
    for (SuggestedRoot& r : roots) {
        if (r.path == photos)
            r.meta = "home folder"; // not added by the user: removal only deselects it
    }
    s.sources()->setRoots(roots);
    DoneCounter done(s);

    s.sources()->sourceRemove(data, true);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Removed “" + data + "” and deleted its index data");
    EXPECT_EQ(fileRows(data), 1) << "only the nested source's rows stay";
    EXPECT_EQ(fileRows(photos), 1);
    EXPECT_EQ(fileRows(lookalike), 1);
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), (QStringList{photos, under, notUnder}));

    s.sources()->sourceRemove(under, true);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(fileRows(under), 0);
    EXPECT_EQ(fileRows(notUnder), 1) << "'_' is not a wildcard";

    // The home folder is only deselected; without purge its rows stay.
    s.sources()->sourceRemove(photos, false);
    EXPECT_EQ(s.sources()->roots().size(), 2);
    EXPECT_FALSE(s.sources()->roots()[0].selected);
    EXPECT_EQ(toast(), QString("Removed “" + photos + "” from sources — its results are kept (clean up later in Settings)"));
    EXPECT_EQ(fileRows(photos), 1);

    s.sources()->optimizeIndex();
    EXPECT_TRUE(s.sources()->optimizing());
    s.sources()->optimizeIndex(); // ignored while running
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(s.sources()->optimizing());
    EXPECT_EQ(toast(), "Optimised — removed 2 orphaned files from disconnected directories");
    EXPECT_EQ(fileRows(photos), 0);
    EXPECT_EQ(fileRows(notUnder), 1);
    s.sources()->optimizeIndex();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Index already clean — nothing to remove");

    s.sources()->sourceRemove(notUnder, false);
    s.sources()->optimizeIndex();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(toast(), "Add at least one source before optimising");
    EXPECT_EQ(fileRows(notUnder), 1) << "nothing deleted without a source";
}

TEST_F(ScanRunsTest, RemovingASourceStopsItsWalk)
{
    const QString dir = home.root() + "/Walked";
    makeTree(dir, 3000);
    AppState& s = startWith({});
    s.sources()->indexFolder(dir, true);
    ASSERT_TRUE(s.sources()->scanning());
    DoneCounter done(s);
    s.sources()->sourceRemove(dir, true);
    EXPECT_FALSE(s.sources()->scanning());
    ASSERT_TRUE(done.wait(10000));
    settle();
    timers->advance(1000);
    EXPECT_EQ(fileRows(dir), 0) << "the stopped walk wrote nothing back after the purge";
    EXPECT_TRUE(s.sources()->roots().isEmpty() || s.sources()->roots().last().path != dir);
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
        s.sources()->chooseFoldersIn(c.chosen);
        ASSERT_TRUE(s.sources()->scanning());
        settle();
        timers->advance(500);
        EXPECT_FALSE(s.sources()->scanning());
        EXPECT_FALSE(s.sources()->activeScanId);
        EXPECT_EQ(s.sources()->indexPopupStage(), AppStateTypes::IndexPopupStage::done);
        EXPECT_EQ(s.sources()->indexPopupCount(), 15);
    }
    // A later run is not refused.
    s.sources()->indexFolder(a, false);
    EXPECT_TRUE(s.sources()->scanning());
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
}

// An unmounted drive leaves an empty folder at its mount point: walking it as
// a complete root would remove its whole index. Offline sources are not walked.
TEST_F(ScanRunsTest, OfflineSourceIsNotWalkedAndKeepsItsRows)
{
    const QString drive = home.root() + "/Drive", docs = home.root() + "/Docs";
    makeTree(drive, 20);
    makeTree(docs, 3);
    AppState& s = startWith({drive, docs});
    ASSERT_TRUE(s.sources()->refreshIndexNow(false));
    settle();
    timers->advance(500);
    ASSERT_EQ(fileRows(drive), 20 + 1 + 1);

    // Unmounted: the mount point is an empty folder.
    ASSERT_TRUE(QDir(drive).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(drive));
    ASSERT_TRUE(writeFile(docs + "/d0/new.txt", "n"));
    QStringList asked;
    s.sources()->services.findOfflineSources = [&](const QStringList& paths) {
        asked = paths;
        return QSet<QString>{drive};
    };

    ASSERT_TRUE(s.sources()->refreshIndexNow(false));
    EXPECT_EQ(s.sources()->walkRoots, QStringList{docs});
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning()) << "the run counts only the roots it walks";
    EXPECT_EQ(fileRows(drive), 20 + 1 + 1);
    EXPECT_EQ(fileRows(docs), 4 + 1 + 1);
    EXPECT_EQ(asked, (QStringList{drive, docs}));

    // Every source offline: nothing is walked, by any kind of run.
    s.sources()->services.findOfflineSources = [&](const QStringList& paths) { return QSet<QString>(paths.cbegin(), paths.cend()); };
    EXPECT_FALSE(s.sources()->refreshIndexNow(false));
    EXPECT_EQ(toast(), "The sources are not connected — their index is kept");
    s.sources()->startScan();
    EXPECT_FALSE(s.sources()->scanning());
    s.sources()->indexFolder(drive, true);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(toast(), "“Drive” is not connected — its index is kept");
    s.sources()->chooseFoldersIn({QUrl::fromLocalFile(drive)});
    EXPECT_FALSE(s.sources()->scanning());
    settle();
    EXPECT_EQ(fileRows(drive), 20 + 1 + 1);
}

// A folder whose own file system is not mounted (an sshfs mount in the home
// folder here, no drive folder at all): its refresh keeps every row, the
// Sources lists and the state say it looks disconnected until it is back, and
// taking it off the list forgets where it lay.
TEST_F(ScanRunsTest, SourceWhoseFileSystemIsGoneLooksDisconnected)
{
    const QString remote = home.root() + "/remote", docs = home.root() + "/Docs";
    makeTree(remote, 20);
    makeTree(docs, 3);
    AppState& s = startWith({remote, docs});
    const SourceFilesystem mounted{"0:44", remote, "fuse.sshfs", "ann@nas:"};
    const SourceFilesystem disk{"8:1", "/", "ext4", "/dev/sda1"};
    SourceFilesystem remoteNow = mounted;
    s.scanner().setFilesystemProbe([&](const QString& path) {
        return path == remote ? remoteNow : disk;
    });
    // A refresh by the user, to its end (which checks the connectivity again).
    auto refresh = [&] {
        ASSERT_TRUE(s.sources()->refreshIndexNow(false));
        settle();
        timers->advance(500);
        ASSERT_FALSE(s.sources()->scanning());
    };
    auto shownOffline = [&] {
        QStringList out;
        SourceListModel* list = s.sources()->indexedSources();
        for (int row = 0; row < list->count(); ++row)
            if (list->data(list->index(row), SourceListModel::OfflineRole).toBool())
                out << list->data(list->index(row), SourceListModel::LocationRole).toString();
        return out;
    };
    refresh();
    ASSERT_EQ(fileRows(remote), 20 + 1 + 1);

    // Unmounted: the folder is the bare mount point on the home's disk.
    ASSERT_TRUE(QDir().rename(remote, remote + "-away"));
    ASSERT_TRUE(QDir().mkpath(remote));
    remoteNow = disk;
    ASSERT_TRUE(writeFile(docs + "/d0/new.txt", "n"));
    refresh();
    EXPECT_EQ(fileRows(remote), 20 + 1 + 1);
    EXPECT_EQ(fileRows(docs), 4 + 1 + 1) << "the other source is walked as usual";
    EXPECT_TRUE(waitUntil([&] { return s.search()->offlineSourcePaths() == QSet<QString>{remote}; }));
    EXPECT_EQ(shownOffline(), QStringList{remote});

    // Back: nothing to add or remove, and no longer shown as disconnected.
    ASSERT_TRUE(QDir(remote).removeRecursively());
    ASSERT_TRUE(QDir().rename(remote + "-away", remote));
    remoteNow = mounted;
    const QString lastWritten = dbText("SELECT MAX(scan_id) FROM file");
    refresh();
    EXPECT_EQ(fileRows(remote), 20 + 1 + 1);
    EXPECT_EQ(dbText("SELECT COUNT(*) FROM file WHERE path GLOB '" + remote + "*' AND scan_id > " + lastWritten), "0")
        << "every row of it was found unchanged";
    EXPECT_TRUE(waitUntil([&] { return s.search()->offlineSourcePaths().isEmpty(); }));
    EXPECT_TRUE(shownOffline().isEmpty());

    // Taken off the list (its results kept), where it lay is forgotten.
    const QString remembered = "SELECT COUNT(*) FROM source_filesystem WHERE path = '" + remote + "'";
    ASSERT_EQ(dbText(remembered), "1");
    s.sources()->sourceRemove(remote, false);
    EXPECT_TRUE(waitUntil([&] { return dbText(remembered) == "0"; }));
    EXPECT_EQ(fileRows(remote), 20 + 1 + 1);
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
    ASSERT_TRUE(s.sources()->refreshIndexNow(false));
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(toast(), "Index up to date — 2 items skipped: their names are not valid UTF-8");
    EXPECT_EQ(fileRows(dir), 2 + 1 + 1);
}

TEST_F(ScanRunsTest, PopupPathLineShortensTheHomeFolderOrSaysWhatTheWalkDoes)
{
    const QString home = QDir::homePath();
    struct Case {
        QString current;
        QString line;
    };
    const Case cases[] = {
        {"", "Reading file names and details — all on this computer."},
        {home, "~"},
        {home + "/Photos/2024/beach.jpg", "~/Photos/2024/beach.jpg"},
        {home + "other/x.txt", home + "other/x.txt"}, // a sibling that only shares the prefix
        {"/media/usb/Photos/a.jpg", "/media/usb/Photos/a.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourcesState::popupPathLine(c.current), c.line) << c.current.toStdString();
}

TEST_F(ScanRunsTest, PopupFollowsTheWalkAndACardClosedWhileIndexingStaysClosed)
{
    const QString dir = home.root() + "/Archive";
    makeTree(dir, 1500); // long enough for the walk to name a current path
    AppState& s = startWith({});
    SourcesState* src = s.sources();
    // Progress goes out at most every 0.12 s: short holds at every tenth
    // folder make the walk report on its way, past its 400th entry (where it
    // names a current path) too; its final report names none.
    auto opened = std::make_shared<std::atomic<int>>(0);
    s.scanner().setFolderFault([opened](const QString&, FileScanner::FolderStep step) {
        if (step == FileScanner::FolderStep::Open && ++*opened % 10 == 0)
            QThread::msleep(150);
        return 0;
    });
    src->setIndexPopupCurrent("/left/over/from/before");
    src->indexFolder(dir, true);
    EXPECT_EQ(src->indexPopupCount(), 0);
    EXPECT_EQ(src->indexPopupCurrent(), "");
    EXPECT_EQ(src->indexPopupPathLine(), "Reading file names and details — all on this computer.");
    src->setIndexPopupOpen(false); // the user closes the card; the walk goes on
    settle();
    EXPECT_EQ(src->indexPopupCount(), 1500);
    EXPECT_TRUE(src->indexPopupCurrent().startsWith(dir + "/")) << src->indexPopupCurrent().toStdString();
    timers->advance(500);
    EXPECT_EQ(src->indexPopupStage(), AppStateTypes::IndexPopupStage::done);
    EXPECT_FALSE(src->indexPopupOpen()) << "the finished walk does not bring the card back";
}

TEST_F(ScanRunsTest, PrepForAINowClosesTheCardAndAsksAboutTheIndexedFolder)
{
    const QString dir = home.root() + "/Reports";
    makeTree(dir, 12);
    AppState& s = startWith({});
    SourcesState* src = s.sources();
    src->indexFolder(dir, true);
    settle();
    timers->advance(500);
    ASSERT_EQ(src->indexPopupStage(), AppStateTypes::IndexPopupStage::done);
    ASSERT_TRUE(src->indexPopupOpen());
    s.enrichment()->setEnrichTypeGroups({"PDF"});

    src->indexPopupEnrich();
    EXPECT_FALSE(src->indexPopupOpen());
    EXPECT_TRUE(s.enrichment()->enrichConfigOpen());
    EXPECT_TRUE(s.enrichment()->enrichTypeGroups().isEmpty()) << "the sheet opens at everything";
    ASSERT_TRUE(s.enrichment()->pendingEnrich);
    const auto* folder = std::get_if<AppStateTypes::PendingEnrichFolder>(&*s.enrichment()->pendingEnrich);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path, dir);
    EXPECT_EQ(folder->name, "Reports");
    EXPECT_EQ(folder->count, 12);
}

namespace {

// Files may not grow past `bytes` while it lives, as on a full disk (a write
// beyond fails with EFBIG; SQLite says "disk I/O error" where a full disk
// gives "database or disk is full").
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previous = ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit{bytes, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previous);
    }
    struct rlimit saved {};
    sighandler_t previous = nullptr;
};

} // namespace

TEST_F(ScanRunsTest, AScanThatCannotStoreItsRowsSaysSoAndKeepsTheOldRows)
{
    const QString dir = home.root() + "/Photos";
    makeTree(dir, 20);
    AppState& s = startWith({});
    s.sources()->indexFolder(dir, true);
    settle();
    timers->advance(500);
    ASSERT_EQ(fileRows(dir), 20 + 1 + 1);
    EXPECT_TRUE(s.sources()->indexPopupProblem().isEmpty());
    const QDateTime firstRefresh = s.sources()->sourceLastRefreshed().value(dir);

    // Many new files with long names, one old one gone; then the disk is full.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/new/%2-%3.txt").arg(dir).arg(QString(120, QChar('n'))).arg(i), "x"));
    ASSERT_TRUE(QFile::remove(dir + "/d0/f0.txt"));
    now = now.addSecs(60);
    {
        // The write-ahead log starts empty after the last scan's checkpoint and
        // may not grow past 64 KB; the new rows need far more.
        FileSizeLimit full(64 * 1024);
        s.sources()->indexFolder(dir, true);
        settle();
        timers->advance(500);
    }
    EXPECT_FALSE(s.sources()->scanning());
    const QString said = s.sources()->indexPopupProblem();
    EXPECT_TRUE(said.startsWith("Couldn't store the scan of “Photos” in the index (")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(") — the index keeps what it held before.")) << said.toStdString();
    EXPECT_EQ(toast(), said);
    // Nothing was removed, and the source does not count as refreshed.
    EXPECT_EQ(dbText("SELECT COUNT(*) FROM file WHERE path = '" + dir + "/d0/f0.txt'"), "1");
    EXPECT_LT(fileRows(dir), 20 + 1 + 1 + 3000 + 1);
    EXPECT_EQ(s.sources()->sourceLastRefreshed().value(dir), firstRefresh);

    // The refresh of every source says so too and records no refresh time.
    {
        FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(s.sources()->refreshIndexNow(false));
        settle();
        timers->advance(500);
    }
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_TRUE(toast().startsWith("Couldn't store the refresh in the index (")) << toast().toStdString();
    EXPECT_EQ(s.sources()->sourceLastRefreshed().value(dir), firstRefresh);
    EXPECT_EQ(dbText("SELECT COUNT(*) FROM file WHERE path = '" + dir + "/d0/f0.txt'"), "1");

    // With room again the next run stores everything and says nothing of it.
    s.sources()->indexFolder(dir, true);
    settle();
    timers->advance(500);
    EXPECT_TRUE(s.sources()->indexPopupProblem().isEmpty());
    EXPECT_EQ(fileRows(dir), 19 + 1 + 1 + 3000 + 1);
}

TEST_F(ScanRunsTest, AFolderThatCannotBeOpenedIsNotCalledFindable)
{
    const QString gone = home.root() + "/Gone";
    makeTree(gone, 2);
    const QString plain = home.root() + "/plain.txt";
    ASSERT_TRUE(writeFile(plain, "not a folder"));
    AppState& s = startWith({});
    s.sources()->indexFolder(gone, true);
    settle();
    timers->advance(500);
    ASSERT_EQ(fileRows(gone), 2 + 1 + 1);
    ASSERT_TRUE(s.sources()->indexPopupProblem().isEmpty());
    ASSERT_TRUE(QDir(gone).removeRecursively());

    struct Case {
        QString path;
        QString said;
        qint64 rowsAfter;
    };
    const Case cases[] = {
        // What the index held of it stays.
        {gone, "“Gone” isn't there any more, so nothing in it was indexed.", 2 + 1 + 1},
        {plain, "Korvane can't read “plain.txt”, so nothing in it was indexed.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        s.sources()->indexFolder(c.path, true);
        settle();
        timers->advance(500);
        EXPECT_FALSE(s.sources()->scanning());
        EXPECT_EQ(s.sources()->indexPopupStage(), AppStateTypes::IndexPopupStage::done);
        EXPECT_EQ(s.sources()->indexPopupProblem(), c.said) << "the pop-up calls it findable";
        EXPECT_EQ(toast(), c.said) << "no alert says it";
        EXPECT_EQ(fileRows(c.path), c.rowsAfter);
    }

    // The refresh of every source says so too, counting both.
    ASSERT_TRUE(s.sources()->refreshIndexNow(false));
    settle();
    timers->advance(500);
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(toast(), "Index refreshed — 2 folders couldn't be read, so nothing in them was indexed.");
    EXPECT_EQ(fileRows(gone), 2 + 1 + 1);
}
