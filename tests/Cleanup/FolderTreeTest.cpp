// The folder-size tree: roots from sources and volumes, paging with the
// summary row, growth order, opening and closing, and a folder's children
// merged from a fixture index and a temporary tree with injected measuring.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/FolderTree.h"
#include "Model/Scanning/FileScanner.h"
#include "tests/support/StoreTestPeer.h"

#include <QDateTime>
#include <QMutex>
#include <QTemporaryDir>

namespace {

DirChild child(const QString& name, qint64 bytes, qint64 recent = 0, qint64 files = 1)
{
    DirChild c;
    c.name = name;
    c.path = "/f/" + name;
    c.bytes = bytes;
    c.recentBytes = recent;
    c.fileCount = files;
    return c;
}

TEST(FolderTreePaging, ShowsEightThenTenMoreWithASummaryOfTheRest)
{
    struct Case {
        int children, shown;
        int visible;        // real children shown
        int hidden;         // children in the summary row (0: no row)
        const char* label;
    };
    const Case cases[] = {
        {8, 8, 8, 0, nullptr},
        {9, 8, 8, 1, "+1 smaller · show 1 more"},
        {30, 8, 8, 22, "+22 smaller · show 10 more"},
        {30, 18, 18, 12, "+12 smaller · show 10 more"},
        {30, 28, 28, 2, "+2 smaller · show 2 more"},
        {30, 30, 30, 0, nullptr},
    };
    for (const Case& c : cases) {
        QList<DirChild> all;
        for (int i = 0; i < c.children; ++i)
            all << child(QString("c%1").arg(i), 1000 - i, i, 2);
        const QList<DirChild> page = FolderTree::page("/f", all, c.shown);
        ASSERT_EQ(page.size(), c.visible + (c.hidden ? 1 : 0)) << c.children << "/" << c.shown;
        if (!c.hidden)
            continue;
        const DirChild& more = page.last();
        EXPECT_EQ(more.name, c.label);
        EXPECT_TRUE(more.isMore);
        EXPECT_FALSE(more.isDir);
        EXPECT_EQ(more.path, QString("/f/") + QChar(1) + "more");
        qint64 bytes = 0, recent = 0, files = 0;
        for (int i = c.visible; i < c.children; ++i) {
            bytes += all[i].bytes;
            recent += all[i].recentBytes;
            files += all[i].fileCount;
        }
        EXPECT_EQ(more.bytes, bytes);
        EXPECT_EQ(more.recentBytes, recent);
        EXPECT_EQ(more.fileCount, files);
        EXPECT_EQ(FolderTree::folderOfMore(more.path), "/f");
    }
    EXPECT_FALSE(FolderTree::folderOfMore("/f/more"));
}

TEST(FolderTreeOrder, GrowthOrderFallsBackToSizeAndRootsComeFromSourcesThenVolumes)
{
    QList<DirChild> kids{child("a", 10, 5), child("b", 30, 5), child("c", 20, 9)};
    FolderTree::sortChildren(kids, true);
    EXPECT_EQ(kids[0].name, "c");
    EXPECT_EQ(kids[1].name, "b") << "equal growth: the larger first";
    FolderTree::sortChildren(kids, false);
    EXPECT_EQ(kids[0].name, "b");

    SuggestedRoot docs;
    docs.name = "Documents";
    docs.path = "/home/u/Documents";
    docs.selected = true;
    SuggestedRoot drive;
    drive.name = "/media/u/Drive"; // a name with a slash shows the last component
    drive.url = QUrl::fromLocalFile("/media/u/Drive");
    drive.selected = true;
    SuggestedRoot unused;
    unused.name = "Music";
    unused.path = "/home/u/Music";
    const QMap<QString, qint64> bytes{{"/home/u/Documents", 500}, {"/media/u/Drive", 900}};
    QList<FolderTree::Volume> volumes(4);
    volumes[0].path = "/";
    volumes[0].total = 1000;
    volumes[0].available = 400;
    volumes[1].path = "/media/u/Drive"; // already a source
    volumes[1].total = 5000;
    volumes[2].path = "/mnt/Hidden";
    volumes[2].browsable = false;
    volumes[3].path = "/mnt/Odd";
    volumes[3].name = "Odd";
    volumes[3].total = 10;
    volumes[3].available = 20;
    const QList<DirChild> roots = FolderTree::roots({docs, drive, unused}, bytes, {}, {}, volumes, false);
    QStringList names;
    for (const DirChild& r : roots)
        names << r.name + "=" + QString::number(r.bytes) + (r.indexed ? "i" : "");
    EXPECT_EQ(names, (QStringList{"Drive=900i", "System disk=600", "Documents=500i", "Odd=0"}));
}

// A source of which the index holds nothing and whose folder is gone (moved
// to the Trash) has no root; one the index still knows (its drive is not
// mounted) and a new one not scanned yet keep theirs.
TEST(FolderTreeOrder, ASourceWhoseFolderIsGoneAndUnindexedHasNoRoot)
{
    const auto source = [](const QString& name) {
        SuggestedRoot r;
        r.name = name;
        r.path = "/s/" + name;
        r.selected = true;
        return r;
    };
    const QSet<QString> onDisk{"/s/new", "/s/kept"};
    const QMap<QString, qint64> bytes{{"/s/offline", 700}, {"/s/kept", 300}};
    const QMap<QString, qint64> counts{{"/s/offline", 4}, {"/s/kept", 2}, {"/s/counted", 1}};
    QStringList names;
    for (const DirChild& r : FolderTree::roots({source("gone"), source("offline"), source("new"), source("kept"),
                                                source("counted")},
                                               bytes, counts, {}, {}, false,
                                               [&](const QString& path) { return onDisk.contains(path); }))
        names << r.name;
    EXPECT_EQ(names, (QStringList{"offline", "kept", "new", "counted"}));
}

TEST(FolderTreePaths, ClosingAFolderClosesEverythingBelowIt)
{
    const QSet<QString> open{"/", "/a", "/a/b", "/a/b/c", "/a/bc", "/z"};
    EXPECT_EQ(FolderTree::collapse(open, "/a/b"), (QSet<QString>{"/", "/a", "/a/bc", "/z"}));
    EXPECT_TRUE(FolderTree::collapse(open, "/").isEmpty());
}

// A folder's entries come from the disk unless the index's listing of it
// still stands: its modification time the one the scan saw, and that far
// enough before the scan began that a change after the scan's listing would
// have moved it. Either way the rows are the same while nothing changed:
// the index's rows, then the entries only the disk shows, by name.
TEST(FolderTreeMerge, AFolderIsListedUnlessTheScansListingOfItStillStands)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/f";
    ASSERT_TRUE(writeFile(folder + "/kept.bin", QByteArray(1000, 'k')));
    ASSERT_TRUE(QDir().mkpath(folder + "/empty"));
    const qint64 seen = 1700000000;
    DirChild kept = child("kept.bin", 1000);
    kept.path = folder + "/kept.bin";
    const auto merged = [&](const FolderListing* listing, bool& listed) {
        QStringList toMeasure;
        QStringList names;
        for (const DirChild& c : FolderTree::mergeChildren(folder, {kept}, toMeasure, listing, &listed))
            names << c.name;
        EXPECT_EQ(toMeasure, QStringList{folder + "/empty"});
        return names;
    };
    const QStringList asScanned{"kept.bin", "empty"};
    const QStringList withAdded{"kept.bin", "added.bin", "empty"};
    const struct {
        const char* what;
        std::optional<FolderListing> listing;
        bool added; // a file added without the folder's time moving
        bool listed;
        QStringList names;
    } cases[] = {
        {"no listing", std::nullopt, false, true, asScanned},
        {"unchanged, scanned well after", FolderListing{seen, seen + 10, {"empty"}}, false, false, asScanned},
        {"changed since", FolderListing{seen - 60, seen + 10, {"empty"}}, false, true, asScanned},
        {"scanned within the granularity", FolderListing{seen, seen + FolderTree::kListingGranularity, {"empty"}},
         false, true, asScanned},
        // What a listing is trusted for: a change that kept the folder's
        // time (set back by hand) is not seen; one that moved it is.
        {"unchanged time, entry added", FolderListing{seen, seen + 10, {"empty"}}, true, false, asScanned},
        {"no listing, entry added", std::nullopt, true, true, withAdded},
    };
    for (const auto& c : cases) {
        QFile::remove(folder + "/added.bin");
        if (c.added)
            ASSERT_TRUE(writeFile(folder + "/added.bin", QByteArray()));
        struct timeval times[2] = {{time_t(seen), 0}, {time_t(seen), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(folder).constData(), times), 0);
        bool listed = !c.listed;
        EXPECT_EQ(merged(c.listing ? &*c.listing : nullptr, listed), c.names) << c.what;
        EXPECT_EQ(listed, c.listed) << c.what;
    }
}

