// The drive tools' state over fake volumes (temporary folders as drives): the
// drive filter and order, the chosen drive following the list, the record
// summary, and reorganise / restore started through the prompt with one job
// per drive.
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/DriveState.h"

#include "Model/Store/SQLiteStore.h"
#include "tests/Drive/DriveTree.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/support/WaitUntil.h"

using namespace DriveTree;

namespace {

using Volume = DriveList::Volume;

// Each entry differs from its neighbours in one property the filter looks at, and the comments
// beside them name it. A Volume lists its path, its name, whether it is internal, whether it is
// removable, whether it is browsable, and then the total and free sizes. The two device flags may
// be unset.
TEST(DriveListTest, KeepsRemovableOrNonInternalVolumesUnderTheMountFolders)
{
    const QStringList prefixes{"/media/u", "/mnt"};
    // The entries stand out of order on purpose, so the expected list checks sorting as well as
    // filtering. The volume with both flags unset must drop out: not knowing whether a disk is
    // internal is not enough to offer it.
    const QList<Volume> volumes{
        {"/media/u/zeta", "", false, false, true, 10, 5},          // external, not removable
        {"/media/u/card", "Card", true, true, true, 0, 0},          // internal card reader, removable
        {"/media/u/disk2", "Disk2", true, false, true, 0, 0},       // internal second disk
        {"/media/u/unknown", "", std::nullopt, std::nullopt, true, 0, 0},
        {"/media/u/hidden", "Hidden", false, true, false, 0, 0},    // not browsable
        {"/media/u/Cloud", "Cloud", false, true, true, 0, 0},       // the app's cloud mount
        {"/media/u/Cloud/inner", "In", false, true, true, 0, 0},    // below it
        {"/home/u/usb", "Outside", false, true, true, 0, 0},        // not under a mount folder
        {"/mnt/alpha", "alpha", false, true, true, 7, 3},
        {"/mnt", "root", false, true, true, 0, 0},                  // the mount folder itself
    };
    const QList<DriveInfo> drives = DriveList::externalDrives(volumes, {"/media/u/Cloud"}, prefixes);
    QStringList names;
    for (const DriveInfo& d : drives)
        names << d.name + "@" + d.path;
    // Sorting ignores case, since a plain comparison would put Card before alpha. The zeta volume
    // has an empty name and takes the last part of its path instead.
    EXPECT_EQ(names, QStringList({"alpha@/mnt/alpha", "Card@/media/u/card", "zeta@/media/u/zeta"}));
    EXPECT_EQ(drives[0].total, 7);
    EXPECT_EQ(drives[0].free, 3);
}

// Answers inside ask() itself, so a tool that prompts has already started or given up when its
// call returns. Tests can therefore check the running flags on the very next line. Button 0
// confirms and button 1 declines.
class AnsweringPrompter : public Prompter {
public:
    QList<Prompt> asked;
    bool confirm = true;
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        PromptAnswer a;
        a.button = confirm ? 0 : 1;
        answered(a);
    }
};

class DriveStateTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QList<Volume> volumes;
    QStringList toasts;
    QStringList screens;
    QStringList indexed;
    // The hooks built in make() read these flags and lists through the fixture when they are
    // called, so a test can change them after the state exists.
    bool scanning = false;
    bool optimizeShowing = true;
    AnsweringPrompter prompter;
    std::unique_ptr<DriveState> state;
    QStringList marked;
    std::atomic_int trashCount{0}; // the run trashes from several threads
    // Added to each drive's indexed count, and archived paths besides its
    // one a.jpg: what a later reading of the drive finds.
    std::atomic<qint64> moreIndexed{0};
    std::atomic_int moreArchived{0};
    // Where the readings run; the thread pool unless a test sets it.
    std::shared_ptr<SearchExecutor> executor;

    // The fake drives live below the one folder that make() hands in as mount prefix; a path
    // elsewhere would be filtered out of the drive list.
    QString mount(const QString& name) const { return tmp.path() + "/media/" + name; }

    // Only the folder and the fixture's list change here. The state learns of the drive at its
    // next refresh.
    void addDrive(const QString& name, qint64 free = 100)
    {
        QDir().mkpath(mount(name));
        volumes << Volume{mount(name), name, false, true, true, 1000, free};
    }

    DriveState& make()
    {
        FeatureContext context;
        context.toast = [this](const QString& m) { toasts << m; };
        context.goScreen = [this](const QString& s) { screens << s; };
        DriveState::Services s;
        s.volumes = [this] { return volumes; };
        s.mountPrefixes = {tmp.path() + "/media"};
        // The path's length serves as a count, so drives with paths of different length give
        // different numbers and a count read for the wrong drive shows up.
        s.indexedCount = [this](const QString& path) { return qint64(path.size()) + moreIndexed; };
        s.archivedPaths = [this](const QString& path) {
            QStringList out{path + "/a.jpg"};
            for (int i = 0; i < moreArchived; ++i)
                out << path + QString("/more%1.jpg").arg(i);
            return out;
        };
        s.scanning = [this] { return scanning; };
        s.indexFolder = [this](const QString& p) { indexed << p; };
        s.optimizeShowing = [this] { return optimizeShowing; };
        s.prompter = &prompter;
        s.tools = Compressor::Toolbox{{"/usr/bin", "/bin"}};
        s.markArchived = [this](const QString& p, const QString&, const QString&) { marked << p; };
        // The shared counter gives each call its own target name, even when two threads trash at
        // once. Files with equal names from different folders thus can't collide, which matters
        // because QFile::rename refuses an existing target.
        s.trash = [this](const QString& p) {
            QDir().mkpath(tmp.path() + "/trash");
            return QFile::rename(p, tmp.path() + "/trash/" + QString::number(trashCount++));
        };
        // Copied into the services at this point, so a test that wants its own executor has to set
        // it before calling make().
        s.executor = executor;
        state = std::make_unique<DriveState>(context, s);
        return *state;
    }

    // Waits for the new drive list and then a little longer, because the chosen drive's count and
    // record are read only after the list is known.
    void refresh()
    {
        bool changed = false;
        // Connected before the refresh starts so the signal can't be missed, and disconnected
        // below because the lambda refers to a local variable that ends with this method.
        auto c = QObject::connect(state.get(), &DriveState::externalDrivesChanged, [&] { changed = true; });
        state->refreshExternalDrives();
        waitUntil([&] { return changed; }, 2000);
        QObject::disconnect(c);
        settle();
    }

    // The condition never comes true, so the wait lasts its full 150 ms.
    static void settle() { waitUntil([] { return false; }, 150); }
};

// Without counts handed in, the drive tools ask the index of their context:
// its files on the drive and the archived ones among them.
TEST_F(DriveStateTest, WithoutCountsHandedInTheContextsIndexAnswers)
{
    addDrive("Backup");
    auto store = std::make_shared<SQLiteStore>();
    store->beginScan({}, 1);
    for (const QString& name : {QString("a.jpg"), QString("b.jpg")}) {
        ScannedFile f;
        f.path = mount("Backup") + "/" + name;
        f.name = name;
        f.ext = "jpg";
        f.size = 10;
        f.modified = 1000;
        store->write(f);
    }
    store->finishScan(false);
    // One of the two indexed files is archived, so the expected counts differ, 2 and 1, and a
    // mix-up of the two would be noticed. The archived file still counts as indexed.
    store->markArchived(mount("Backup") + "/a.jpg", tmp.path() + "/glacier/x.zip", "a.jpg");
    FeatureContext context;
    context.shareStore = [store] { return store; };
    DriveState::Services s;
    s.volumes = [this] { return volumes; };
    s.mountPrefixes = {tmp.path() + "/media"};
    // Built here and not through make(), which would hand in the very count hooks this test leaves
    // unset.
    state = std::make_unique<DriveState>(context, s);
    refresh();
    ASSERT_EQ(state->optimizeDrive(), mount("Backup"));
    EXPECT_TRUE(waitUntil([&] { return state->optimizeIndexedCount() == 2; }, 2000)) << state->optimizeIndexedCount();
    EXPECT_TRUE(waitUntil([&] { return state->archivedCount() == 1; }, 2000)) << state->archivedCount();
}

