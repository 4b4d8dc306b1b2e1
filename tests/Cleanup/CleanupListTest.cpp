// The clean-up list: its query (scopes, exclusions, thresholds, the last-use
// cut-off, the order), which rows a reload keeps, drops and removes from the
// index, stale reloads, selection, the scope's volume, and the Apps list.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Search/LibrarySearch.h"
#include "tests/support/StoreTestPeer.h"

#include <QAbstractItemModelTester>

namespace {

// Keeps the order of the rows, so one comparison checks both which files were listed and in what
// order. A test that doesn't care about order sorts the result first.
QStringList paths(const std::vector<ScannedFile>& rows)
{
    QStringList out;
    for (const ScannedFile& f : rows)
        out << f.path;
    return out;
}

// Copies into a vector and hands over to the overload above, so lists from the state and from the
// store are compared in the same way.
QStringList paths(const QList<ScannedFile>& rows) { return paths(std::vector<ScannedFile>(rows.begin(), rows.end())); }

class CleanupList : public CleanupFixture {};

// Asks the store directly, without a CleanupState, so nothing is looked up on disk and the paths
// need not exist. Each filter leaves out rows that a looser query would let in, such as the
// lookalike next to each special character.
TEST_F(CleanupList, TheQueryKeepsToItsScopeExclusionsAndThresholds)
{
    // A fixed time instead of the clock, so that the day offsets below fall on known sides of the
    // cut-off.
    const qint64 now = 1800000000;
    row("/data/a_b/in.pdf", 10);
    row("/data/axb/lookalike.pdf", 10);
    row("/data/50%/in.pdf", 10);
    row("/data/50x/lookalike.pdf", 10);
    row("/data/back\\slash/in.pdf", 10);
    row("/x", 10);
    row("/x/in.pdf", 10);
    row("/xy/out.pdf", 10);
    // These two sizes lie on either side of the 0.1 GB threshold: 100,000,000 bytes must be kept,
    // one byte less must not.
    row("/home/u/Docs/big.mov", 100000000, 1700000000, "Videos");
    row("/home/u/Docs/almost.mov", 99999999, 1700000000, "Videos");
    row("/home/u/Korvane Drives/Work/cloud.pdf", 10);
    row("/home/u/Offline/src.pdf", 10);
    row("/media/u/Drive/on-drive.pdf", 10);
    row("/mnt/Backup/on-mnt.pdf", 10);
    row("/home/u/old.txt", 10, double(now - 91 * 86400));
    row("/home/u/recent.txt", 10, double(now - 89 * 86400));
    row("/home/u/opened.txt", 10, double(now - 200 * 86400));
    // Modified 200 days ago but used 10 days ago: going by modification alone would put this file
    // in the stale list. The test stops if the update fails, since the later cases would then
    // check nothing.
    ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(
        store, QStringLiteral("UPDATE file SET accessed=%1 WHERE path='/home/u/opened.txt'").arg(now - 10 * 86400)));

    struct Case {
        const char* what;
        CleanupListFilter filter;
        QStringList expected; // in any order
    };
    // Leaves all other fields at their defaults, so that a case fails because of its scope and not
    // because of a second condition.
    const auto scoped = [](const QString& scope) {
        CleanupListFilter f;
        f.scope = scope;
        return f;
    };
    CleanupListFilter internal;
    // With no scope set, it is these areas that keep the rows under /media/u and /mnt out of the
    // result.
    internal.outsideAreas = DiskFacts::mountAreas("u");
    // Lower case here and upper case in the next filter, while the same rows are expected from
    // both: the group is matched without regard to case. It also keeps the two Videos rows out.
    internal.group = "documents";
    CleanupListFilter excluding = scoped("/home/u");
    excluding.excludedFolders = {"/home/u/Korvane Drives/Work", "/home/u/Offline"};
    excluding.group = "DOCUMENTS";
    CleanupListFilter big = scoped("/home/u/Docs");
    big.minBytes = CleanupState::minBytesFor(0.1);
    CleanupListFilter stale = scoped("/home/u");
    stale.excludedFolders = excluding.excludedFolders;
    // A month counts as 30 days, so the cut-off is 90 days back: old.txt at 91 days is before it
    // and recent.txt at 89 days is after it. Both movies, last changed at 1700000000, are far
    // older.
    stale.lastUsedBefore = now - 3 * 30 * 86400;
    const Case cases[] = {
        {"underscore is no wildcard", scoped("/data/a_b"), {"/data/a_b/in.pdf"}},
        {"percent is no wildcard", scoped("/data/50%"), {"/data/50%/in.pdf"}},
        {"backslash matches itself", scoped("/data/back\\slash"), {"/data/back\\slash/in.pdf"}},
        {"/x is not /xy", scoped("/x"), {"/x", "/x/in.pdf"}},
        {"a drive scope lists that drive", scoped("/media/u/Drive"), {"/media/u/Drive/on-drive.pdf"}},
        {"no scope: no other drives",
         internal,
         {"/data/a_b/in.pdf", "/data/axb/lookalike.pdf", "/data/50%/in.pdf", "/data/50x/lookalike.pdf",
          "/data/back\\slash/in.pdf", "/x", "/x/in.pdf", "/xy/out.pdf", "/home/u/Korvane Drives/Work/cloud.pdf",
          "/home/u/Offline/src.pdf", "/home/u/old.txt", "/home/u/recent.txt", "/home/u/opened.txt"}},
        {"cloud mounts and offline sources never listed",
         excluding,
         {"/home/u/old.txt", "/home/u/recent.txt", "/home/u/opened.txt"}},
        {"0.1 GB keeps 100,000,000 bytes and more", big, {"/home/u/Docs/big.mov"}},
        {"not opened for 3 months: last use, else modification",
         stale,
         {"/home/u/old.txt", "/home/u/Docs/big.mov", "/home/u/Docs/almost.mov"}},
    };
    for (const Case& c : cases) {
        QStringList got = paths(store.cleanupList(c.filter));
        QStringList want = c.expected;
        // Sorting both sides takes the order out of this comparison; the order is checked on its
        // own below.
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.what;
    }

