// Cold-archiving a temporary drive with the real tar and zstd: the unit plan,
// a run stopped between units and resumed, then every archive unpacked back
// to the exact former tree; failed units and an unwritable record keep
// every original.
#include "Model/Drive/DriveGlacierRun.h"

#include "tests/Drive/DriveTree.h"

using namespace DriveTree;

namespace {

// Flattens each unit to "label [names]", so a single list comparison in the plan test checks
// order, labels and grouping together.
QStringList labels(const QList<GlacierUnit>& units)
{
    QStringList out;
    for (const GlacierUnit& u : units)
        out << u.label + " [" + u.names.join(",") + "]";
    return out;
}

// The expected plan rests on the 2 and 12 passed to planUnits: a folder of up to 12 entries stays
// whole, a wider one is split, down to depth 2. Twelve sits exactly on the limit and stays whole.
// Photos has 11 raw files, a hidden file and 2019, 13 entries in all, so it is split.
TEST(GlacierPlanTest, SplitsWideFoldersDownToDepthTwo)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    put(d + "/B.txt", "bb");
    put(d + "/a.txt", "a");
    put(d + "/IMG_0001.JPG", "photo");
    put(d + "/README", "r");
    put(d + "/.hidden", "h");
    put(d + "/Vesperin Glacier/old.tar.zst", "x");
    for (int i = 0; i < 12; ++i)
        put(d + QStringLiteral("/Twelve/f%1.txt").arg(i), "x");
    // 13 entries counting a hidden one: split.
    for (int i = 0; i < 11; ++i)
        put(d + QStringLiteral("/Photos/p%1.raw").arg(i), "x");
    put(d + "/Photos/.folder-settings", "x");
    put(d + "/Photos/2019/Trip/t.txt", "x");
    // Depth 1 and 2 split; the folder at depth 3 stays whole however wide.
    for (int i = 0; i < 13; ++i) {
        // Together with Trip these make 14 entries, so 2019 is split as well. Its loose files are
        // all .jpg, so it yields no "files" unit, just the one for Trip.
        put(d + QStringLiteral("/Photos/2019/s%1.jpg").arg(i), "x");
        put(d + QStringLiteral("/Photos/2019/Trip/Wide/w%1.txt").arg(i), "x");
    }
    // An empty folder still gets a unit of its own; without one, a restore could not bring it
    // back.
    QDir().mkpath(d + "/alpha");
    // The archive folder's name is left out at the drive's root only. Nested under deep it is
    // ordinary content, and deep is taken whole.
    put(d + "/deep/Vesperin Glacier/kept.txt", "x");

    QList<GlacierUnit> seen;
    const QList<GlacierUnit> units =
        GlacierPlan::planUnits(d, "Vesperin Glacier", 2, 12, [&](const GlacierUnit& u) { seen << u; });
    EXPECT_EQ(seen, units);
    // Loose files come before folders. File names sort as case-sensitive text, so README precedes
    // a.txt and p10 precedes p2, while folders ignore case, which puts Photos between deep and
    // Twelve. Loose files that are hidden or already compressed, such as .hidden and IMG_0001.JPG,
    // appear in no unit.
    EXPECT_EQ(labels(units), QStringList({
                                 "Files [B.txt,README,a.txt]",
                                 "alpha [alpha]",
                                 "deep [deep]",
                                 "Photos · files [p0.raw,p1.raw,p10.raw,p2.raw,p3.raw,p4.raw,p5.raw,p6.raw,p7.raw,p8.raw,p9.raw]",
                                 "Photos__2019__Trip [Trip]",
                                 "Twelve [Twelve]",
                             }));
    // "bb", "a" and "r" give 2 + 1 + 1 = 4 bytes.
    EXPECT_EQ(units[0].bytes, 4);
    EXPECT_EQ(units[0].parentPath, d);
    EXPECT_EQ(units[4].parentPath, d + "/Photos/2019");
    // Twelve holds 12 bytes, yet a folder taken whole carries 0 in the plan, so 0 must not be read
    // as "empty".
    EXPECT_EQ(units[5].bytes, 0);

    QTemporaryDir empty;
    // An empty root and a missing one both give an empty plan, not an error.
    EXPECT_TRUE(GlacierPlan::planUnits(empty.path()).isEmpty());
    EXPECT_TRUE(GlacierPlan::planUnits(empty.path() + "/missing").isEmpty());
    EXPECT_EQ(GlacierPlan::alreadyCompressedExts().size(), 66);
}

class DriveGlacierTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Compressor::Toolbox tools{{QStringLiteral("/usr/bin"), QStringLiteral("/bin")}};
    QStringList trashed;
    // One row per marked file: its path, the archive's path, and its path inside the archive. Rows
    // pile up over all runs of a test.
    QList<QStringList> marks;

    QString drive() const { return tmp.path() + "/Backup"; }
    QString at(const QString& rel) const { return drive() + "/" + rel; }
    // Leaves out the archives and the recovery record, so the layouts before and after a run can
    // be compared directly.
    QStringList layout() const { return listing(drive(), {"Vesperin Glacier", ".korvane"}); }

    void fixture()
    {
        mixed(at("Projects"));
        put(at("Projects/.settings"), "hidden inside a whole unit");
        // 13 files plus Sub make 14 entries, which gets Big split into a unit of loose files and
        // one for Sub. Sizes and letters differ per file, so swapped contents would show.
        for (int i = 0; i < 13; ++i)
            put(at(QStringLiteral("Big/part%1.txt").arg(i)), QByteArray(3000 + i, char('a' + i)));
        mixed(at("Big/Sub"));
        put(at("loose.txt"), "loose at the root");
        put(at("photo.jpg"), "already compressed, stays");
        QDir().mkpath(at("Empty"));
        // Takes the name the Projects unit would use, so the run has to pick another one without
        // overwriting this file.
        put(at("Vesperin Glacier/Projects.tar.zst"), "an older archive of the same name");
    }

    // The hooks write into the fixture's marks and trashed lists, so they must not outlive the
    // test. Callers may replace single hooks before the run.
    DriveGlacierRun::Hooks hooks(std::function<bool()> cancelled = {})
    {
        DriveGlacierRun::Hooks h;
        h.cancelled = std::move(cancelled);
        h.markArchived = [this](const QString& p, const QString& a, const QString& e) { marks << QStringList{p, a, e}; };
        h.trash = DriveTree::trashInto(tmp.path() + "/trash", trashed);
        return h;
    }

    // Unpacks every recorded archive back where its unit came from.
    void unpackAll(const DriveManifest& m)
    {
        for (const DriveManifest::Archive& a : m.archives) {
            // The target folder is read back from the label: "Files" means the root, "Big · files"
            // loses its 8-character suffix and gives Big, and "Photos__2019__Trip" drops its last
            // part and gives Photos/2019. This holds only while no folder name contains "__"
            // itself.
            QString parent;
            if (a.label == "Files")
                parent = "";
            else if (a.label.endsWith(" · files"))
                parent = a.label.chopped(8).replace("__", "/");
            else
                parent = a.label.contains("__") ? a.label.section("__", 0, -2).replace("__", "/") : "";
            const auto out = KorvaneArchive::unarchiveDirectory(at(a.archiveRel), parent.isEmpty() ? drive() : at(parent), tools);
            EXPECT_TRUE(out.ok) << a.label.toStdString() << ": " << out.error.toStdString();
            // Big is filled from two archives, one with its loose files and one with the rest, so
            // sharing a folder must not count as a conflict.
            EXPECT_TRUE(out.conflicts.isEmpty());
        }
    }
};

