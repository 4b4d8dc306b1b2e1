// Reorganising a temporary "drive" by type and putting the exact previous
// layout back: taken names, hidden and protected entries, folders empty
// before, a newer file at a former place, stops, a record that is journaled
// per batch, an unreadable or unwritable record, and one job per drive.
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/DriveReorganize.h"

#include "tests/Drive/DriveTree.h"

using namespace DriveTree;
namespace DR = DriveReorganize;

namespace {

class DriveReorganizeTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString drive() const { return tmp.path() + QStringLiteral("/Backup"); }
    QString at(const QString& rel) const { return drive() + QLatin1Char('/') + rel; }
    // The record is left out, since it remains after a restore and would make the layouts differ.
    QStringList layout() const { return listing(drive(), {QStringLiteral(".korvane")}); }

    // Six files can move: both reports, photo.jpg, README, data.csv and moved.txt. The rest must
    // stay: hidden entries, the archive folder, an earlier run's result, empty folders and the
    // link. The two report.pdf files compete for one name.
    void fixture()
    {
        put(at("Work/report.pdf"), "first report");
        put(at("Old/report.pdf"), "second report");
        put(at("Old/2019/photo.jpg"), "jpeg bytes");
        put(at("README"), "no extension");
        put(at("data.csv"), "a,b\n");
        put(at("Keep/.DS_Store"), "finder");
        put(at("Keep/moved.txt"), "moves out");
        put(at(".hidden.txt"), "hidden stays");
        put(at(".cache/inner.txt"), "inside a hidden folder");
        put(at("Vesperin Glacier/Old.tar.zst"), "archive");
        put(at("Korvane Organized/Other/earlier.bin"), "an earlier run's");
        QDir().mkpath(at("Empty/Deeper"));
        QDir().mkpath(at("Old/2019/untouched-empty"));
        // The link points to data.csv by its full path, so it dangles while that file is away and
        // works again after the restore.
        QFile::link(at("data.csv"), at("link.csv"));
    }
};

TEST_F(DriveReorganizeTest, ReorganiseThenRestoreGivesTheExactLayoutBack)
{
    fixture();
    const QStringList before = layout();

    QList<int> totals;
    // The hooks go by position: the stop check, the total once it is known, then the progress.
    // Empty ones are left out.
    const DR::Result run = DR::reorganize(drive(), {{}, [&](int n) { totals << n; }, {}, {}});
    ASSERT_TRUE(run.started) << run.error.toStdString();
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.moved, 6);
    EXPECT_EQ(totals, QList<int>({6}));

    EXPECT_EQ(get(at("Korvane Organized/PDF/report.pdf")), "second report") << "walk in name order: Old before Work";
    EXPECT_EQ(get(at("Korvane Organized/PDF/report 2.pdf")), "first report");
    EXPECT_EQ(get(at("Korvane Organized/Other/README")), "no extension");
    EXPECT_EQ(get(at("Korvane Organized/Other/earlier.bin")), "an earlier run's");
    EXPECT_EQ(get(at(".hidden.txt")), "hidden stays");
    EXPECT_EQ(get(at(".cache/inner.txt")), "inside a hidden folder");
    EXPECT_EQ(get(at("Vesperin Glacier/Old.tar.zst")), "archive");
    EXPECT_TRUE(QFileInfo(at("link.csv")).isSymLink()) << "links are not moved";
    // Only folders this run emptied go; folders empty before stay.
    EXPECT_FALSE(QFileInfo::exists(at("Work")));
    // Keep loses moved.txt but still holds a hidden file, so it isn't empty and has to stay.
    EXPECT_TRUE(QFileInfo::exists(at("Keep/.DS_Store")));
    EXPECT_TRUE(QFileInfo(at("Empty/Deeper")).isDir());
    EXPECT_TRUE(QFileInfo(at("Old/2019/untouched-empty")).isDir());

    const DriveManifest saved = DriveManifestStore::load(drive());
    EXPECT_EQ(saved.state, DriveManifest::State::reorganized);
    EXPECT_EQ(saved.reorg, run.manifest.reorg);
    ASSERT_EQ(saved.reorg.size(), 6);
    // The record keeps walk order, with capitals before small letters: Keep/moved.txt,
    // Old/2019/photo.jpg, Old/report.pdf at index 2, README, Work/report.pdf at index 4, data.csv.
    // The sizes 13 and 12 are the lengths of the two texts.
    EXPECT_EQ(saved.reorg[2], (DriveManifest::Move{"Old/report.pdf", "Korvane Organized/PDF/report.pdf", "PDF", 13}));
    EXPECT_EQ(saved.reorg[4], (DriveManifest::Move{"Work/report.pdf", "Korvane Organized/PDF/report 2.pdf", "PDF", 12}));

    QList<int> progress;
    const DR::Result back = DR::restore(drive(), {{}, {}, [&](int p) { progress << p; }, {}});
    ASSERT_TRUE(back.started) << back.error.toStdString();
    EXPECT_EQ(back.moved, 6);
    // Six files fit in one batch, so the only report is the final one.
    EXPECT_EQ(progress, QList<int>({6}));
    // Equal listings also mean that the folders the run removed, such as Work, are back and those
    // it created are gone.
    EXPECT_EQ(layout(), before);

    const DriveManifest cleared = DriveManifestStore::load(drive());
    EXPECT_TRUE(cleared.reorg.isEmpty());
    EXPECT_EQ(cleared.state, DriveManifest::State::clean);
    // The restore emptied the record, so a second one is refused with its own message.
    EXPECT_EQ(DR::restore(drive()).error, DR::nothingToUndoText());
}