    CleanupListFilter order = scoped("/home/u");
    order.excludedFolders = excluding.excludedFolders;
    order.minBytes = 1;
    order.sort = CleanupSort::leastUsed;
    QStringList leastUsed = paths(store.cleanupList(order));
    // By last use the row is 10 days old, the most recent of all, so it comes last. By
    // modification, at 200 days, it would come before old.txt and recent.txt.
    EXPECT_EQ(leastUsed.last(), "/home/u/opened.txt") << "judged by its last use, not its old modification";
    // The two movies share one modification time, so their order between themselves is left open;
    // sorting the pair keeps the check free of that tie.
    leastUsed = leastUsed.mid(0, 2);
    leastUsed.sort();
    EXPECT_EQ(leastUsed, (QStringList{"/home/u/Docs/almost.mov", "/home/u/Docs/big.mov"}));
    order.sort = CleanupSort::largest;
    EXPECT_EQ(paths(store.cleanupList(order)).first(), "/home/u/Docs/big.mov");
}

// A gigabyte is 1,000,000,000 bytes for the list and for both duplicate scans, so 0.1 must give
// exactly 100,000,000 in spite of the floating-point input. They differ only at 0, "Any", where
// the list has no minimum but the exact scan starts at 1,000,000 bytes and the similar scan at
// 50,000.
TEST_F(CleanupList, SizeThresholdsUseOneGigabyteEverywhere)
{
    struct Case {
        double gb;
        qint64 list, exact, similar;
    };
    const Case cases[] = {
        {0, 0, 1000000, 50000},
        {0.1, 100000000, 100000000, 100000000},
        {1, 1000000000, 1000000000, 1000000000},
        {5, 5000000000, 5000000000, 5000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanupState::minBytesFor(c.gb), c.list) << c.gb;
        EXPECT_EQ(CleanupState::exactMinBytesFor(c.gb), c.exact) << c.gb;
        EXPECT_EQ(CleanupState::similarMinBytesFor(c.gb), c.similar) << c.gb;
    }
}