class FolderTreeState : public CleanupFixture {};

TEST_F(FolderTreeState, ChildrenMergeTheIndexWithTheDiskAndGetMeasured)
{
    const QString root = files();
    file("indexed/a.bin", QByteArray(3000, 'a'));
    file("indexed/b.bin", QByteArray(2000, 'b'));
    ASSERT_TRUE(writeFile(root + "/disk-only/x.bin", QByteArray(5000, 'x')));
    ASSERT_TRUE(writeFile(root + "/loose.bin", QByteArray(100, 'l')));
    ASSERT_TRUE(writeFile(root + "/.hidden/h.bin", QByteArray(100, 'h')));
    QMutex mutex;
    QStringList measured;
    services.measureFolder = [&](const QString& path) {
        QMutexLocker lock(&mutex);
        measured << path;
        return qint64(777777);
    };
    SuggestedRoot source;
    source.name = "files";
    source.path = root;
    source.selected = true;
    SuggestedRoot other;
    other.name = "other";
    other.path = home.root();
    other.selected = true;
    services.roots = [&] { return QList<SuggestedRoot>{source, other}; };
    services.volumes = [] { return QList<FolderTree::Volume>(); };
    CleanupState& st = make();

    st.toggleDir(st.dirTreeRoots().first());
    EXPECT_TRUE(st.dirExpanded().contains(root) || st.dirExpanded().contains(home.root()));
    const auto rootNode = [&](const QString& path) {
        for (const DirChild& r : st.dirTreeRoots())
            if (r.path == path)
                return r;
        return DirChild{};
    };
    st.toggleDir(rootNode(home.root()));
    st.toggleDir(rootNode(root));
    EXPECT_EQ(st.dirExpanded(), (CleanupState::TextSet{root})) << "one root open at a time";
    // Settled: the children listed, the disk-only folder measured and the
    // folder no longer loading (each arrives on its own).
    ASSERT_TRUE(settle([&] {
        const auto kids = st.dirChildren().value(root);
        return kids.size() == 3 && kids.first().bytes == 777777 && st.dirLoading().isEmpty();
    }));
    const QList<DirChild> kids = st.dirChildren().value(root);
    EXPECT_EQ(kids[0].name, "disk-only");
    EXPECT_FALSE(kids[0].indexed);
    EXPECT_TRUE(kids[0].isDir);
    EXPECT_EQ(kids[1].name, "indexed");
    EXPECT_TRUE(kids[1].indexed);
    EXPECT_EQ(kids[1].bytes, 5000);
    EXPECT_EQ(kids[1].fileCount, 2);
    EXPECT_EQ(kids[2].name, "loose.bin");
    EXPECT_EQ(kids[2].fileCount, 1);
    EXPECT_TRUE(measured.contains(root + "/disk-only"));
    EXPECT_FALSE(measured.contains(root + "/indexed")) << "a folder the index knows is not measured";
    EXPECT_TRUE(st.dirLoading().isEmpty());

    st.selectDir(kids[1]);
    EXPECT_EQ(st.dirSelected()->path, kids[1].path);
    st.selectDir(kids[1]);
    EXPECT_FALSE(st.dirSelected());

    st.toggleDir(rootNode(root));
    EXPECT_TRUE(st.dirExpanded().isEmpty());
    EXPECT_EQ(st.dirChildren().value(root).size(), 3) << "loaded children stay";
}