TEST_F(DriveReorganizeTest, RestoreNeverReplacesANewerFileAndSkipsVanishedOnes)
{
    put(at("a/notes.txt"), "original");
    put(at("a/gone.txt"), "deleted later");
    ASSERT_TRUE(DR::reorganize(drive()).started);
    // The former place is taken again, so the restored file gets a numbered name beside the newer
    // one.
    put(at("a/notes.txt"), "newer, made since");
    QFile::remove(at("Korvane Organized/Documents/gone.txt"));

    const DR::Result back = DR::restore(drive());
    // A file that has vanished from its new place counts neither as moved nor as failed, and its
    // entry is dropped, so the record can become empty.
    EXPECT_EQ(back.moved, 1);
    EXPECT_EQ(back.failed, 0);
    EXPECT_EQ(get(at("a/notes.txt")), "newer, made since");
    EXPECT_EQ(get(at("a/notes 2.txt")), "original");
    EXPECT_FALSE(QFileInfo::exists(at("Korvane Organized")));
    EXPECT_TRUE(DriveManifestStore::load(drive()).reorg.isEmpty());
}

// 45 files make two full batches of 20 and a rest of 5. Zero-padded names keep the walk in numeric
// order.
TEST_F(DriveReorganizeTest, StopsKeepARecordOfExactlyWhatMoved)
{
    for (int i = 0; i < 45; ++i)
        put(at(QStringLiteral("f/%1.txt").arg(i, 2, 10, QLatin1Char('0'))), QByteArray::number(i));
    const QStringList before = layout();

    // Every batch is in the record before its files move: at each batch
    // boundary each file is at its former place or at a recorded new one.
    int batches = 0;
    // The third progress report makes the stop hook say yes, and the run ends with 40 files moved.
    const DR::Result first = DR::reorganize(
        drive(), {[&] { return batches >= 3; }, {},
                  [&](int) {
                      ++batches;
                      const DriveManifest onDisk = DriveManifestStore::load(drive());
                      QSet<QString> recorded;
                      for (const auto& m : onDisk.reorg)
                          recorded.insert(m.toRel);
                      // One direction only is checked: a recorded file may not have moved yet, but
                      // a moved file missing from the record could never be put back.
                      for (const QString& f : QDir(at("Korvane Organized/Documents")).entryList(QDir::Files))
                          EXPECT_TRUE(recorded.contains("Korvane Organized/Documents/" + f)) << f.toStdString();
                  },
                  {}});
    EXPECT_TRUE(first.stopped);
    EXPECT_EQ(first.moved, 40);
    // Entries written ahead for files that didn't move are gone again after the stop.
    EXPECT_EQ(DriveManifestStore::load(drive()).reorg.size(), 40);

    const DR::Result second = DR::reorganize(drive());
    EXPECT_EQ(second.moved, 5);
    ASSERT_EQ(second.manifest.reorg.size(), 45) << "a second run appends";

    // The restore reports at positions 40, 20, 0: 5, 25, 45 of 45.
    QList<int> progress;
    int polls = 0;
    // The hook is asked once before each file, so the 31st call stops the run after 30 moves. They
    // are undone from the end of the record, which leaves its first 15 entries.
    const DR::Result stopped = DR::restore(drive(), {[&] { return ++polls > 30; }, {}, [&](int p) { progress << p; }, {}});
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.moved, 30);
    EXPECT_EQ(progress, QList<int>({5, 25}));
    EXPECT_EQ(DriveManifestStore::load(drive()).reorg, second.manifest.reorg.mid(0, 15));
    // Moves remain, so the state must not become clean yet; the next restore goes on from here.
    EXPECT_EQ(DriveManifestStore::load(drive()).state, DriveManifest::State::reorganized);

    progress.clear();
    const DR::Result rest = DR::restore(drive(), {{}, {}, [&](int p) { progress << p; }, {}});
    EXPECT_EQ(rest.moved, 15);
    // Positions start at 14 now, so position 0 is the only one that reports.
    EXPECT_EQ(progress, QList<int>({15}));
    EXPECT_EQ(layout(), before);
    EXPECT_TRUE(DriveManifestStore::load(drive()).reorg.isEmpty());
}