// A reload takes rows from the index, looks for their files and sorts them into three: present
// ones are shown, certainly missing ones are also removed from the index, and ones that can't be
// judged are hidden but keep their rows. Removing the last kind would lose a drive's index
// whenever it is unplugged.
TEST_F(CleanupList, AReloadDropsOnlyFilesThatAreCertainlyGone)
{
    const ScannedFile kept = file("kept.bin", QByteArray(3000, 'k'));
    const ScannedFile deleted = file("deleted.bin", QByteArray(2000, 'd'));
    const ScannedFile folderGone = file("gone/inside.bin", QByteArray(1000, 'g'));
    // A drive that is not mounted now, and a source whose drive is offline.
    row("/mnt/Away/file.bin", 500);
    // No file is written for this row, so a look at the disk alone would call it missing. What
    // saves it is the offline source set on the search below.
    const ScannedFile offline = row(files() + "/offline/file.bin", 400);
    ASSERT_TRUE(QFile::remove(deleted.path));
    ASSERT_TRUE(QDir(files() + "/gone").removeRecursively());
    bool statsRefreshed = false;
    services.refreshIndexStats = [&] { statsRefreshed = true; };
    LibrarySearch search{FeatureContext()};
    search.setOfflineSourcePaths({files() + "/offline"});
    services.search = &search;
    services.user = "nobody-here";
    CleanupState& st = make();
    // Attached before the first reload, so it watches the model go from empty to filled and
    // reports changes that break the item model rules.
    QAbstractItemModelTester tester(st.rowModel());

    st.reloadCleanupRows();
    // The flag goes up within the call itself, so the wait below can't mistake the state before
    // the reload for a finished one.
    EXPECT_TRUE(st.cleanupLoading());
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    // Four of the five rows are absent, for different reasons; the checks that follow tell the
    // removed ones from the hidden ones.
    EXPECT_EQ(paths(st.cleanupRows()), QStringList{kept.path});
    EXPECT_FALSE(indexed(deleted.path));
    EXPECT_FALSE(indexed(folderGone.path));
    EXPECT_TRUE(indexed(offline.path));
    // Rows were removed, so figures drawn from the index had to be asked for again.
    EXPECT_TRUE(statsRefreshed);
    EXPECT_EQ(st.rowModel()->count(), 1);

    // Listed from a drive that is not mounted: not shown, and its row stays.
    st.setCleanupScope("/mnt/Away", "Away");
    // Changing the scope started this reload by itself; no separate call is needed.
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    EXPECT_TRUE(st.cleanupRows().isEmpty());
    EXPECT_TRUE(indexed("/mnt/Away/file.bin")) << "a drive that is away keeps its rows";
}