// Many folders asked for at once: every one shows as loading until the one
// load they share publishes, each gets its own rows (a dangling link beside
// them is a disk-only entry), and none stays loading.
TEST_F(FolderTreeState, ManyFoldersOpenedAtOnceEachLoadAndNoneStaysLoading)
{
    QStringList folders;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        file(name + "/in.bin", QByteArray(100 + i, 'x'));
        folders << files() + "/" + name;
    }
    ASSERT_TRUE(QFile::link(files() + "/nowhere", files() + "/f0/dangling"));
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    services.measureFolder = [](const QString&) { return qint64(0); };
    CleanupState& st = make();
    int loadingSignals = 0;
    QObject::connect(&st, &CleanupState::dirLoadingChanged, [&] { ++loadingSignals; });

    for (const QString& folder : folders)
        st.loadDirChildren(folder);
    EXPECT_EQ(st.dirLoading().size(), 30);
    EXPECT_EQ(loadingSignals, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(manual->jobs.size(), 1u) << "folders asked for together share one load";
    manual->runAll();
    ASSERT_TRUE(settle([&] { return st.dirLoading().isEmpty(); }));
    for (int i = 0; i < 30; ++i) {
        const QList<DirChild> kids = st.dirChildren().value(folders[i]);
        ASSERT_EQ(kids.size(), i == 0 ? 2 : 1) << folders[i].toStdString();
        EXPECT_EQ(kids.first().name, "in.bin");
        EXPECT_EQ(kids.first().bytes, 100 + i);
    }
    const DirChild dangling = st.dirChildren().value(folders[0]).last();
    EXPECT_EQ(dangling.name, "dangling");
    EXPECT_FALSE(dangling.indexed);
    EXPECT_FALSE(dangling.isDir);
    EXPECT_EQ(loadingSignals, 31) << "the thirty leave the loading set together";
}