// The two jobs treat a damaged record differently. A restore can't know what to undo and refuses,
// leaving the file as it is. A reorganisation can start a new record, and saving it moves the
// damaged one aside.
TEST_F(DriveReorganizeTest, AnUnreadableRecordRefusesTheRestoreAndIsKeptAside)
{
    put(at("x.txt"), "x");
    put(at(".korvane/manifest.json"), "{ not json");
    const DR::Result back = DR::restore(drive());
    EXPECT_FALSE(back.started);
    EXPECT_EQ(back.error, DR::unreadableRecordText());
    EXPECT_EQ(get(at(".korvane/manifest.json")), "{ not json");

    const DR::Result run = DR::reorganize(drive());
    ASSERT_TRUE(run.started);
    // No time is passed in here, so the name carries the current one and is found by pattern.
    const QStringList aside = QDir(at(".korvane")).entryList({"manifest.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(get(at(".korvane/" + aside[0])), "{ not json");
    EXPECT_EQ(DriveManifestStore::read(drive()).status, DriveManifestStore::Status::loaded);
}

// The record is written before the first move, so a failed write ends the job with started false
// and no folder created.
TEST_F(DriveReorganizeTest, ADriveWhereTheRecordCannotBeWrittenIsNotTouched)
{
    put(at("x.txt"), "x");
    put(at(".korvane"), "a file in the way");
    const DR::Result run = DR::reorganize(drive());
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(run.error.startsWith("The recovery record can't be written on this drive")) << run.error.toStdString();
    EXPECT_EQ(get(at("x.txt")), "x");
    EXPECT_FALSE(QFileInfo::exists(at("Korvane Organized")));
}

TEST_F(DriveReorganizeTest, ARecordNeverLeadsARestoreOutsideTheDrive)
{
    put(tmp.path() + "/outside.txt", "not on the drive");
    DriveManifest m = DriveManifest::fresh(drive(), QDateTime::currentDateTimeUtc());
    m.state = DriveManifest::State::reorganized;
    // The file exists and 16 is its true length, so neither a missing file nor a wrong size can
    // explain the refusal: it has to come from the ".." in the path.
    m.reorg << DriveManifest::Move{"back.txt", "../outside.txt", "Other", 16};
    ASSERT_TRUE(DriveManifestStore::save(m, drive()));
    const DR::Result back = DR::restore(drive());
    EXPECT_EQ(back.failed, 1);
    EXPECT_EQ(get(tmp.path() + "/outside.txt"), "not on the drive");
    EXPECT_FALSE(QFileInfo::exists(at("back.txt")));
    // A failed move keeps its entry, unlike one whose file has vanished.
    EXPECT_EQ(DriveManifestStore::load(drive()).reorg.size(), 1);
}

TEST_F(DriveReorganizeTest, OneJobAtATimePerDrive)
{
    QString running;
    // The claim lasts as long as the returned object, so it needs a variable. The drive's folder
    // is never created in this test: claims go by path.
    auto first = DriveJobs::claim(drive(), "Reorganize", &running);
    ASSERT_TRUE(first);
    // The trailing slash must not pass for another drive. The refused caller learns the name of
    // the job that holds it.
    EXPECT_FALSE(DriveJobs::claim(drive() + "/", "Glacier", &running));
    EXPECT_EQ(running, "Reorganize");
    EXPECT_TRUE(DriveJobs::claim(tmp.path() + "/Other", "Glacier")) << "another drive is free";
    // Letting go of the object frees the drive for the next job.
    first.reset();
    EXPECT_TRUE(DriveJobs::claim(drive(), "Glacier"));
}

TEST(DriveReorganizeNames, UniqueDestinationAndGroups)
{
    QTemporaryDir tmp;
    put(tmp.path() + "/photo.jpg", "1");
    put(tmp.path() + "/photo 2.jpg", "2");
    put(tmp.path() + "/notes", "3");
    // Counting starts at 2 and goes on past names in use: photo 2.jpg exists, so the result is
    // photo 3.jpg. The number goes before the extension, or at the end if there is none, and a
    // free path comes back unchanged.
    EXPECT_EQ(DR::uniqueDestination(tmp.path() + "/photo.jpg"), tmp.path() + "/photo 3.jpg");
    EXPECT_EQ(DR::uniqueDestination(tmp.path() + "/notes"), tmp.path() + "/notes 2");
    EXPECT_EQ(DR::uniqueDestination(tmp.path() + "/free.txt"), tmp.path() + "/free.txt");
    // Extensions are compared without regard to case; a name with no extension or an unknown one
    // falls into Other.
    EXPECT_EQ(DR::groupFor("a.PDF"), "PDF");
    EXPECT_EQ(DR::groupFor("README"), "Other");
    EXPECT_EQ(DR::groupFor("x.customext"), "Other");
}

} // namespace
