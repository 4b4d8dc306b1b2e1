// The browse listing of a temporary tree merged with a real index.
#include "Model/Search/BrowseListing.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, int bytes = 1)
{
    writeTestFile(path, bytes);
}

ScannedFile row(const QString& path, qint64 size, bool isDir = false)
{
    ScannedFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.size = size;
    f.modified = 42;
    f.isDir = isDir;
    if (!isDir) {
        f.ext = QFileInfo(path).suffix().toLower();
        f.group = TypeGroups::group(f.ext);
    }
    return f;
}

QStringList names(const QList<BrowseListing::BrowseEntry>& entries)
{
    return namesOf(entries);
}

} // namespace

class BrowseListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = home.root() + QStringLiteral("/tree");
        write(root + "/.DS_Store");
        write(root + "/.git/config");
        write(root + "/notes.txt", 5);
        write(root + "/A.txt");
        write(root + "/b.txt");
        write(root + "/Report.PDF", 7);
        QDir().mkpath(root + "/beta");
        QDir().mkpath(root + "/Holiday.final");
        write(root + "/Alpha/one.bin", 3);
        write(root + "/Alpha/two.bin", 4);
        QFile::link(root + "/Alpha", root + "/linked");
        store = std::make_unique<SQLiteStore>();
        store->beginScan({root}, 1);
        for (const ScannedFile& f : {row(root + "/notes.txt", 5), row(root + "/gone.txt", 9), row(root + "/Alpha", 0, true),
                                     row(root + "/Alpha/one.bin", 300), row(root + "/Alpha/two.bin", 400),
                                     row(root + "/beta", 0, true)})
            store->write(f);
        store->finishScan(false);
    }

    TempHome home;
    QString root;
    std::unique_ptr<SQLiteStore> store;
};

TEST_F(BrowseListingTest, MergesDiskAndIndex)
{
    const auto listing = BrowseListing::listBrowseEntries(root, *store, 2000);
    EXPECT_EQ(names(listing.entries),
              (QStringList{"Alpha", "beta", "Holiday.final", "linked", "A.txt", "b.txt", "notes.txt", "Report.PDF"}));
    EXPECT_FALSE(listing.truncated);

    QHash<QString, BrowseListing::BrowseEntry> byName;
    for (const auto& e : listing.entries)
        byName.insert(e.file.name, e);
    // Indexed folder with indexed files: the index's totals.
    ASSERT_TRUE(byName["Alpha"].indexed);
    ASSERT_TRUE(byName["Alpha"].directoryFacts);
    EXPECT_EQ(byName["Alpha"].directoryFacts->bytes, 700);
    EXPECT_EQ(byName["Alpha"].directoryFacts->fileCount, 2);
    // Indexed folder without indexed files: no totals.
    EXPECT_TRUE(byName["beta"].indexed);
    EXPECT_FALSE(byName["beta"].directoryFacts);
    // A new file: made from the disk.
    const ScannedFile report = byName["Report.PDF"].file;
    EXPECT_FALSE(byName["Report.PDF"].indexed);
    EXPECT_EQ(report.id, 0);
    EXPECT_EQ(report.ext, "pdf");
    EXPECT_EQ(report.group, QStringLiteral("PDF"));
    EXPECT_EQ(report.size, 7);
    EXPECT_EQ(report.path, root + "/Report.PDF");
    // A folder with a dot in its name has no extension; a link to a folder is a folder.
    EXPECT_TRUE(byName["Holiday.final"].file.ext.isEmpty());
    EXPECT_FALSE(byName["Holiday.final"].file.group);
    EXPECT_TRUE(byName["linked"].file.isDir);
    // Deleted from disk: not listed, but among the indexed children.
    EXPECT_FALSE(byName.contains("gone.txt"));
    bool gone = false;
    for (const ScannedFile& f : listing.indexedChildren)
        gone |= f.name == "gone.txt";
    EXPECT_TRUE(gone);
}

TEST_F(BrowseListingTest, CapTruncatesFilesFirstAndUnreadableFolderIsEmpty)
{
    const auto cut = BrowseListing::listBrowseEntries(root, *store, 4);
    EXPECT_EQ(names(cut.entries), (QStringList{"Alpha", "beta", "Holiday.final", "linked"}));
    EXPECT_TRUE(cut.truncated);
    const auto exact = BrowseListing::listBrowseEntries(root, *store, 8);
    EXPECT_FALSE(exact.truncated);

    const auto missing = BrowseListing::listBrowseEntries(root + "/nope", *store, 10);
    EXPECT_TRUE(missing.entries.isEmpty());
}

TEST_F(BrowseListingTest, FolderStatsOnDiskSkipHiddenAndLinks)
{
    write(root + "/Alpha/.hidden/big.bin", 100000);
    const auto facts = BrowseListing::folderStatsOnDisk(root);
    // notes, A, b, Report, one, two: the .git and .DS_Store items and the link's target twice are not counted.
    EXPECT_EQ(facts.fileCount, 6);
    EXPECT_GT(facts.bytes, 0);
    EXPECT_EQ(BrowseListing::folderStatsOnDisk(root + "/nope").fileCount, 0);
}

TEST(BrowseListing, SystemAreas)
{
    for (const char* p : {"/proc", "/sys/class", "/usr/local", "/var/lib/docker", "/media/u/Backup", "/tmp"})
        EXPECT_TRUE(BrowseListing::skipEagerSize(QString::fromUtf8(p))) << p;
    for (const char* p : {"/home", "/home/me/usr", "/optical", "/var/log", "/srv", "/"})
        EXPECT_FALSE(BrowseListing::skipEagerSize(QString::fromUtf8(p))) << p;
}

// Network and FUSE mounts (a cloud drive in the home folder, an sshfs
// folder) come from the mount table and are never sized unasked; a local
// disk mounted anywhere is.
TEST(BrowseListing, RemoteMountsFromTheMountTableAreNotSized)
{
    const QList<MountTable::Mount> mounts = {
        {"/", "ext4", "/dev/sda1"},
        {"/home/me/Korvane Drives/gdrive", "fuse.rclone", "gdrive:"},
        {"/home/me/work", "fuse.sshfs", "me@host:"},
        {"/data", "ext4", "/dev/sdb1"},
    };
    for (const char* p : {"/home/me/Korvane Drives/gdrive", "/home/me/Korvane Drives/gdrive/Photos", "/home/me/work/x",
                          "/proc/1", "/media/me/Card"})
        EXPECT_TRUE(BrowseListing::skipEagerSize(QString::fromUtf8(p), mounts)) << p;
    for (const char* p : {"/home/me", "/home/me/Korvane Drives", "/home/me/workshop", "/data/photos"})
        EXPECT_FALSE(BrowseListing::skipEagerSize(QString::fromUtf8(p), mounts)) << p;
}
