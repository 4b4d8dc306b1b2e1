// The cold archives found on drives, browsing one, and bringing archives
// back: into a chosen folder, and a drive's units back in place from its
// recovery record, never over a newer file. Real tar and zstd on temporary
// folders standing in for drives.
#include "Model/Drive/DriveArchives.h"
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/DriveState.h"
#include "Model/Models/Format.h"

#include "tests/Drive/DriveTree.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <QRegularExpression>

using namespace DriveTree;

namespace {

// The directories in which the real tar and zstd are looked for.
const Compressor::Toolbox kTools{{"/usr/bin", "/bin"}};

// Glacierizes a drive, the originals leaving for good (the test's Trash).
DriveGlacierRun::Result glacierize(const QString& drive)
{
    DriveGlacierRun::Hooks hooks;
    hooks.trash = [](const QString& p) {
        // QFile::remove does not delete folders, so a folder needs removeRecursively. The result
        // is handed back to the run as the outcome of the removal.
        const QFileInfo f(p);
        return f.isDir() ? QDir(p).removeRecursively() : QFile::remove(p);
    };
    return DriveGlacierRun::run(drive, kTools, hooks);
}

// Turns each archive into "volume:name", with " (local)" added for the application's own, so that
// one comparison covers order, volume and origin.
QStringList names(const QList<DriveArchive>& archives)
{
    QStringList out;
    for (const DriveArchive& a : archives)
        out << a.volume + ":" + a.name + (a.isLocal ? " (local)" : "");
    return out;
}

TEST(DriveArchivesTest, FindsLocalThenEachDrivesRootThenItsGlacierFolder)
{
    QTemporaryDir tmp;
    const QString local = tmp.path() + "/data/Glacier";
    put(local + "/Docs.tar.zst", "x");
    put(local + "/backup.TAR.ZST", "not listed: the suffix is compared case-sensitively");
    put(local + "/photos.zip", "zip archives are not listed");
    put(local + "/.hidden.tar.zst", "hidden");
    // A folder whose name carries the right suffix: the name alone does not make an archive.
    QDir().mkpath(local + "/folder.tar.zst");
    const QString drive = tmp.path() + "/media/Backup";
    put(drive + "/Vesperin Glacier/Photos-1.tar.zst", "12345");
    put(drive + "/root.tar.zst", "r");
    // This drive is given an empty name below and is then listed under the last part of its path,
    // "usb0".
    const QString nameless = tmp.path() + "/media/usb0";
    put(nameless + "/n.tar.zst", "n");

    // The path of "Gone" does not exist. Such a drive adds nothing and does not disturb the
    // others.
    const QList<DriveArchive> found = DriveArchives::find(
        local, {DriveInfo{"Backup", drive, 0, 0}, DriveInfo{"", nameless, 0, 0}, DriveInfo{"Gone", tmp.path() + "/x", 0, 0}});
    EXPECT_EQ(names(found), QStringList({"Glacier Archive:Docs.tar.zst (local)", "Backup:root.tar.zst",
                                         "Backup:Photos-1.tar.zst", "usb0:n.tar.zst"}));
    // Index 2 is the archive in the drive's Glacier folder, listed after the one in its root. Its
    // content "12345" makes the size 5.
    EXPECT_EQ(found[2].size, 5);
    EXPECT_EQ(found[2].path, drive + "/Vesperin Glacier/Photos-1.tar.zst");

    // The 201st archive is not listed.
    for (int i = 0; i < DriveArchives::maxListed; ++i)
        put(local + QString("/u%1.tar.zst").arg(i), "u");
    // The local folder now holds maxListed new archives plus Docs, one more than fits. The list is
    // full before the drive's turn comes, which is why each entry is local.
    const QList<DriveArchive> capped = DriveArchives::find(local, {DriveInfo{"Backup", drive, 0, 0}});
    EXPECT_EQ(capped.size(), DriveArchives::maxListed);
    for (const DriveArchive& a : capped)
        EXPECT_TRUE(a.isLocal);
}

// The fraction is the bytes restored over three times the archive's size, held between 0 and 0.97.
// 1500 of a 1000-byte archive gives 1500 / 3000 = 0.5, and 2999 would give 0.9997 but stops at
// 0.97. For an empty archive the whole divisor becomes 1, not 3, so a single byte already reaches
// the cap.
TEST(DriveArchivesTest, WholeArchiveProgressIsCappedAndNeverNegative)
{
    struct Case {
        qint64 restored, archive;
        double frac;
    };
    const Case cases[] = {
        {0, 1000, 0.0},   {1500, 1000, 0.5}, {2999, 1000, 0.97}, {9000, 1000, 0.97},
        {-500, 1000, 0.0}, // the destination shrank
        {1, 0, 0.97},      // an empty archive divides by 1
        {0, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DriveArchives::unGlacierFraction(c.restored, c.archive), c.frac, 1e-9)
            << c.restored << " of " << c.archive;
}

TEST(DriveArchivesTest, AGlacierizedDriveComesBackByteExactBesideNewerFiles)
{
    QTemporaryDir tmp;
    const QString drive = tmp.path() + "/Backup";
    mixed(drive + "/Work");
    put(drive + "/loose.txt", "loose file");
    // The contents run from 100 to 113 bytes, each with its own letter, so files swapped on the
    // way back would not match.
    for (int i = 0; i < 14; ++i) // a folder split into units of its own
        put(drive + QString("/Many/f%1/a.txt").arg(i), QByteArray(100 + i, char('a' + i % 26)));
    // Taken before anything is archived; the restored tree is compared with this.
    const QStringList before = listing(drive);
    const DriveGlacierRun::Result run = glacierize(drive);
    // The number of units depends on how Many is split, so a lower bound is checked.
    ASSERT_GE(run.done, 3);
    ASSERT_EQ(run.failed, 0);
    // The originals must really be gone, or the comparison at the end would pass without a
    // restore.
    ASSERT_FALSE(QFileInfo::exists(drive + "/Work"));

    // A newer file now stands where an archived one was.
    put(drive + "/Work/notes.txt", "written after the archive");

    const DriveArchives::DriveRestore r = DriveArchives::restoreDrive(drive, kTools);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    QStringList conflicts;
    for (const auto& u : r.units)
        conflicts += u.conflicts;
    // A conflict is written as the wanted path, an arrow and the path used. Exactly one is
    // expected over the whole drive.
    EXPECT_EQ(conflicts, QStringList({drive + "/Work/notes.txt → " + drive + "/Work/notes 2.txt"}));
    EXPECT_EQ(get(drive + "/Work/notes.txt"), "written after the archive") << "the newer file is kept";

    // Everything else is byte-exact where it was; the archived notes are beside the newer ones.
    QStringList after = listing(drive, {"Vesperin Glacier", ".korvane"});
    // The anchor and the tab pin the pattern to this one path. value(0) gives an empty string when
    // nothing matches, so a missing file ends in a failed comparison and not in a crash.
    const QString newer = after.filter(QRegularExpression("^Work/notes\\.txt\t")).value(0);
    const QString beside = after.filter(QRegularExpression("^Work/notes 2\\.txt\t")).value(0);
    after.removeAll(newer);
    after.removeAll(beside);
    // The newer file's line was dropped and the archived copy's line is given its old name, which
    // should rebuild the listing taken at the start.
    after << QString(beside).replace("notes 2.txt", "notes.txt");
    // The renamed line was appended at the end, so the order has to be restored before comparing.
    after.sort();
    EXPECT_EQ(after, before);

    // The record no longer lists the archives; they stay in the Glacier folder.
    const DriveManifest m = DriveManifestStore::load(drive);
    EXPECT_TRUE(m.archives.isEmpty());
    EXPECT_EQ(m.state, DriveManifest::State::clean);
    // There are as many archives as units written, so the restore deleted none.
    EXPECT_EQ(QDir(drive + "/Vesperin Glacier").entryList({"*.tar.zst"}).size(), run.done);
    int files = 0;
    for (const auto& u : r.units)
        files += u.files.size();
    // 14 files come from Many, 5 from Work and 1 is loose.txt. The file placed under another name
    // counts as well.
    EXPECT_EQ(files, 14 + 5 + 1);
}

TEST(DriveArchivesTest, PuttingBackInPlaceRefusesWithoutAReadableRecord)
{
    QTemporaryDir tmp;
    const QString drive = tmp.path() + "/Backup";
    put(drive + "/Docs/a.txt", "a");
    // Docs is the drive's one unit, so there is one archive and one entry in the record.
    ASSERT_EQ(glacierize(drive).done, 1);
    const QString archive = drive + "/Vesperin Glacier/Docs.tar.zst";

    // An archive the record does not list (copied in by hand).
    QFile::copy(archive, drive + "/Vesperin Glacier/Other.tar.zst");
    const auto other = DriveArchives::restoreUnit(drive, drive + "/Vesperin Glacier/Other.tar.zst", kTools);
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.error, DriveArchives::notInRecordText("Other.tar.zst"));
    // The copy holds the same content as Docs.tar.zst, so a missing Docs folder shows that the
    // refusal came before any unpacking.
    EXPECT_FALSE(QFileInfo::exists(drive + "/Docs"));

    // From here on even the archive that was listed can't be put back, because its entry can no
    // longer be read.
    put(DriveManifestStore::filePath(drive), "damaged");
    const auto damaged = DriveArchives::restoreUnit(drive, archive, kTools);
    EXPECT_FALSE(damaged.ok);
    EXPECT_TRUE(damaged.error.startsWith("The recovery record on this drive can't be read")) << damaged.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(drive + "/Docs"));
    EXPECT_EQ(get(DriveManifestStore::filePath(drive)), "damaged") << "the unreadable record is left as it is";
    // Restoring the whole drive depends on the same record and refuses too.
    EXPECT_FALSE(DriveArchives::restoreDrive(drive, kTools).ok);
}