TEST_F(DriveGlacierTest, AStoppedRunResumesAndEverythingComesBackExactly)
{
    fixture();
    const QStringList before = layout();

    int units = 0;
    QList<int> finished;
    // The stop condition reads the list that the finished hook fills, so the run ends by itself
    // once two units are through.
    DriveGlacierRun::Hooks first = hooks([&] { return finished.size() >= 2; });
    first.planned = [&](const GlacierUnit&) { ++units; };
    first.finished = [&](int i, const GlacierUnit&, bool done) {
        EXPECT_TRUE(done);
        finished << i;
    };
    const DriveGlacierRun::Result r1 = DriveGlacierRun::run(drive(), tools, first);
    EXPECT_TRUE(r1.stopped);
    EXPECT_EQ(r1.done, 2);
    // Between units the drive's record already lists what left.
    const DriveManifest onDisk = DriveManifestStore::load(drive());
    EXPECT_EQ(onDisk.archives.size(), 2);
    EXPECT_EQ(onDisk.state, DriveManifest::State::glacierized);
    // Loose files go to the trash one by one, hence 14 items for two units. photo.jpg is not among
    // them.
    EXPECT_EQ(trashed.size(), 1 + 13) << "the root's loose file, then Big's 13 loose files";

    const DriveGlacierRun::Result r2 = DriveGlacierRun::run(drive(), tools, hooks());
    EXPECT_FALSE(r2.stopped);
    EXPECT_EQ(r2.failed, 0);
    // The count of units comes from the first plan. It still fits the second, because Big__Sub is
    // merely replaced by Big: one unit for one unit.
    EXPECT_EQ(r2.done, units - 2);
    EXPECT_GT(r2.reclaimed, 0);
    const DriveManifest all = DriveManifestStore::load(drive());
    ASSERT_EQ(all.archives.size(), units);
    // The resumed plan sees "Big" holding only "Sub" now and takes it whole.
    EXPECT_EQ(layout(), QStringList({"photo.jpg\t616c726561647920 25"}))
        << "only the already compressed loose file stays";
    EXPECT_TRUE(QFileInfo::exists(at("Vesperin Glacier/Projects-1.tar.zst")));
    EXPECT_EQ(get(at("Vesperin Glacier/Projects.tar.zst")), "an older archive of the same name");

    // Every archived file is recorded once, in the index and on the drive.
    int entries = 0;
    for (const DriveManifest::Archive& a : all.archives) {
        EXPECT_TRUE(KorvaneArchive::verifyArchive(at(a.archiveRel), tools));
        for (const DriveManifest::Entry& e : a.entries) {
            EXPECT_EQ(e.size, 0);
            // Entry paths are relative to the folder the unit came from. Going through at()
            // supplies the leading slash, so a root file whose two paths are equal passes too.
            EXPECT_TRUE(at(e.origRel).endsWith("/" + e.entryPath));
            ++entries;
        }
    }
    // Marks from both runs are in the list, so this covers the stopped run as well as the resumed
    // one.
    EXPECT_EQ(marks.size(), entries);

    unpackAll(all);
    EXPECT_EQ(layout(), before);
}

TEST_F(DriveGlacierTest, AnOriginalGoesOnlyOnceTheRecordOnTheDriveListsItsArchive)
{
    fixture();
    DriveGlacierRun::Hooks h = hooks();
    // Copied before h.trash is replaced; the new hook then calls the copy and not itself.
    const auto moveAway = h.trash;
    auto lock = std::make_shared<QMutex>();
    int looked = 0;
    QStringList unlisted;
    // Runs just before each original leaves and reads the record afresh from the drive, so a
    // listing that exists only in memory doesn't count. Findings are collected here and checked
    // after the run.
    h.trash = [&, moveAway, lock](const QString& item) {
        const QString rel = DriveManifestStore::relative(drive(), item);
        bool listed = QFileInfo(item).isDir() && QDir(item).isEmpty(); // an empty folder has no entry
        for (const DriveManifest::Archive& a : DriveManifestStore::load(drive()).archives)
            for (const DriveManifest::Entry& e : a.entries)
                if ((e.origRel == rel || e.origRel.startsWith(rel + "/")) && QFileInfo::exists(at(a.archiveRel)))
                    listed = true;
        {
            // Guards the two shared results in case the hook is called from several threads, and
            // is released before the move so that moves don't wait for each other.
            const QMutexLocker locked(lock.get());
            ++looked;
            if (!listed)
                unlisted << rel;
        }
        return moveAway(item);
    };
    const DriveGlacierRun::Result r = DriveGlacierRun::run(drive(), tools, h);
    EXPECT_EQ(r.failed, 0);
    EXPECT_GT(r.done, 3);
    EXPECT_EQ(looked, trashed.size());
    // Big's 13 loose files alone exceed this, so the empty list below can't come from a hook that
    // hardly ran.
    EXPECT_GT(looked, 10);
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.join(", ").toStdString();
}