// Opening a folder reads ahead the folders below it: opening those afterwards
// needs no load of its own and shows exactly the rows a load of that folder
// alone gives (index and disk merged, in the same order), and a folder the
// index does not hold is measured only once its parent is opened.
TEST_F(FolderTreeState, FoldersBelowAnOpenedOneOpenAtOnceWithTheRowsOfTheirOwnLoad)
{
    file("a/big.bin", QByteArray(9000, 'a'));
    file("a/b/one.bin", QByteArray(3000, 'b'));
    file("a/b/two.bin", QByteArray(3000, 'c')); // a tie with one.bin
    file("a/b/c/deep.bin", QByteArray(700, 'd'));
    file("a/e/small.bin", QByteArray(10, 'e'));
    ASSERT_TRUE(writeFile(files() + "/a/b/disk-only/x.bin", QByteArray(5000, 'x')));
    ASSERT_TRUE(writeFile(files() + "/a/e/loose-on-disk.txt", QByteArray(40, 'l')));
    const QStringList below{files() + "/a", files() + "/a/b", files() + "/a/b/c", files() + "/a/e"};
    QMutex mutex;
    QStringList measured;
    services.measureFolder = [&](const QString& path) {
        QMutexLocker lock(&mutex);
        measured << path;
        return qint64(4242);
    };
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();
    st.loadDirChildren(files());
    QCoreApplication::processEvents();
    ASSERT_EQ(manual->jobs.size(), 1u);
    manual->runAll();
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(files()) && st.dirLoading().isEmpty(); }));
    QThreadPool::globalInstance()->waitForDone();
    {
        QMutexLocker lock(&mutex);
        EXPECT_TRUE(measured.isEmpty()) << "nothing below an unopened folder is measured";
    }

    for (const QString& folder : below) {
        st.loadDirChildren(folder);
        EXPECT_TRUE(st.dirChildren().contains(folder)) << "shown at once: " << folder.toStdString();
        EXPECT_TRUE(st.dirLoading().isEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(manual->jobs.size(), 1u) << "no load of their own";
    ASSERT_TRUE(settle([&] { return st.dirChildren().value(files() + "/a/b").first().bytes == 4242; }));
    {
        QMutexLocker lock(&mutex);
        EXPECT_EQ(measured, QStringList{files() + "/a/b/disk-only"});
    }

    // The same folders each loaded on their own, deepest first so that none
    // of them is read ahead before it is asked for.
    CleanupState::Services alone = services;
    alone.executor = nullptr;
    FeatureContext context;
    context.openStore = [this] { return &store; };
    CleanupState single(context, alone);
    for (auto it = below.crbegin(); it != below.crend(); ++it) {
        single.loadDirChildren(*it);
        ASSERT_TRUE(settle([&] { return single.dirChildren().contains(*it); }));
    }
    ASSERT_TRUE(settle([&] { return single.dirChildren().value(files() + "/a/b").first().bytes == 4242; }));
    const auto describe = [](const QList<DirChild>& rows) {
        QStringList out;
        for (const DirChild& c : rows)
            out << c.path + " " + QString::number(c.bytes) + " " + QString::number(c.fileCount) + " "
                    + QString::number(c.recentBytes) + (c.isDir ? " dir" : "") + (c.indexed ? " indexed" : "");
        return out;
    };
    for (const QString& folder : below)
        EXPECT_EQ(describe(st.dirAllChildren().value(folder)), describe(single.dirAllChildren().value(folder)))
            << folder.toStdString();
    EXPECT_EQ(describe(st.dirChildren().value(files() + "/a/e")).size(), 2) << "the disk-only file is listed";
}

// A folder opened while a read ahead below its parent is under way waits
// for that read: shown from its rows when the read reaches it, loaded on
// its own when it does not (a folder only the disk holds), and none of them
// stays loading.
TEST_F(FolderTreeState, FoldersOpenedDuringAReadAheadAreShownFromItOrLoadedAfterIt)
{
    file("a/b/one.bin", QByteArray(3000, 'b'));
    file("a/c/two.bin", QByteArray(2000, 'c'));
    ASSERT_TRUE(writeFile(files() + "/a/disk/x.bin", QByteArray(5000, 'x')));
    services.measureFolder = [](const QString&) { return qint64(4242); };
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();
    st.loadDirChildren(files());
    QCoreApplication::processEvents();
    ASSERT_EQ(manual->jobs.size(), 1u);

    const QString read = files() + "/a/b", diskOnly = files() + "/a/disk";
    st.loadDirChildren(read);
    st.loadDirChildren(diskOnly);
    QCoreApplication::processEvents();
    EXPECT_EQ(manual->jobs.size(), 1u) << "both wait for the read under way";
    EXPECT_EQ(st.dirLoading(), (CleanupState::TextSet{files(), read, diskOnly}));

    manual->runAll();
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(read); }));
    EXPECT_EQ(st.dirChildren().value(read).size(), 1);
    EXPECT_FALSE(st.dirChildren().contains(diskOnly)) << "the read does not reach a folder the index lacks";
    ASSERT_TRUE(settle([&] { return manual->jobs.size() == 2u; })) << "which gets a load of its own";
    manual->runAll();
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(diskOnly); }));
    ASSERT_EQ(st.dirChildren().value(diskOnly).size(), 1);
    EXPECT_EQ(st.dirChildren().value(diskOnly).first().name, "x.bin");
    EXPECT_FALSE(st.dirChildren().value(diskOnly).first().indexed);
    EXPECT_TRUE(st.dirLoading().isEmpty());
}