// -- Through the drive tools' state

class DriveArchivesStateTest : public ::testing::Test {
protected:
    // The drives' mount points and the application's own Glacier folder lie under this one
    // temporary folder.
    QTemporaryDir tmp;
    QList<DriveList::Volume> volumes;
    QStringList toasts;
    QStringList revealed;
    QStringList indexed;
    QStringList cleared;
    QHash<QString, QPair<QString, QString>> marks;
    ScriptedPrompter prompter;
    // Where the readings run; the thread pool unless a test sets it.
    std::shared_ptr<SearchExecutor> executor;
    // Declared last and so destroyed first: the services given to the state refer to the members
    // above, which have to outlive it.
    std::unique_ptr<DriveState> state;

    QString mount(const QString& name) const { return tmp.path() + "/media/" + name; }
    QString local() const { return tmp.path() + "/data/Glacier"; }

    DriveState& make()
    {
        FeatureContext context;
        context.toast = [this](const QString& m) { toasts << m; };
        DriveState::Services s;
        // The list is read anew at each call, so drives added after make() are seen by the next
        // refresh.
        s.volumes = [this] { return volumes; };
        s.mountPrefixes = {tmp.path() + "/media"};
        s.prompter = &prompter;
        s.tools = kTools;
        s.glacierRoot = [this] { return local(); };
        s.reveal = [this](const QString& p) { revealed << p; };
        s.markArchived = [this](const QString& p, const QString& a, const QString& e) { marks.insert(p, {a, e}); };
        // No value means the file is not archived, which the state tells the user in its own
        // words.
        s.archivedInfo = [this](const QString& p) -> std::optional<QPair<QString, QString>> {
            if (!marks.contains(p))
                return std::nullopt;
            return marks.value(p);
        };
        s.clearArchived = [this](const QString& p) {
            cleared << p;
            marks.remove(p);
        };
        // The content is read at the moment of the call, so the record also shows that the file
        // was already in place when it was indexed.
        s.indexFile = [this](const QString& p) { indexed << p + "=" + QString::fromUtf8(get(p)); };
        s.trash = [](const QString& p) { return QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p); };
        // Handed over as the state is built, so a test that wants its own executor sets it before
        // calling make().
        s.executor = executor;
        state = std::make_unique<DriveState>(context, s);
        return *state;
    }

    // The folder is really created, since the tests put files and archives on it.
    void addDrive(const QString& name)
    {
        QDir().mkpath(mount(name));
        volumes << DriveList::Volume{mount(name), name, false, true, true, 1000, 100};
    }

    // Connects before asking, so that a quick answer is not missed. The wait is not asserted: if
    // the signal never comes, it ends after two seconds and the test goes on to its own checks.
    void refresh()
    {
        bool changed = false;
        auto c = QObject::connect(state.get(), &DriveState::externalDrivesChanged, [&] { changed = true; });
        state->refreshExternalDrives();
        waitUntil([&] { return changed; }, 2000);
        QObject::disconnect(c);
        // The condition never holds, so this simply lets 150 ms pass for work that follows the
        // refresh.
        waitUntil([] { return false; }, 150);
    }

    // Waits for the run's finished signal, which is taken as the end and not as success. Callers
    // check the marks and the files themselves.
    void glacierizeChosen()
    {
        bool finished = false;
        auto c = QObject::connect(state.get(), &DriveState::glacierizeFinished, [&] { finished = true; });
        state->glacierizeDrive();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        QObject::disconnect(c);
    }
};