// Only "missing" may cost a file its index row, so each doubtful case has to come out as
// "unknown". A path under a mount area is judged by the mount table first: with no entry for its
// drive, a failed lookup proves nothing.
TEST(CleanupPresence, OnlyACertainNoSuchFileCountsAsMissing)
{
    TempHome home;
    const QString present = home.home() + "/here.txt";
    ASSERT_TRUE(writeFile(present, "x"));
    // Names one mounted drive, but the case that uses it asks about another one, under /media/me:
    // some drive being mounted is not enough, it must be the file's own.
    const QList<MountTable::Mount> mounted{{"/mnt/Backup", "ext4", "/dev/sdb1"}};
    struct Case {
        QString path;
        QList<MountTable::Mount> mounts;
        DiskFacts::Presence expected;
    };
    const Case cases[] = {
        {present, {}, DiskFacts::Presence::present},
        {home.home() + "/not-here.txt", {}, DiskFacts::Presence::missing},
        {home.home() + "/no/such/folder/file.txt", {}, DiskFacts::Presence::missing},
        {"/mnt/Backup/surely-not-there-42.bin", {}, DiskFacts::Presence::unknown},
        {"/media/me/Stick/file.bin", mounted, DiskFacts::Presence::unknown},
        // A file below a regular file: ENOTDIR, not a certain "gone".
        {present + "/child", {}, DiskFacts::Presence::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskFacts::presence(c.path, c.mounts, "me"), c.expected) << c.path.toStdString();
}

TEST_F(CleanupList, OnlyTheNewestOfTwoQuickReloadsPublishes)
{
    const ScannedFile a = file("a.bin", QByteArray(100, 'a'));
    const ScannedFile b = file("b.bin", QByteArray(200, 'b'));
    // Holds the background jobs until the test runs them, so the finishing order is chosen here
    // and not left to threads.
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();
    st.setCleanupScope(files() + "/a.bin", "a");
    st.setCleanupScope(files() + "/b.bin", "b");
    // Each scope change queued one job, in call order: index 0 lists a.bin and index 1 lists
    // b.bin. The scopes are the files' own paths, which match the row itself.
    ASSERT_EQ(manual->jobs.size(), 2u);
    // The second finishes first; the first, late, must not replace it.
    manual->jobs[1]();
    // A job's result reaches the state through the event loop, so it must be run before the rows
    // are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(paths(st.cleanupRows()), QStringList{b.path});
    // Loading follows the newest reload alone: it ends here although the older job has not run
    // yet.
    EXPECT_FALSE(st.cleanupLoading());
    manual->jobs[0]();
    QCoreApplication::processEvents();
    EXPECT_EQ(paths(st.cleanupRows()), QStringList{b.path});
    Q_UNUSED(a);
}

TEST_F(CleanupList, ClicksShiftAndDragSelectAsTheRowsAreListed)
{
    // Sizes fall from 1000 to 930 bytes in steps of 10, so a sort by size has no ties.
    for (int i = 0; i < 8; ++i)
        file(QString("f%1.bin").arg(i), QByteArray(1000 - i * 10, 'x'));
    CleanupState& st = make();
    st.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    ASSERT_EQ(st.cleanupRows().size(), 8);
    // Looks the id up by position in the list as it stands at the call, so steps can be written in
    // row numbers.
    const auto id = [&](int i) { return st.cleanupRows()[i].id; };
    const auto ids = [&](std::initializer_list<int> rows) {
        CleanupState::IdSet out;
        for (int r : rows)
            out.insert(id(r));
        return out;
    };

    st.cleanupRowTapped(id(5), true, false);
    EXPECT_EQ(st.cleanupSelected(), ids({5})) << "shift without an anchor acts as a plain click";
    // The click on row 5 left the anchor there, and the range runs upwards from it, both ends
    // included.
    st.cleanupRowTapped(id(3), true, false);
    EXPECT_EQ(st.cleanupSelected(), ids({3, 4, 5}));
    st.cleanupRowTapped(id(7), false, true);
    EXPECT_EQ(st.cleanupSelected(), ids({3, 4, 5, 7}));
    // Ctrl on a selected row takes out that row alone, even from the middle of a range.
    st.cleanupRowTapped(id(4), false, true);
    EXPECT_EQ(st.cleanupSelected(), ids({3, 5, 7}));
    st.cleanupRowTapped(999999, false, false);
    EXPECT_EQ(st.cleanupSelected(), ids({3, 5, 7})) << "an id without a row changes nothing";
    // The files come in list order, 3, 5, 7, although row 5 was clicked before row 3.
    EXPECT_EQ(paths(st.cleanupSelectedFiles()),
              (QStringList{st.cleanupRows()[3].path, st.cleanupRows()[5].path, st.cleanupRows()[7].path}));
    st.cleanupRowTapped(id(2), false, false);
    EXPECT_EQ(st.cleanupSelected(), ids({2}));
    st.cleanupRowTapped(id(2), false, false);
    EXPECT_TRUE(st.cleanupSelected().isEmpty()) << "a plain click on the only selected row clears it";

    // A fresh state: dragging from row 5 to row 2 with no anchor, then down to 7.
    state.reset();
    // The first state is gone now, and with it what `st`, `id` and `ids` refer to; from here on
    // use `drag` alone.
    CleanupState& drag = make();
    drag.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !drag.cleanupLoading(); }));
    drag.cleanupDragOver(drag.cleanupRows()[5].id);
    drag.cleanupDragOver(drag.cleanupRows()[2].id);
    // The first row dragged over became the anchor, so row 5 to row 2 makes four rows.
    EXPECT_EQ(drag.cleanupSelected().size(), 4);
    // The selection is rebuilt from the anchor at each step, so rows 2 to 4 drop out when the drag
    // turns downwards.
    drag.cleanupDragOver(drag.cleanupRows()[7].id);
    EXPECT_EQ(drag.cleanupSelected(),
              (CleanupState::IdSet{drag.cleanupRows()[5].id, drag.cleanupRows()[6].id, drag.cleanupRows()[7].id}));
}

TEST_F(CleanupList, TheScopesVolumeComesFromItsDriveElseTheHomeVolume)
{
    // 1000 bytes in total with 250 free, which gives the 750 used expected below.
    services.externalDrives = [] { return QList<DriveInfo>{{"Drive", "/media/u/Drive", 1000, 250}}; };
    // The same path is also given as a cloud mount: that takes it out of the offered volumes but
    // does not stop it from supplying the figures of a scope inside it.
    services.cloudMountPaths = [] { return QStringList{"/media/u/Drive"}; };
    services.user = "u";
    CleanupState& st = make();
    CleanupData d;
    d.totalBytes = 500;
    d.freeBytes = 100;
    st.setCleanupData(d);
    st.setCleanupScope("/media/u/Drive/Photos", "Photos");
    // The scope is a folder inside the drive, so the drive is found by the path it contains, not
    // by an equal path.
    EXPECT_EQ(st.cleanupVolumeStats().used, 750);
    EXPECT_EQ(st.cleanupVolumeStats().total, 1000);
    st.setCleanupScope("/media/u/Other", "Other");
    EXPECT_EQ(st.cleanupVolumeStats().total, 500) << "a drive that is not listed shows the home volume";
    EXPECT_EQ(st.cleanupVolumeStats().used, 400);
    EXPECT_TRUE(st.cleanupExternalVolumes().isEmpty()) << "cloud mounts are no scope";
}