// A read ahead stops once it holds about 50,000 rows. A folder the tree shows
// that none has reached yet is read ahead by the next load of a folder
// elsewhere in the tree, so opening it needs no load of its own; the folders
// beside the one asked for come too.
TEST_F(FolderTreeState, AFolderShownButNotReadIsReadAheadByALoadElsewhere)
{
    // big/ holds 1,100 folders of 50 files each (55,000 rows, no files on
    // disk): the read ahead below the root stops inside them. side/ is
    // small and holds one folder, which the same read ahead does not reach
    // (it comes after big's folders).
    const QString root = files();
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 54999) "
        "INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,accessed,indexed_at) "
        "SELECT printf('%1/big/f%04d/%02d.bin', i / 50, i % 50), printf('%02d.bin', i % 50), 'bin', "
        "'other', 100, 1700000000, 0, 0, 0, 1 FROM n").arg(root);
    ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(store, sql));
    file("side/loose.bin", QByteArray(10, 's'));
    file("side/inner/deep.bin", QByteArray(20, 'd'));
    const QString big = root + "/big", side = root + "/side", inner = side + "/inner";
    const QString late = big + "/f1050", besideLate = big + "/f1099";
    services.measureFolder = [](const QString&) { return qint64(0); };
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();
    const auto open = [&](const QString& folder) {
        st.loadDirChildren(folder);
        QCoreApplication::processEvents();
        manual->runAll();
        return settle([&] { return st.dirChildren().contains(folder) && st.dirLoading().isEmpty(); });
    };

    ASSERT_TRUE(open(root));
    ASSERT_EQ(manual->jobs.size(), 1u);
    ASSERT_TRUE(open(big));
    ASSERT_TRUE(open(side));
    EXPECT_EQ(manual->jobs.size(), 1u) << "both read ahead below the root";
    EXPECT_EQ(st.dirChildren().value(big).size(), FolderTree::kTopN + 1);
    ASSERT_TRUE(open(late));
    ASSERT_EQ(manual->jobs.size(), 2u) << "the read ahead stopped before this one";

    for (const QString& folder : {besideLate, inner}) {
        ASSERT_TRUE(open(folder)) << folder.toStdString();
        EXPECT_EQ(manual->jobs.size(), 2u) << "read ahead by the load of " << late.toStdString() << ": "
                                           << folder.toStdString();
    }
    ASSERT_EQ(st.dirChildren().value(inner).size(), 1);
    EXPECT_EQ(st.dirChildren().value(inner).first().name, "deep.bin");
    EXPECT_EQ(st.dirAllChildren().value(besideLate).size(), 50);
}

