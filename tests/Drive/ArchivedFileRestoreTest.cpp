// One archived file back from a drive archive: in place, beside a newer file
// that is kept, and with the drive's record losing its entry.
#include "Model/Drive/ArchivedFileRestore.h"
#include "Model/Drive/DriveGlacierRun.h"

#include "tests/Drive/DriveTree.h"

using namespace DriveTree;

namespace {

// Archives a small folder on a pretend drive, then restores its two files one at a time and reads
// the drive's record after each. The steps depend on each other: the run must remove the originals
// before a file can come back in place, and each restore shrinks the record that the next check
// reads.
TEST(ArchivedFileRestoreTest, ComesBackInPlaceBesideANewerFileAndLeavesTheRecord)
{
    // The archive entry is stripped from the end of the path, leaving the folder to unpack into.
    // When the entry does not match the path's end, as in the second case, the file's own folder
    // is used.
    EXPECT_EQ(ArchivedFileRestore::destinationFor("/d/Photos/2019/a.jpg", "2019/a.jpg"), "/d/Photos");
    EXPECT_EQ(ArchivedFileRestore::destinationFor("/d/Photos/a.jpg", "other/a.jpg"), "/d/Photos");

    QTemporaryDir tmp;
    const QString drive = tmp.path() + "/Backup";
    const Compressor::Toolbox tools{{"/usr/bin", "/bin"}};
    put(drive + "/Docs/a.txt", "archived a");
    put(drive + "/Docs/b.txt", "archived b");
    DriveGlacierRun::Hooks hooks;
    // Stands in for the Trash by deleting the folder outright, so both original paths are free
    // afterwards.
    hooks.trash = [&](const QString& p) { return QDir(p).removeRecursively(); };
    const DriveGlacierRun::Result r = DriveGlacierRun::run(drive, tools, hooks);
    // Counts folders, not files: Docs is one archive holding two entries.
    ASSERT_EQ(r.done, 1);
    const QString archive = drive + "/Vesperin Glacier/Docs.tar.zst";

    const auto a = ArchivedFileRestore::restore(drive + "/Docs/a.txt", archive, "Docs/a.txt", drive, tools);
    EXPECT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.placedPath, drive + "/Docs/a.txt");
    EXPECT_EQ(get(drive + "/Docs/a.txt"), "archived a");
    EXPECT_TRUE(a.recordUpdated);
    // The size is asserted before indexing. One of the two entries is left, so the archive stays
    // on record.
    ASSERT_EQ(DriveManifestStore::load(drive).archives.size(), 1);
    EXPECT_EQ(DriveManifestStore::load(drive).archives[0].entries.size(), 1);

    // Occupies the original path, so the restored copy must take the next name, "b 2.txt", and
    // report renamed.
    put(drive + "/Docs/b.txt", "newer b");
    const auto b = ArchivedFileRestore::restore(drive + "/Docs/b.txt", archive, "Docs/b.txt", drive, tools);
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.renamed);
    EXPECT_EQ(get(drive + "/Docs/b.txt"), "newer b");
    EXPECT_EQ(get(drive + "/Docs/b 2.txt"), "archived b");
    // The last entry has been restored, so the archive itself drops out of the record and the
    // drive counts as clean.
    EXPECT_TRUE(DriveManifestStore::load(drive).archives.isEmpty());
    EXPECT_EQ(DriveManifestStore::load(drive).state, DriveManifest::State::clean);

    // This name was never in the archive; the restore must fail and give a reason.
    const auto missing = ArchivedFileRestore::restore(drive + "/Docs/c.txt", archive, "Docs/c.txt", drive, tools);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

} // namespace