// The drive list and the chosen drive's counts are read on other threads and
// those readings can end in any order: the result of one that began before
// the newest shows nothing, or a reading that ends last would bring back a
// drive that is gone or a count that is out of date.
TEST_F(DriveStateTest, AReadingOlderThanTheNewestShowsNothing)
{
    addDrive("Alpha");
    addDrive("Beta");
    // Queues the readings until the test runs them, which fixes their order without depending on
    // thread timing.
    auto manual = std::make_shared<ManualExecutor>();
    executor = manual;
    DriveState& s = make();
    s.refreshExternalDrives();
    manual->drain(); // the list, then the chosen drive's count and record
    ASSERT_EQ(s.externalDrives().size(), 2);
    const QString alpha = mount("Alpha");
    // With nothing chosen before, the first drive of the sorted list is taken, Alpha ahead of
    // Beta.
    ASSERT_EQ(s.optimizeDrive(), alpha);
    ASSERT_EQ(s.optimizeIndexedCount(), alpha.size());
    ASSERT_EQ(s.archivedCount(), 1);

    // A reading runs and finds what is there then; what it read changes, and
    // a newer reading begins before the first one's result is shown.
    struct Case {
        const char* what;
        std::function<void()> refresh;
        std::function<void()> beforeOlder, beforeNewer;
        std::function<qint64()> shown;
        qint64 newer;
    };
    // In each case the value before, the older reading's and the newer one's all differ, so the
    // checks can tell which was shown. The drive list goes 2, 3, 1; the indexed count is the path
    // length plus 0, 5, 9; the record gives 1, 3, 4 archived files.
    const QList<Case> cases{
        {"drive list", [&] { s.refreshExternalDrives(); }, [&] { addDrive("Gamma"); },
         [&] { volumes = volumes.mid(0, 1); }, [&] { return qint64(s.externalDrives().size()); }, 1},
        {"indexed count", [&] { s.refreshOptimizeStats(); }, [&] { moreIndexed = 5; }, [&] { moreIndexed = 9; },
         [&] { return s.optimizeIndexedCount(); }, alpha.size() + 9},
        {"drive record", [&] { s.refreshDriveManifest(); }, [&] { moreArchived = 2; }, [&] { moreArchived = 3; },
         [&] { return s.archivedCount(); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = c.shown();
        c.beforeOlder();
        c.refresh();
        // The refresh has just queued its reading, so the last job is the one to run by hand.
        const size_t older = manual->jobs.size() - 1;
        manual->jobs.at(older)();
        c.beforeNewer();
        c.refresh();
        // Delivers the older result while the newer reading is queued but has not run. If the
        // older one were accepted, it would show now, with nothing newer to cover it.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.shown(), before) << "the older reading's result was shown";
        // The older job was run by hand, so the queue is moved past it; drain() then starts with
        // the newer reading instead of running the older one again.
        manual->next = older + 1;
        manual->drain();
        EXPECT_EQ(c.shown(), c.newer);
        // Alpha stays in the list in every case, even when the list is cut to its first volume, so
        // the choice must not move.
        EXPECT_EQ(s.optimizeDrive(), alpha);
    }
}

TEST_F(DriveStateTest, TheChosenDriveFollowsTheList)
{
    addDrive("Backup");
    DriveState& s = make();
    refresh();
    EXPECT_EQ(s.optimizeDrive(), mount("Backup"));
    EXPECT_EQ(s.optimizeIndexedCount(), mount("Backup").size());
    EXPECT_EQ(s.archivedCount(), 1);
    EXPECT_EQ(s.driveManifestState(), "") << "no record file";

    // Alpha sorts ahead of Backup although it is added later, so a state that simply took the
    // first drive would switch here.
    addDrive("Alpha");
    refresh();
    EXPECT_EQ(s.externalDrives().size(), 2);
    EXPECT_EQ(s.externalDrives()[0].name, "Alpha");
    EXPECT_EQ(s.optimizeDrive(), mount("Backup")) << "a new drive keeps the chosen one";

    // The damaged record is written before the drive is selected, because selecting it is what
    // reads the record.
    put(mount("Alpha") + "/.korvane/manifest.json", "damaged");
    s.selectOptimizeDrive(mount("Alpha"));
    EXPECT_TRUE(waitUntil([&] { return s.driveManifestUnreadable(); }, 2000));
    EXPECT_EQ(s.driveManifestState(), "clean") << "a damaged record reads as a fresh one";

    volumes.clear();
    refresh();
    EXPECT_EQ(s.optimizeDrive(), "");
    EXPECT_FALSE(s.driveManifest().has_value());
    EXPECT_EQ(s.archivedCount(), 0);
    // The list gathers the screen changes of the whole test, so exactly one is allowed. The
    // optimize screen counts as showing throughout.
    EXPECT_EQ(screens, QStringList({"find"}));
}

TEST_F(DriveStateTest, ReorganiseAndRestoreRunThroughThePromptAndOneJobPerDrive)
{
    addDrive("Backup");
    put(mount("Backup") + "/Docs/a.pdf", "pdf");
    put(mount("Backup") + "/b.jpg", "jpg");
    DriveState& s = make();
    refresh();

    scanning = true;
    s.reorganizeDriveByType();
    // Taking the toast out of the list keeps a later check from being met by an old message. The
    // empty prompt list shows that the refusal comes before the user is asked.
    EXPECT_EQ(toasts.takeLast(), "Indexing is running — try again when it finishes.");
    EXPECT_TRUE(prompter.asked.isEmpty());
    scanning = false;

    {
        // The claim is held by a local object and ends with this block, which frees the drive for
        // the runs below.
        auto held = DriveJobs::claim(mount("Backup"), "Cold archive");
        s.reorganizeDriveByType();
        EXPECT_EQ(toasts.takeLast(), DriveJobs::busyText("Cold archive"));
        EXPECT_TRUE(prompter.asked.isEmpty());
    }

    prompter.confirm = false;
    s.reorganizeDriveByType();
    EXPECT_EQ(prompter.asked.takeLast().title, "Reorganize “Backup” by type?");
    EXPECT_FALSE(s.reorganizing());

    prompter.confirm = true;
    bool finished = false;
    QObject::connect(&s, &DriveState::reorganizeFinished, [&] { finished = true; });
    s.reorganizeDriveByType();
    // The prompter has already answered, so the run is marked as started when the call returns,
    // while its end is reported later by the signal.
    EXPECT_TRUE(s.reorganizing());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(s.reorgStatus(), "Reorganized 2 files by type.");
    EXPECT_EQ(toasts.takeLast(), "Reorganized 2 files by type on Backup");
    EXPECT_EQ(s.driveManifestState(), "reorganized");
    EXPECT_EQ(s.driveMovesRecorded(), 2);
    // One entry only: the two refused attempts and the declined one above must not have asked for
    // indexing.
    EXPECT_EQ(indexed, QStringList({mount("Backup")}));
    EXPECT_TRUE(DriveJobs::runningOn(mount("Backup")).isEmpty()) << "the claim ends with the run";

    // Restoring ends with the same signal as reorganising, so the flag is reset and the connection
    // used again.
    finished = false;
    s.restoreDriveLayout();
    EXPECT_EQ(prompter.asked.last().title, "Restore the previous layout on “Backup”?");
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(s.reorgStatus(), "Restored 2 files to the previous layout.");
    EXPECT_EQ(get(mount("Backup") + "/Docs/a.pdf"), "pdf");
    EXPECT_EQ(s.driveManifestState(), "clean");

    // The restore above used up the recorded moves, so a second one has nothing to undo. A record
    // that can't be read must give a different message, as checked next.
    s.restoreDriveLayout();
    EXPECT_EQ(toasts.takeLast(), "No reorganize to undo on this drive.");
    put(mount("Backup") + "/.korvane/manifest.json", "damaged");
    s.restoreDriveLayout();
    // Only the first 40 characters are compared, up to the blank after "can't", which leaves the
    // rest of the message free to change.
    EXPECT_EQ(toasts.takeLast().left(40), QString("The recovery record on this drive can't be read").left(40));
}

TEST_F(DriveStateTest, GlacierizeAsksArchivesAndReports)
{
    addDrive("Backup");
    // A loose file at the top and a file in a folder make two units: the loose one is reported
    // under the id Files and comes first.
    put(mount("Backup") + "/notes.txt", QByteArray(20000, 'n'));
    put(mount("Backup") + "/Docs/a.txt", QByteArray(30000, 'a'));
    DriveState& s = make();
    refresh();

    prompter.confirm = false;
    s.glacierizeDrive();
    EXPECT_EQ(prompter.asked.takeLast().title, "Glacierize “Backup”?");
    EXPECT_FALSE(s.glacierizing());
    // Declining must leave the drive untouched, without even an empty archive folder.
    EXPECT_FALSE(QFileInfo::exists(mount("Backup") + "/Vesperin Glacier"));

    prompter.confirm = true;
    bool finished = false;
    QObject::connect(&s, &DriveState::glacierizeFinished, [&] { finished = true; });
    s.glacierizeDrive();
    EXPECT_TRUE(s.glacierizing());
    // Glacierize holds the drive's claim at this point, so reorganising is turned away with the
    // name of the running job.
    s.reorganizeDriveByType();
    EXPECT_EQ(toasts.takeLast(), DriveJobs::busyText("Glacierize")) << "one job per drive";
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Only the start is compared, because the figure after the dot depends on how small the real
    // archives turn out.
    EXPECT_TRUE(s.glacierizeStatus().startsWith("Glacierized 2 items · ")) << s.glacierizeStatus().toStdString();
    EXPECT_TRUE(toasts.last().startsWith("Glacierized 2 items on Backup · ")) << toasts.last().toStdString();
    ASSERT_EQ(s.glacierUnits().size(), 2);
    EXPECT_EQ(s.glacierUnits()[0].toMap().value("id"), "Files");
    EXPECT_EQ(s.glacierUnits()[1].toMap().value("status"), "done");
    EXPECT_EQ(marked, QStringList({mount("Backup") + "/notes.txt", mount("Backup") + "/Docs/a.txt"}));
    // The record may be read again only after the finish signal, so this waits for the new state
    // instead of checking it at once.
    EXPECT_TRUE(waitUntil([&] { return s.driveManifestState() == "glacierized"; }, 2000));

    finished = false;
    // The first run moved both files to the trash folder and left only its own archives, which are
    // not archived again. The finish signal must come even when there is nothing to do.
    s.glacierizeDrive();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(toasts.last(), "Nothing to glacierize on this drive.");
}

} // namespace