// Rows of the same size keep the index's order (by name) wherever the
// folder is read, a name the index holds is listed once however it is
// spelt in bytes, and what only the disk holds comes after.
TEST_F(FolderTreeState, TiedRowsKeepTheIndexOrderAndEachIndexedNameIsListedOnce)
{
    const QStringList tied{"alpha.bin", "Beta.bin", "delta.bin", "gamma.bin", "kappa.bin",
                           "lambda.bin", "omega.bin", "sigma.bin", "zeta.bin", QString::fromUtf8("\xc3\xa9mile.bin")};
    for (const QString& name : tied)
        file("tied/" + name, QByteArray(1000, 'x'));
    ASSERT_TRUE(writeFile(files() + "/tied/empty-on-disk.txt", QByteArray()));
    services.measureFolder = [](const QString&) { return qint64(1); };
    CleanupState& st = make();
    const QString folder = files() + "/tied";
    st.loadDirChildren(folder);
    ASSERT_TRUE(settle([&] { return st.dirAllChildren().contains(folder); }));
    QStringList names, indexed;
    for (const DirChild& c : st.dirAllChildren().value(folder)) {
        names << c.name;
        if (c.indexed)
            indexed << c.name;
    }
    QStringList byName = tied;
    std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(names, byName + QStringList{"empty-on-disk.txt"});
    EXPECT_EQ(indexed, byName);
}