// Readings of the archives run on other threads and can end in any order:
// the result of one that began before the newest shows nothing, or a reading
// that ends last would bring back an archive that is gone.
TEST_F(DriveArchivesStateTest, AReadingOfTheArchivesOlderThanTheNewestShowsNothing)
{
    put(local() + "/a.tar.zst", "a");
    // Jobs wait in this executor until the test runs them, which puts the order of the readings in
    // the test's hands.
    auto manual = std::make_shared<ManualExecutor>();
    executor = manual;
    DriveState& s = make();
    int refreshed = 0;
    QObject::connect(&s, &DriveState::driveArchivesRefreshed, [&] { ++refreshed; });
    s.refreshDriveArchives();
    manual->drain();
    ASSERT_EQ(s.driveArchives()->count(), 1);

    put(local() + "/b.tar.zst", "b");
    s.refreshDriveArchives();
    // The reading just asked for is the last job in the queue. Its index is kept so that it can be
    // run by itself.
    const size_t older = manual->jobs.size() - 1;
    manual->jobs.at(older)(); // finds a and b
    // With b gone, the list the older reading has just found is out of date.
    ASSERT_TRUE(QFile::remove(local() + "/b.tar.zst"));
    // The newest reading is asked for before the older one's result has been delivered. That makes
    // the older one stale when the events are processed below.
    s.refreshDriveArchives();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.driveArchives()->count(), 1) << "the older reading's result was shown";
    // The older job was called directly, so the queue is moved past it; draining would otherwise
    // run it a second time.
    manual->next = older + 1;
    manual->drain();
    ASSERT_EQ(s.driveArchives()->count(), 1);
    EXPECT_EQ(s.driveArchives()->get(0).value("path"), local() + "/a.tar.zst");
    // One for the first reading and one for the newest. The dropped reading does not announce
    // itself.
    EXPECT_EQ(refreshed, 2);
}

