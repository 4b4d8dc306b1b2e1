// Where each source lay when it was last walked: kept with the walk's rows,
// read back by the walk and the connectivity check, forgotten with the source,
// and an index from before it keeps working.
#include "tests/Store/StoreFixture.h"

namespace {

const SourceFilesystem kUsb{"8:17", "/media/ann/USB", "exfat", "/dev/sdb1"};

class SourceFilesystemsTest : public StoreTest {};

} // namespace

TEST_F(SourceFilesystemsTest, RememberedWithTheWalkAndReadBack)
{
    // Nothing known of a root never walked; the root's own row is not a row below it.
    add({folderEntry("/media/ann/USB/Photos")});
    ScanWriter::KnownRoot known = store->knownRoots({"/media/ann/USB/Photos"}).value("/media/ann/USB/Photos");
    EXPECT_EQ(known.filesystem, std::nullopt);
    EXPECT_FALSE(known.hasRowsBelow);

    store->beginScan({"/media/ann/USB/Photos"}, 2);
    store->write(folderEntry("/media/ann/USB/Photos"));
    store->write(entry("/media/ann/USB/Photos/a.jpg"));
    store->rememberFilesystem("/media/ann/USB/Photos", kUsb);
    known = store->knownRoot("/media/ann/USB/Photos");
    EXPECT_EQ(known.filesystem, kUsb) << "the walk's own connection sees it at once";
    store->finishScan(false);

    // Case-sensitive, and a look-alike folder holds nothing of it.
    const auto all = store->knownRoots({"/media/ann/USB/Photos", "/media/ann/USB/photos", "/media/ann/USB/Photo"});
    EXPECT_EQ(all.value("/media/ann/USB/Photos").filesystem, kUsb);
    EXPECT_TRUE(all.value("/media/ann/USB/Photos").hasRowsBelow);
    for (const char* other : {"/media/ann/USB/photos", "/media/ann/USB/Photo"}) {
        EXPECT_EQ(all.value(other).filesystem, std::nullopt) << other;
        EXPECT_FALSE(all.value(other).hasRowsBelow) << other;
    }

    // A later walk on the same file system under a new device number replaces it.
    const SourceFilesystem again{"8:33", "/media/ann/USB", "exfat", "/dev/sdc1"};
    store->beginScan({"/media/ann/USB/Photos"}, 3);
    store->rememberFilesystem("/media/ann/USB/Photos", again);
    store->finishScan(true);
    EXPECT_EQ(store->knownRoots({"/media/ann/USB/Photos"}).value("/media/ann/USB/Photos").filesystem, again);
}

// A source taken off the list is forgotten: by itself, with a purge of its
// folder (nested sources keep theirs), and by an optimisation.
TEST_F(SourceFilesystemsTest, ForgottenWithTheSource)
{
    const QStringList roots = {"/data", "/data/keep", "/other", "/gone"};
    store->beginScan(roots, 1);
    for (const QString& r : roots)
        store->rememberFilesystem(r, kUsb);
    store->finishScan(false);
    auto remembered = [&] { return column("SELECT path FROM source_filesystem ORDER BY path"); };
    ASSERT_EQ(remembered(), QStringList({"/data", "/data/keep", "/gone", "/other"}));

    store->forgetFilesystem("/other");
    EXPECT_EQ(remembered(), QStringList({"/data", "/data/keep", "/gone"}));
    store->deleteUnder("/data", {"/data/keep"});
    EXPECT_EQ(remembered(), QStringList({"/data/keep", "/gone"}));
    store->purgeOrphans({"/data"});
    EXPECT_EQ(remembered(), QStringList({"/data/keep"}));
}

// An index written before sources had their file system remembered: it opens
// with every row, gains the table, and its sources are simply unknown.
TEST_F(SourceFilesystemsTest, AnIndexFromBeforeKeepsWorking)
{
    scan({"/src"}, {folderEntry("/src"), entry("/src/a.txt"), entry("/src/b.txt")});
    exec("DROP TABLE source_filesystem");
    store.reset();
    store = std::make_unique<SQLiteStore>();
    EXPECT_EQ(paths(), QStringList({"/src", "/src/a.txt", "/src/b.txt"}));
    const ScanWriter::KnownRoot known = store->knownRoots({"/src"}).value("/src");
    EXPECT_EQ(known.filesystem, std::nullopt);
    EXPECT_TRUE(known.hasRowsBelow);
    store->beginScan({"/src"}, 2);
    store->rememberFilesystem("/src", kUsb);
    store->finishScan(true);
    EXPECT_EQ(text("SELECT device||' '||mount_point||' '||fs_type||' '||source FROM source_filesystem"),
              "8:17 /media/ann/USB exfat /dev/sdb1");
}
