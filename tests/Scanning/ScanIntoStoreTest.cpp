// A walk written through the real store: unseen rows go after a complete walk,
// an incomplete walk (root gone, unreadable or going away) removes nothing, and
// a folder that cannot be listed keeps what lies under it.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

void walk(FileScanner& scanner, SQLiteStore& store, const QStringList& roots, qint64 scanId)
{
    scanner.scan(roots, 80000, &store, scanId, nullptr, nullptr, nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
}

QStringList indexed(const QString& db)
{
    return SqliteFile::queryColumn(db, "SELECT path FROM file ORDER BY path");
}

} // namespace

TEST(ScanIntoStore, CompleteWalkPrunesAndIncompleteWalkKeeps)
{
    TempHome home;
    const QString root = home.root() + "/src";
    ASSERT_TRUE(writeFile(root + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(root + "/sub/b.txt", "b"));
    SQLiteStore store;
    FileScanner scanner;
    const QString db = store.dbPath();

    walk(scanner, store, {root}, 1);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub", root + "/sub/b.txt"}));
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT child_count FROM dir_index WHERE path='" + root + "'"), "2");

    // A vanished file is removed by the next complete walk.
    ASSERT_TRUE(QFile::remove(root + "/sub/b.txt"));
    walk(scanner, store, {root}, 2);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub"}));

    // The whole root goes offline: the walk is incomplete and deletes nothing.
    ASSERT_TRUE(QDir(root).removeRecursively());
    walk(scanner, store, {root}, 3);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub"}));
}

namespace {

// A root of ten folders of five files each; returns every path the walk records.
QStringList makeTenFolders(const QString& root)
{
    QStringList paths{root};
    for (int d = 0; d < 10; ++d) {
        paths << QStringLiteral("%1/d%2").arg(root).arg(d);
        for (int f = 0; f < 5; ++f) {
            const QString file = QStringLiteral("%1/d%2/f%3.txt").arg(root).arg(d).arg(f);
            EXPECT_TRUE(writeFile(file, "x"));
            paths << file;
        }
    }
    paths.sort();
    return paths;
}

// Ten folders of five files, walked once into a real store.
struct WalkedTree {
    TempHome home;
    QString root = home.root() + "/src";
    QStringList all = makeTenFolders(root);
    SQLiteStore store;
    FileScanner scanner;

    WalkedTree() { walk(scanner, store, {root}, 1); }
    QStringList rows() { return indexed(store.dbPath()); }
};

} // namespace

// The root goes away while it is walked (renamed here, as an unmount would
// take it): what the walk could not see is no proof that it is gone.
TEST(ScanIntoStore, RootRenamedMidWalkKeepsEveryRow)
{
    WalkedTree t;
    ASSERT_EQ(t.rows(), t.all);

    int opened = 0;
    t.scanner.setFolderFault([&](const QString&, FileScanner::FolderStep step) {
        if (step == FileScanner::FolderStep::Open && ++opened == 3)
            EXPECT_TRUE(QDir().rename(t.root, t.root + "-moved"));
        return 0;
    });
    walk(t.scanner, t.store, {t.root}, 2);
    EXPECT_EQ(t.rows(), t.all);
}

// A folder whose listing fails (it cannot be opened, its listing ends in a
// read error, or it is removed while the walk reaches it) keeps the rows under
// it; the rest of the walk still removes what is gone.
TEST(ScanIntoStore, FolderThatCannotBeListedKeepsItsRowsOnly)
{
    enum class Fault { openRefused, listingError, removed };
    const struct {
        Fault fault;
        const char* name;
    } cases[] = {{Fault::openRefused, "open refused"}, {Fault::listingError, "listing error"},
                 {Fault::removed, "removed mid-walk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkedTree t;
        ASSERT_EQ(t.rows(), t.all);
        const QString& root = t.root;

        // Gone from disk since: one file in the failing folder, one elsewhere.
        ASSERT_TRUE(QFile::remove(root + "/d4/f0.txt"));
        ASSERT_TRUE(QFile::remove(root + "/d7/f0.txt"));
        const QString failing = root + "/d4";
        t.scanner.setFolderFault([&](const QString& folder, FileScanner::FolderStep step) {
            if (folder != failing)
                return 0;
            if (c.fault == Fault::openRefused && step == FileScanner::FolderStep::Open)
                return EACCES;
            if (c.fault == Fault::listingError && step == FileScanner::FolderStep::ListEnd)
                return EIO;
            if (c.fault == Fault::removed && step == FileScanner::FolderStep::Open)
                EXPECT_TRUE(QDir(failing).removeRecursively());
            return 0;
        });
        walk(t.scanner, t.store, {root}, 2);
        QStringList expected = t.all;
        expected.removeOne(root + "/d7/f0.txt");
        EXPECT_EQ(t.rows(), expected);
        const QString childCount = "SELECT child_count FROM dir_index WHERE path='" + failing + "'";
        EXPECT_EQ(SqliteFile::queryText(t.store.dbPath(), childCount), "5")
            << "its folder row is not replaced by a partial count";
    }
}

// Names that are not valid UTF-8 have no exact text: such an entry is left
// out with everything below it and counted, and never merges with another.
TEST(ScanIntoStore, NamesThatAreNotUtf8AreSkippedAndCounted)
{
    TempHome home;
    const QString root = home.root() + "/src";
    ASSERT_TRUE(writeFile(root + "/good.txt", "g"));
    ASSERT_TRUE(writeFile(root + QString::fromUtf8("/caf\xc3\xa9.txt"), "valid")); // U+00E9 in UTF-8
    const QByteArray base = QFile::encodeName(root);
    for (const char* raw : {"/caf\xe9.txt", "/caf\xe8.txt"}) {
        const int fd = ::open((base + raw).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((base + "/bad\xff").constData(), 0755), 0);
    const int fd = ::open((base + "/bad\xff/inner.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    SQLiteStore store;
    FileScanner scanner;
    qint64 skipped = -1;
    scanner.scan({root}, 80000, &store, 1, nullptr,
                 [&](const ScanSnapshot& s) {
                     if (s.done)
                         skipped = s.skippedNames;
                 },
                 nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();

    const QStringList rows = indexed(store.dbPath());
    EXPECT_EQ(rows, QStringList({root, root + QString::fromUtf8("/caf\xc3\xa9.txt"), root + "/good.txt"}));
    for (const QString& p : rows)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_EQ(skipped, 3) << "two files and the folder; nothing below the folder is reached";
}

namespace {

// A source on a mount of its own, walked into a real index; the file system
// its folder lies on is what `now` says (the walk asks the probe instead of
// the mount table, so no test needs to mount anything).
struct MountedSource {
    TempHome home;
    QString root = home.root() + "/mnt/photos";
    QString stash = home.root() + "/stash"; // where the files are while "unmounted"
    SourceFilesystem mounted{"7:0", root, "ext4", "/dev/loop0"};
    SourceFilesystem below{"8:1", "/", "ext4", "/dev/sda1"}; // the disk the bare mount point is on
    std::optional<SourceFilesystem> now = mounted;
    QStringList all = makeTenFolders(root);
    SQLiteStore store;
    FileScanner scanner;
    QStringList disconnected; // as the last walk reported

    MountedSource()
    {
        scanner.setFilesystemProbe([this](const QString& path) {
            EXPECT_EQ(path, root);
            return now;
        });
    }
    void walk(qint64 scanId)
    {
        disconnected.clear();
        scanner.scan({root}, 80000, &store, scanId, nullptr,
                     [this](const ScanSnapshot& s) {
                         if (s.done)
                             disconnected = s.disconnectedRoots;
                     },
                     nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
    }
    QStringList rows() { return indexed(store.dbPath()); }
    QString remembered()
    {
        return SqliteFile::queryText(store.dbPath(), "SELECT device||' '||mount_point FROM source_filesystem WHERE path='" +
                                                         root + "'");
    }
    // The file system goes: its files with it, leaving the bare mount point.
    void unmount(bool leaveAStrayFile)
    {
        ASSERT_TRUE(QDir().rename(root, stash));
        ASSERT_TRUE(QDir().mkpath(root));
        if (leaveAStrayFile)
            ASSERT_TRUE(writeFile(root + "/stray.txt", "s"));
        // The bare folder is older than the mounted one's root.
        const struct timeval times[2] = {{978307200, 0}, {978307200, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(root).constData(), times), 0);
    }
    void mountAgain()
    {
        ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(QDir().rename(stash, root));
        now = mounted;
    }
};

} // namespace

// A source whose file system is not mounted keeps every row, adds nothing of
// what the bare mount point holds, and once mounted again is walked with
// nothing to add or remove.
TEST(ScanIntoStore, UnmountedSourceKeepsItsRowsUntilItIsBack)
{
    const struct {
        const char* name;
        bool strayFile;
        bool mountTableRead;
        bool remountedEmpty; // its own file system again, empty (a fresh tmpfs, a mount with nothing yet)
    } cases[] = {
        {"bare mount point on the disk below", false, true, false},
        {"bare mount point holding a stray file", true, true, false},
        {"mount table unreadable: the folder is empty", false, false, false},
        {"mounted again empty, under a new device number", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MountedSource s;
        s.walk(1);
        ASSERT_EQ(s.rows(), s.all);
        EXPECT_EQ(s.remembered(), "7:0 " + s.root);
        const QString rootRow = "SELECT modified||' '||scan_id FROM file WHERE path='" + s.root + "'";
        const QString rootBefore = SqliteFile::queryText(s.store.dbPath(), rootRow);

        s.unmount(c.strayFile);
        s.now = !c.mountTableRead ? std::nullopt
                : c.remountedEmpty ? std::optional(SourceFilesystem{"7:1", s.root, "ext4", "/dev/loop1"})
                                   : std::optional(s.below);
        s.walk(2);
        EXPECT_EQ(s.rows(), s.all);
        EXPECT_EQ(s.disconnected, QStringList{s.root});
        EXPECT_EQ(s.remembered(), "7:0 " + s.root) << "where it lay is not forgotten while it is away";
        EXPECT_EQ(SqliteFile::queryText(s.store.dbPath(), rootRow), rootBefore) << "not even its own row is written";
        EXPECT_EQ(SqliteFile::queryText(s.store.dbPath(), "SELECT child_count FROM dir_index WHERE path='" + s.root + "'"),
                  "10");

        s.mountAgain();
        s.walk(3);
        EXPECT_EQ(s.rows(), s.all);
        EXPECT_TRUE(s.disconnected.isEmpty());
        EXPECT_EQ(SqliteFile::queryText(s.store.dbPath(), "SELECT COUNT(*) FROM file WHERE scan_id = 3"), "0")
            << "every row was found unchanged";
    }
}

// What is there is walked as usual: a network folder mounted again (a new
// device number, the same share) loses the files deleted from it, and a folder
// that was empty at its first walk takes whatever is mounted on it later.
TEST(ScanIntoStore, SourceOnItsOwnFileSystemIsWalkedAsUsual)
{
    {
        MountedSource s;
        s.mounted = {"0:44", s.root, "fuse.sshfs", "ann@nas:/photos"};
        s.now = s.mounted;
        s.walk(1);
        ASSERT_EQ(s.rows(), s.all);
        ASSERT_TRUE(QFile::remove(s.root + "/d3/f1.txt"));
        s.now = SourceFilesystem{"0:61", s.root, "fuse.sshfs", "ann@nas:/photos"};
        s.walk(2);
        QStringList expected = s.all;
        expected.removeOne(s.root + "/d3/f1.txt");
        EXPECT_EQ(s.rows(), expected);
        EXPECT_TRUE(s.disconnected.isEmpty());
        EXPECT_EQ(s.remembered(), "0:61 " + s.root);
    }
    {
        MountedSource s;
        ASSERT_TRUE(QDir(s.root).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(s.root));
        s.now = s.below;
        s.walk(1);
        EXPECT_EQ(s.rows(), QStringList{s.root});
        EXPECT_EQ(s.remembered(), "") << "an empty folder is remembered nowhere";
        ASSERT_TRUE(writeFile(s.root + "/new.txt", "n"));
        s.now = s.mounted;
        s.walk(2);
        EXPECT_EQ(s.rows(), QStringList({s.root, s.root + "/new.txt"}));
        EXPECT_TRUE(s.disconnected.isEmpty());
        EXPECT_EQ(s.remembered(), "7:0 " + s.root);
    }
}