// After a real scan: a folder unchanged since the scan listed it shows the
// index's entries (its empty folder too) without being listed again; a folder
// changed since, one holding an entry the scan left out and one modified too
// close to the scan's start are listed, and show what the disk holds now.
TEST_F(FolderTreeState, FoldersUnchangedSinceTheScanAreNotListedAgainAndChangedOnesShowTheirNewEntries)
{
    const QString root = files();
    ASSERT_TRUE(writeFile(root + "/docs/a.bin", QByteArray(3000, 'a')));
    ASSERT_TRUE(QDir().mkpath(root + "/docs/empty"));
    ASSERT_TRUE(writeFile(root + "/junk/b.bin", QByteArray(10, 'b')));
    ASSERT_TRUE(writeFile(root + "/junk/Thumbs.db", QByteArray(10, 't')));
    ASSERT_TRUE(writeFile(root + "/fresh/c.bin", QByteArray(10, 'c')));
    ASSERT_TRUE(writeFile(root + "/recent/d.bin", QByteArray(10, 'd')));
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 3600;
    for (const char* folder : {"", "/docs", "/docs/empty", "/junk", "/fresh"})
        setModified(root + QString::fromLatin1(folder), old);
    {
        FileScanner scanner;
        scanner.scan({root}, 0, &store, 1, nullptr, nullptr, nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(indexed(root + "/docs/a.bin"));
    ASSERT_TRUE(writeFile(root + "/fresh/new.bin", QByteArray(10, 'n')));
    services.measureFolder = [](const QString&) { return qint64(0); };
    CleanupState& st = make();
    const auto namesIn = [&](const QString& folder) {
        st.loadDirChildren(folder);
        EXPECT_TRUE(settle([&] { return st.dirAllChildren().contains(folder); })) << folder.toStdString();
        QStringList names;
        for (const DirChild& c : st.dirAllChildren().value(folder))
            names << c.name;
        names.sort();
        return names;
    };
    EXPECT_EQ(namesIn(root), (QStringList{"docs", "fresh", "junk", "recent"}));
    EXPECT_EQ(namesIn(root + "/docs"), (QStringList{"a.bin", "empty"}));
    EXPECT_EQ(namesIn(root + "/junk"), (QStringList{"Thumbs.db", "b.bin"}));
    EXPECT_EQ(namesIn(root + "/fresh"), (QStringList{"c.bin", "new.bin"}));
    EXPECT_EQ(namesIn(root + "/recent"), (QStringList{"d.bin"}));
    ASSERT_TRUE(settle([&] { return st.dirLoading().isEmpty(); }));
    EXPECT_EQ(st.dirFoldersListed(), 3) << "junk, fresh and recent; the root and docs are as the scan listed them";
}

TEST_F(FolderTreeState, ShowingMoreAndSwitchingTheOrderKeepEachFoldersPage)
{
    for (int i = 0; i < 12; ++i)
        file(QString("many/f%1.bin").arg(i, 2, 10, QChar('0')), QByteArray(1000 + i * 10, 'x'), 1700000000);
    const QString folder = files() + "/many";
    CleanupState& st = make();
    st.loadDirChildren(folder);
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(folder); }));
    ASSERT_EQ(st.dirChildren().value(folder).size(), 9);
    const QString more = st.dirChildren().value(folder).last().path;
    st.loadMoreChildren(folder + "/not-more");
    st.loadMoreChildren("/never/loaded/" + QString(QChar(1)) + "more");
    EXPECT_EQ(st.dirChildren().value(folder).size(), 9);
    st.loadMoreChildren(more);
    EXPECT_EQ(st.dirChildren().value(folder).size(), 12);
    EXPECT_EQ(st.dirChildren().value(folder).first().name, "f11.bin");
    st.setDirSortByGrowth(true);
    EXPECT_TRUE(st.dirSortByGrowth());
    EXPECT_EQ(st.dirChildren().value(folder).size(), 12);
}