TEST_F(DriveGlacierTest, FailedUnitsAndAnUnwritableRecordKeepEveryOriginal)
{
    fixture();
    // With the older archive gone the folder starts out empty, so the checks below notice any
    // leftover archive.
    QFile::remove(at("Vesperin Glacier/Projects.tar.zst"));
    const QStringList before = layout();

    // An empty folder as the only place to look for tools makes the units fail.
    QDir().mkpath(tmp.path() + "/nozstd");
    const DriveGlacierRun::Result failed =
        DriveGlacierRun::run(drive(), Compressor::Toolbox{{tmp.path() + "/nozstd"}}, hooks());
    EXPECT_GT(failed.failed, 0);
    EXPECT_EQ(failed.done, 0);
    EXPECT_TRUE(trashed.isEmpty());
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_TRUE(QDir(at("Vesperin Glacier")).isEmpty()) << "no archive left behind";
    EXPECT_EQ(layout(), before);
    // Nothing was saved as it went, so the run's end writes the record.
    const DriveManifestStore::Loaded record = DriveManifestStore::read(drive());
    EXPECT_EQ(record.status, DriveManifestStore::Status::loaded);
    EXPECT_EQ(record.manifest, failed.manifest);

    // The failed run has written its record, so the folder must go before a plain file can take
    // its name and block the next save.
    QDir(at(".korvane")).removeRecursively();
    put(at(".korvane"), "a file where the record's folder should be");
    const DriveGlacierRun::Result unwritable = DriveGlacierRun::run(drive(), tools, hooks());
    // A record that can't be saved ends the run instead of counting as a failed unit: with no
    // record, no original may leave.
    EXPECT_TRUE(unwritable.stopped);
    EXPECT_EQ(unwritable.done, 0);
    EXPECT_FALSE(unwritable.error.isEmpty());
    EXPECT_TRUE(trashed.isEmpty());
    EXPECT_TRUE(QDir(at("Vesperin Glacier")).isEmpty());
    EXPECT_EQ(layout(), before);
}

// The marks go in file by file, or for a whole batch of archives at once
// (as the app has them): either way only the files that left are marked.
TEST_F(DriveGlacierTest, AnItemThatCannotGoToTheTrashIsNeitherMarkedNorRecorded)
{
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "marks of a batch" : "marks one by one");
        // Both passes share one fixture object, so drive, trash and collected lists are reset by
        // hand.
        QDir(drive()).removeRecursively();
        QDir(tmp.path() + "/trash").removeRecursively();
        marks.clear();
        trashed.clear();
        put(at("Docs/a.txt"), QByteArray(4000, 'a'));
        put(at("Stuck/b.txt"), QByteArray(4000, 'b'));
        DriveGlacierRun::Hooks h = hooks();
        const auto trash = h.trash;
        // Refuses the folder Stuck without touching it and hands everything else to the real hook.
        h.trash = [trash](const QString& p) { return !p.endsWith("/Stuck") && trash(p); };
        if (batched) {
            // Cleared so that rows can come from the batch hook alone; it flattens each archive's
            // (path, entry) pairs into the same three columns.
            h.markArchived = {};
            h.markArchivedAll = [this](const DriveGlacierRun::Hooks::ArchiveMarks& archives) {
                for (const auto& archive : archives)
                    for (const auto& [path, entry] : archive.second)
                        marks << QStringList{path, archive.first, entry};
            };
        }
        const DriveGlacierRun::Result r = DriveGlacierRun::run(drive(), tools, h);
        // A unit whose original stayed still counts as done; notTrashed is where the caller learns
        // about it.
        EXPECT_EQ(r.done, 2);
        EXPECT_EQ(r.notTrashed, QStringList({at("Stuck")}));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0][0], at("Docs/a.txt"));
        EXPECT_EQ(marks[0][1], at("Vesperin Glacier/Docs.tar.zst"));
        EXPECT_EQ(marks[0][2], "Docs/a.txt");
        const DriveManifest m = DriveManifestStore::load(drive());
        // Stuck must not be listed, or the record would claim that files still in place had left.
        ASSERT_EQ(m.archives.size(), 1);
        EXPECT_EQ(m.archives[0].label, "Docs");
        EXPECT_EQ(r.manifest, m);
        EXPECT_EQ(get(at("Stuck/b.txt")), QByteArray(4000, 'b'));
    }
}

// Hidden and already compressed files give no units, and then neither the archive folder nor the
// record is created.
TEST_F(DriveGlacierTest, NothingToArchive)
{
    put(at(".hidden"), "h");
    put(at("a.jpg"), "x");
    const DriveGlacierRun::Result r = DriveGlacierRun::run(drive(), tools, hooks());
    EXPECT_FALSE(r.planned);
    EXPECT_FALSE(QFileInfo::exists(at("Vesperin Glacier")));
    EXPECT_FALSE(QFileInfo::exists(at(".korvane")));
}

} // namespace