TEST_F(DriveArchivesStateTest, ListsBrowsesCappedAndRestoresOneEntryIntoAChosenFolder)
{
    addDrive("Backup");
    // One file more than can be shown, and deep.txt makes two. The total expected below is
    // therefore maxBrowseRows + 2: folders are not counted.
    for (int i = 0; i < DriveArchives::maxBrowseRows + 1; ++i)
        put(mount("Backup") + QString("/Big/f%1.txt").arg(i, 4, 10, QChar('0')), "x");
    put(mount("Backup") + "/Big/sub/deep.txt", "deep");
    DriveState& s = make();
    refresh();
    const QString archive = mount("Backup") + "/Vesperin Glacier/Big.tar.zst";
    QDir().mkpath(mount("Backup") + "/Vesperin Glacier");
    // The archive is built directly, so the drive has no recovery record. Listing, browsing and
    // restoring into a folder work without one.
    ASSERT_TRUE(KorvaneArchive::archiveItems(mount("Backup"), {"Big"}, archive, kTools));

    bool listed = false;
    QObject::connect(&s, &DriveState::driveArchivesRefreshed, [&] { listed = true; });
    s.refreshDriveArchives();
    ASSERT_TRUE(waitUntil([&] { return listed; }));
    ASSERT_EQ(s.driveArchives()->count(), 1);
    EXPECT_EQ(s.driveArchives()->get(0).value("volume"), "Backup");
    EXPECT_EQ(s.driveArchives()->get(0).value("path"), archive);

    s.browseArchive(archive);
    EXPECT_TRUE(s.archiveBrowseOpen());
    // Opening, loading and the name are set at once, before the contents have been read.
    EXPECT_TRUE(s.archiveBrowseLoading());
    EXPECT_EQ(s.archiveBrowseName(), "Big.tar.zst");
    ASSERT_TRUE(waitUntil([&] { return !s.archiveBrowseLoading(); }));
    EXPECT_EQ(s.archiveBrowseEntries().size(), DriveArchives::maxBrowseRows);
    EXPECT_EQ(s.archiveBrowseTotal(), DriveArchives::maxBrowseRows + 2);

    // The sheet's filter looks through every entry, also those past the
    // published first ones; a blank filter keeps all, capped for drawing.
    QString unpublished;
    // Which entries are published depends on the archive's order, so a missing one is searched for
    // and not assumed. There are maxBrowseRows + 1 of these names, one more than can be published.
    for (int i = 0; i <= DriveArchives::maxBrowseRows && unpublished.isEmpty(); ++i) {
        const QString e = QString("Big/f%1.txt").arg(i, 4, 10, QChar('0'));
        if (!s.archiveBrowseEntries().contains(e))
            unpublished = e;
    }
    if (unpublished.isEmpty())
        unpublished = "Big/sub/deep.txt";
    // The blanks around the text are ignored and so is its case.
    const QVariantMap one = s.archiveBrowseMatches("  " + unpublished.toUpper() + "\t");
    EXPECT_EQ(one.value("rows").toStringList(), QStringList({unpublished}));
    EXPECT_EQ(one.value("matched").toInt(), 1);
    const QVariantMap all = s.archiveBrowseMatches(" \t ");
    EXPECT_EQ(all.value("rows").toStringList().size(), DriveArchives::maxBrowseRows);
    // "matched" counts what the filter found, while "rows" stops at the cap.
    EXPECT_EQ(all.value("matched").toInt(), DriveArchives::maxBrowseRows + 2);

    // Cancelling the folder choice does nothing.
    prompter.folder.clear();
    s.restoreArchiveEntry("Big/sub/deep.txt");
    EXPECT_EQ(prompter.asked.last().message, "Where should “deep.txt” be restored to?");
    EXPECT_EQ(prompter.asked.last().buttons.first(), "Restore Here");
    // The panel starts on the drive that holds the archive (not in its
    // Glacier folder, nor wherever a panel was used last).
    EXPECT_EQ(prompter.asked.last().folder, mount("Backup"));

    const QString into = tmp.path() + "/into";
    // A file already stands where the entry would go.
    put(into + "/Big/sub/deep.txt", "already here");
    prompter.folder = into;
    QString placed;
    QObject::connect(&s, &DriveState::archiveEntryRestored, [&](const QString& p) { placed = p; });
    s.restoreArchiveEntry("Big/sub/deep.txt");
    ASSERT_TRUE(waitUntil([&] { return !placed.isEmpty(); }));
    // The folders inside the archive are recreated under the chosen one, and the number goes
    // before the suffix.
    EXPECT_EQ(placed, into + "/Big/sub/deep 2.txt");
    EXPECT_EQ(get(placed), "deep");
    EXPECT_EQ(get(into + "/Big/sub/deep.txt"), "already here");
    EXPECT_EQ(revealed.last(), placed);
    EXPECT_EQ(toasts.last(), "Restored “deep.txt” as “deep 2.txt” beside the file already there");

    s.restoreArchiveEntry("Big/missing.txt");
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == "Couldn't restore “missing.txt”."; }));
}