// A folder that leaves the tree takes its figures out of every open folder
// above it (their pages are made again), and out of a selected one; a folder
// only the disk holds takes nothing from the index's figures above it. A
// source's own folder moved to the Trash leaves the roots.
TEST_F(FolderTreeState, AFolderThatLeavesTheTreeTakesItsFiguresOutOfTheFoldersAboveIt)
{
    file("a/b/gone/x.bin", QByteArray(2000, 'x'));
    file("a/b/gone/y.bin", QByteArray(1000, 'y'));
    file("a/b/kept.bin", QByteArray(500, 'k'));
    file("a/top.bin", QByteArray(300, 't'));
    ASSERT_TRUE(writeFile(files() + "/a/b/loose/z.bin", QByteArray(4000, 'z')));
    services.measureFolder = [](const QString&) { return qint64(4096); };
    SuggestedRoot source;
    source.name = "files";
    source.path = files();
    source.selected = true;
    services.roots = [&] { return QList<SuggestedRoot>{source}; };
    services.volumes = [] { return QList<FolderTree::Volume>(); };
    CleanupState& st = make();
    const QString a = files() + "/a", b = a + "/b", gone = b + "/gone";
    const auto rowIn = [&](const QString& folder, const QString& path) {
        for (const DirChild& c : st.dirAllChildren().value(folder))
            if (c.path == path)
                return c;
        return DirChild{};
    };
    const auto figures = [&](const DirChild& c) { return QString("%1 B, %2 files").arg(c.bytes).arg(c.fileCount); };
    for (const QString& folder : {files(), a, b}) {
        st.loadDirChildren(folder);
        ASSERT_TRUE(settle([&] { return st.dirChildren().contains(folder); })) << folder.toStdString();
    }
    ASSERT_TRUE(settle([&] { return st.dirLoading().isEmpty() && rowIn(b, b + "/loose").bytes == 4096; }));
    const DirChild aBefore = rowIn(files(), a), bBefore = rowIn(a, b), goneRow = rowIn(b, gone);
    ASSERT_EQ(aBefore.bytes, 3800);
    ASSERT_EQ(bBefore.bytes, 3500);
    ASSERT_EQ(goneRow.bytes, 3000);
    ASSERT_GT(goneRow.fileCount, 0);

    // Only the disk held it: the index's figures above stay.
    st.forgetDir(b + "/loose");
    EXPECT_EQ(figures(rowIn(a, b)), figures(bBefore));
    EXPECT_EQ(rowIn(b, b + "/loose").path, "") << "it left its folder's rows";

    DirChild goneNode = goneRow;
    st.selectDir(goneNode);
    prompter.confirm();
    st.trashSelectedDir();
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty() && toasts.last() == "Moved “gone” to Trash"; }));
    EXPECT_EQ(rowIn(a, b).bytes, 500);
    EXPECT_EQ(rowIn(a, b).fileCount, bBefore.fileCount - goneRow.fileCount);
    EXPECT_EQ(rowIn(files(), a).bytes, 800);
    EXPECT_EQ(rowIn(files(), a).fileCount, aBefore.fileCount - goneRow.fileCount);
    // The visible rows are the pages made again from those figures.
    EXPECT_EQ(st.dirChildren().value(files()).first().bytes, 800);
    EXPECT_EQ(st.dirChildren().value(a).first().path, a + "/b");
    EXPECT_EQ(st.dirChildren().value(a).first().bytes, 500);

    // A selected folder above shows what is left in it too.
    st.selectDir(rowIn(files(), a));
    st.forgetDir(b + "/kept.bin");
    ASSERT_TRUE(st.dirSelected());
    EXPECT_EQ(st.dirSelected()->bytes, 300);
    EXPECT_EQ(rowIn(files(), a).bytes, 300);

    // The source's own folder goes: its root goes with it.
    ASSERT_EQ(st.dirTreeRoots().size(), 1);
    DirChild root = st.dirTreeRoots().first();
    ASSERT_EQ(root.path, files());
    st.selectDir(root);
    prompter.confirm();
    st.trashSelectedDir();
    ASSERT_TRUE(settle([&] { return toasts.last() == "Moved “files” to Trash"; }));
    EXPECT_FALSE(QFileInfo::exists(files()));
    EXPECT_TRUE(st.dirTreeRoots().isEmpty());
    EXPECT_TRUE(st.dirChildren().isEmpty());
}

TEST_F(FolderTreeState, TrashingAFolderAsksFirstAndNeverTakesAVolumeOrTheHomeFolder)
{
    const ScannedFile inside = file("album/one.jpg", QByteArray(3000, '1'));
    services.mounts = [] { return QList<MountTable::Mount>{{"/media/u/Drive", "ext4", "/dev/sdb1"}}; };
    CleanupState& st = make();
    st.loadDirChildren(files());
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(files()); }));
    const DirChild album = st.dirChildren().value(files()).first();
    ASSERT_EQ(album.name, "album");

    struct Refused {
        QString path, name;
    };
    for (const Refused& r : {Refused{"/", "/"}, Refused{home.home(), "home"}, Refused{"/media/u/Drive", "Drive"}}) {
        DirChild node;
        node.path = r.path;
        node.name = r.name;
        node.isDir = true;
        st.selectDir(node);
        st.trashSelectedDir();
        EXPECT_EQ(toasts.last(), "“" + r.name + "” can't be moved to the Trash");
        st.selectDir(node);
    }
    EXPECT_TRUE(prompter.asked.isEmpty());

    st.selectDir(album);
    prompter.cancel();
    st.trashSelectedDir();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Move “album” to the Trash?");
    EXPECT_TRUE(QFileInfo::exists(inside.path));

    prompter.confirm();
    st.trashSelectedDir();
    ASSERT_TRUE(settle([&] { return toasts.last() == "Moved “album” to Trash"; }));
    EXPECT_FALSE(QFileInfo::exists(inside.path));
    EXPECT_FALSE(indexed(inside.path));
    EXPECT_FALSE(st.dirSelected());
    EXPECT_TRUE(st.dirChildren().value(files()).isEmpty());
}

} // namespace