TEST_F(CleanupList, TheLibraryScopeNarrowsAndWidensTheHealthScreen)
{
    file("docs/a.pdf", QByteArray(300, 'a'));
    file("docs/b.pdf", QByteArray(200, 'b'));
    int analytics = 0;
    services.loadAnalytics = [&] { ++analytics; };
    CleanupState& st = make();
    // Sets the scope, takes its name from the last part of the path and opens the library screen
    // at once; the figures follow later, hence the wait.
    st.optimiseSource(files() + "/docs");
    EXPECT_EQ(st.libraryScopeName(), "docs");
    EXPECT_EQ(screens, QStringList{"library"});
    ASSERT_TRUE(settle([&] { return st.libraryBytes() == 500; }));
    EXPECT_EQ(st.libraryFiles(), 2);
    st.clearLibraryScope();
    EXPECT_FALSE(st.libraryScope());
    EXPECT_EQ(st.libraryBytes(), 500) << "the figures keep their last values";
    // Counted over the whole test: narrowing and clearing together load the analytics once.
    EXPECT_EQ(analytics, 1);
}

TEST_F(CleanupList, TheSummaryReadsTheIndexAndTheHomeVolume)
{
    file("one.bin", QByteArray(4000, '1'));
    file("two.bin", QByteArray(3000, '2'));
    // The first number is the free space, as the check for 7 below shows.
    services.volumeSpace = [] { return std::pair<qint64, qint64>{7, 9}; };
    CleanupState& st = make();
    st.loadCleanup();
    ASSERT_TRUE(settle([&] { return st.cleanupData().has_value(); }));
    EXPECT_EQ(st.cleanupData()->indexedBytes, 7000);
    EXPECT_EQ(st.cleanupData()->freeBytes, 7);
    EXPECT_EQ(paths(st.cleanupData()->largest).first(), files() + "/one.bin");
    EXPECT_FALSE(st.cleanupLoading());
}

TEST_F(CleanupList, TheAppsListIsItsOwnListNotATypeGroup)
{
    const QString opt = home.root() + "/opt";
    // The sizes fix the expected order: 2,000,000, then 1,500,000, then 1,200,000 for the cache
    // folder. The small folder is left out for its size, and the hidden one although it is the
    // largest of all.
    ASSERT_TRUE(writeFile(opt + "/Tool.app/bin/tool", QByteArray(2000000, 't')));
    ASSERT_TRUE(writeFile(opt + "/Tool.APP/bin/tool", QByteArray(1500000, 't')));
    ASSERT_TRUE(writeFile(opt + "/small/readme", QByteArray(10000, 's')));
    ASSERT_TRUE(writeFile(opt + "/.hidden/big", QByteArray(3000000, 'h')));
    ASSERT_TRUE(writeFile(home.root() + "/cache/Browser/cache.db", QByteArray(1200000, 'c')));
    // A user type group that happens to be called "Apps".
    row(files() + "/myapp.pdf", 5000, 1700000000, "Apps");
    // The row needs a real file behind it, or the second reload would find it missing and drop it.
    ASSERT_TRUE(writeFile(files() + "/myapp.pdf", QByteArray(5000, 'p')));
    // One of the folders does not exist; it must add nothing and not disturb the other two.
    services.appsFolders = [&] { return QStringList{opt, home.root() + "/missing", home.root() + "/cache"}; };
    CleanupState& st = make();

    st.setCleanupShowsApps(true);
    st.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    ASSERT_EQ(paths(st.cleanupRows()), (QStringList{opt + "/Tool.app", opt + "/Tool.APP", home.root() + "/cache/Browser"}));
    const ScannedFile& app = st.cleanupRows()[0];
    EXPECT_TRUE(app.isPackage);
    EXPECT_EQ(app.ext, "app");
    EXPECT_EQ(app.group, "Apps");
    // The package test minds the case of ".app" but the extension is stored in lower case, so
    // Tool.APP has the ext "app" without being a package.
    EXPECT_FALSE(st.cleanupRows()[1].isPackage);
    EXPECT_EQ(st.cleanupRows()[1].ext, "app");
    // Showing applications leaves the file index alone.
    EXPECT_TRUE(indexed(files() + "/myapp.pdf"));

    st.setCleanupTypeFilter("Apps");
    // Choosing a type group leaves the applications list, even when the group has the same name.
    EXPECT_FALSE(st.cleanupShowsApps());
    st.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    EXPECT_EQ(paths(st.cleanupRows()), QStringList{files() + "/myapp.pdf"});
}

} // namespace