TEST_F(DriveArchivesStateTest, UnGlacierIntoAFolderKeepsWhatIsThereAndEndsAtZero)
{
    addDrive("Backup");
    mixed(mount("Backup") + "/Work");
    DriveState& s = make();
    refresh();
    const QString archive = local() + "/Work.tar.zst";
    QDir().mkpath(local());
    // The originals stay on the drive, so its listing can serve as the reference for the restored
    // tree.
    ASSERT_TRUE(KorvaneArchive::archiveItems(mount("Backup"), {"Work"}, archive, kTools));
    const QStringList original = listing(mount("Backup"));

    const QString into = tmp.path() + "/restore";
    put(into + "/Work/notes.txt", "mine");
    prompter.folder = into;
    bool ok = false, finished = false;
    QObject::connect(&s, &DriveState::unGlacierFinished, [&](bool r) {
        finished = true;
        ok = r;
    });
    s.unGlacier(archive);
    EXPECT_EQ(prompter.asked.last().message, "Where should “Work.tar.zst” be un-glaciered to?");
    // An archive of the application's own store: the panel starts at home.
    EXPECT_EQ(prompter.asked.last().folder, QDir::homePath());
    // The archive's path marks the running restore and is set before the call returns.
    EXPECT_EQ(s.unGlaciering(), archive);
    s.unGlacier(archive); // one restore at a time
    // Restoring a single file is refused too while an archive is being restored. The one prompt
    // counted below shows that the second unGlacier did not get as far as asking.
    s.restoreArchivedFile(mount("Backup") + "/Work/notes.txt", archive, "Work/notes.txt");
    EXPECT_EQ(prompter.asked.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    // The path and both progress figures go back to their idle values once the run is over.
    EXPECT_EQ(s.unGlaciering(), "");
    EXPECT_EQ(s.unGlacierFrac(), 0.0);
    EXPECT_EQ(s.unGlacierBytes(), 0);
    EXPECT_EQ(toasts.last(), "Un-glaciered “Work.tar.zst” — index it from Sources to search it. · 1 file placed "
                             "beside newer files");
    EXPECT_EQ(revealed.last(), into);
    EXPECT_EQ(get(into + "/Work/notes.txt"), "mine");
    EXPECT_EQ(get(into + "/Work/notes 2.txt"), get(mount("Backup") + "/Work/notes.txt"));
    // Undoes the conflict by hand: the user's file goes and the archived copy takes its name,
    // after which the tree must equal the original.
    QDir(into).remove("Work/notes.txt");
    QDir(into).rename("Work/notes 2.txt", "Work/notes.txt");
    EXPECT_EQ(listing(into), original);
    EXPECT_TRUE(QFileInfo(archive).isFile()) << "the archive stays";

    // A damaged archive: the could-not-restore toast.
    put(local() + "/Bad.tar.zst", "not an archive");
    // Reset, because the same connection reports the second run. The prompter still answers with
    // the folder chosen before, so this run is not a cancelled one.
    finished = false;
    s.unGlacier(local() + "/Bad.tar.zst");
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(toasts.last().startsWith("Couldn't restore “Bad.tar.zst”.")) << toasts.last().toStdString();
}

TEST_F(DriveArchivesStateTest, RestoringAnArchivedFileReindexesItAndUnGlacieringTheDriveBringsTheRest)
{
    addDrive("Backup");
    put(mount("Backup") + "/Docs/a.txt", "archived a");
    put(mount("Backup") + "/Docs/b.txt", "archived b");
    put(mount("Backup") + "/Pics/c.txt", "archived c");
    DriveState& s = make();
    refresh();
    glacierizeChosen();
    // One mark for each archived file.
    ASSERT_EQ(marks.size(), 3);
    ASSERT_FALSE(QFileInfo::exists(mount("Backup") + "/Docs"));

    // A plain path is accepted. Without a mark the answer comes at once, and no restore is
    // started.
    s.restoreArchivedFile(QVariant(mount("Backup") + "/other.txt"));
    EXPECT_EQ(toasts.last(), "“other.txt” isn't archived.");

    // An archive that is gone: the file stays archived.
    const QString ghost = mount("Backup") + "/ghost.txt";
    // The mark alone makes this file count as archived; neither the file nor its archive exists.
    marks.insert(ghost, {mount("Backup") + "/Vesperin Glacier/gone.tar.zst", "ghost.txt"});
    s.restoreArchivedFile(QVariant(ghost));
    EXPECT_EQ(toasts.last(), "Restoring “ghost.txt”…");
    ASSERT_TRUE(waitUntil([&] { return toasts.last().startsWith("Couldn't restore “ghost.txt”."); }));
    EXPECT_TRUE(marks.contains(ghost));
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_TRUE(indexed.isEmpty());
    // Taken out again, or the check at the end that no marks are left would fail.
    marks.remove(ghost);

    QString placed;
    QObject::connect(&s, &DriveState::archivedFileRestored, [&](const QString& p) { placed = p; });
    // A row of the file list works as well as a path.
    QVariantMap row{{"path", mount("Backup") + "/Docs/a.txt"}, {"name", "a.txt"}};
    s.restoreArchivedFile(QVariant(row));
    ASSERT_TRUE(waitUntil([&] { return !placed.isEmpty(); }));
    EXPECT_EQ(placed, mount("Backup") + "/Docs/a.txt");
    EXPECT_EQ(get(placed), "archived a");
    // The mark goes only after a restore that worked; the failed one above left its mark alone.
    EXPECT_EQ(cleared, QStringList({placed}));
    EXPECT_EQ(indexed, QStringList({placed + "=archived a"})) << "the restored file's row comes back";
    EXPECT_FALSE(s.archivedPaths().contains(placed));
    EXPECT_EQ(toasts.last(), "Restored “a.txt” from Glacier");
    EXPECT_EQ(revealed.last(), placed);

    // A newer file at b's place: it keeps its row; the restored copy gets one of its own.
    indexed.clear();
    // b is still archived at this point, so its place is taken while its mark stands.
    put(mount("Backup") + "/Docs/b.txt", "newer b");
    prompter.confirm = true;
    bool finished = false;
    QObject::connect(&s, &DriveState::unGlacierFinished, [&](bool) { finished = true; });
    // The last restore may hold the drive a moment longer than its signal. The claim below needs
    // the drive to be free.
    ASSERT_TRUE(waitUntil([&] { return DriveJobs::runningOn(mount("Backup")).isEmpty(); }, 2000));
    {
        // Another job holds the drive until the end of this block. Un-glaciering must then be
        // refused with that job's name.
        auto held = DriveJobs::claim(mount("Backup"), "Reorganize");
        ASSERT_TRUE(held);
        s.unGlacierDrive();
        ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() && toasts.last() == DriveJobs::busyText("Reorganize"); }));
    }
    // The claim has been released, so the same call now goes through.
    s.unGlacierDrive();
    EXPECT_EQ(prompter.asked.last().title, "Un-glacier “Backup”?");
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // a.txt was brought back earlier and is not counted, which leaves b and c. Of these two, b
    // went beside the newer file.
    EXPECT_EQ(toasts.last(), "Un-glaciered “Backup” — 2 files back in place · 1 file placed beside newer files");
    EXPECT_EQ(get(mount("Backup") + "/Docs/b.txt"), "newer b");
    EXPECT_EQ(get(mount("Backup") + "/Docs/b 2.txt"), "archived b");
    EXPECT_EQ(get(mount("Backup") + "/Pics/c.txt"), "archived c");
    // The order in which the files are indexed is not part of the promise, so it is sorted away.
    indexed.sort();
    EXPECT_EQ(indexed, QStringList({mount("Backup") + "/Docs/b 2.txt=archived b",
                                    mount("Backup") + "/Docs/b.txt=newer b",
                                    mount("Backup") + "/Pics/c.txt=archived c"}));
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_TRUE(DriveManifestStore::load(mount("Backup")).archives.isEmpty());
    // Waits for the drive to be free, so that the last call is not answered with the busy text.
    EXPECT_TRUE(waitUntil([&] { return DriveJobs::runningOn(mount("Backup")).isEmpty(); }, 2000));

    // The record lists no archives any more, so the call ends at once with a toast.
    s.unGlacierDrive();
    EXPECT_EQ(toasts.last(), "No archives to un-glacier on this drive.");
}

} // namespace
