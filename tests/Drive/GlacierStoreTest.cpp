// The Glacier register of compressed files (listing, restore, removal, big
// tabular counts) and folder archives with the offer to trash the folder, on
// a real index store, real zstd and the real Trash of a temporary home.
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/FolderArchive.h"

#include "tests/Drive/CompressFixture.h"
#include "tests/Drive/DriveTree.h"
#include "tests/Search/SearchTestSupport.h"

namespace {

// Takes CompressState through whole jobs and compares three views after each one: the files on
// disk, the rows in the index store and the values the state publishes. Jobs end asynchronously,
// so the helpers connect to a finishing signal, start the job and then wait on a flag the lambda
// sets. The register tests first fill the Glacier by compressing files, then look entries up by
// name to get the id that a restore or removal needs. The folder tests go through the archive
// sheet, and the prompter's answers have to be set before the job that asks for them.
class GlacierStoreTest : public CompressTest {
protected:
    // Compresses the files into the Glacier store and reads the register.
    void sendToGlacier(const QList<ScannedFile>& files)
    {
        // With this setting on, the compressed copies land under glacierRoot() and get a row in
        // the register, which everything below works on.
        settings.setBool("korvane.compressToGlacier", true);
        CompressState& c = make();
        c.runCompress(files, Compressor::Codec::zstd);
        finish();
        // The model is read again here so that callers can use idOf() and the counts as soon as
        // this returns.
        refresh();
    }

    void refresh()
    {
        bool done = false;
        // Connected before the reading starts, so its signal can't be missed however fast it ends.
        auto conn = QObject::connect(state.get(), &CompressState::glacierRefreshed, [&] { done = true; });
        state->refreshGlacier();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The lambda refers to this function's locals, so the connection must go before they do;
        // the next reading would otherwise write to a dead stack slot.
        QObject::disconnect(conn);
    }

    // Returns the result carried by the finished signal. A signal that never arrives also gives
    // false, but the EXPECT below then fails the test, so a timeout can't pass for a refused
    // restore.
    bool restore(qint64 id)
    {
        bool done = false, ok = false;
        auto conn = QObject::connect(state.get(), &CompressState::glacierRestoreFinished, [&](bool r) {
            done = true;
            ok = r;
        });
        state->restoreFromGlacier(id);
        // EXPECT and not ASSERT: an ASSERT returns without a value, which doesn't compile in a
        // function returning bool.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        QObject::disconnect(conn);
        return ok;
    }

    // Searches the rows the model holds, not the store, so a change made through openStore() is
    // seen only after a refresh. Gives -1 when no row has the name, and the first match when
    // several do.
    qint64 idOf(const QString& name) const
    {
        for (const GlacierItem& item : state->glacierItems()->rows())
            if (item.name == name)
                return item.id;
        return -1;
    }
};

TEST_F(GlacierStoreTest, RestoreWritesTheOriginalBackAndIndexesIt)
{
    const ScannedFile report = textFile("report.csv");
    const ScannedFile notes = textFile("notes.txt", 3000);
    // The bytes have to be read now: compression takes the originals away from these paths.
    const QByteArray reportBytes = read(report.path);
    const QByteArray notesBytes = read(notes.path);
    sendToGlacier({report, notes});
    CompressState& c = *state;
    ASSERT_EQ(c.glacierCount(), 2);
    ASSERT_EQ(c.glacierItems()->count(), 2);
    // The total counts the sizes before compression, not those of the .zst copies.
    EXPECT_EQ(c.glacierOrigBytes(), report.size + notes.size);
    EXPECT_FALSE(openStore().fileRow(report.path).has_value()) << "compressed files leave the index";

    ASSERT_TRUE(restore(idOf("report.csv")));
    EXPECT_EQ(read(report.path), reportBytes);
    EXPECT_EQ(c.glacierStatus(), "Restored report.csv.");
    EXPECT_FALSE(c.glacierBusy());
    const auto row = openStore().fileRow(report.path);
    ASSERT_TRUE(row.has_value()) << "the restored file is indexed again";
    EXPECT_EQ(row->size, reportBytes.size());
    EXPECT_EQ(row->ext, "csv");
    EXPECT_EQ(row->group, std::optional<QString>("Spreadsheets"));
    EXPECT_EQ(openStore().glacierItems().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(glacierRoot() + "/report.csv.zst"));
    // The store has already dropped the row when the restore reports its end, but the model's
    // count follows through a reading of its own, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return c.glacierCount() == 1; }));

    // The status line goes after five seconds.
    timers->advance(CompressState::glacierStatusHoldMs);
    EXPECT_EQ(c.glacierStatus(), "");

    // A newer notes.txt and a taken "(restored)" name are both kept.
    ASSERT_TRUE(writeFile(notes.path, "newer notes"));
    ASSERT_TRUE(writeFile(folder() + "/notes (restored).txt", "an older restore"));
    // Both the original name and the first alternative are taken, so a number is added, starting
    // at 2 and placed before the extension.
    EXPECT_EQ(CompressState::restoreTarget(notes.path), folder() + "/notes (restored) 2.txt");
    ASSERT_TRUE(restore(idOf("notes.txt")));
    EXPECT_EQ(read(notes.path), "newer notes");
    EXPECT_EQ(read(folder() + "/notes (restored).txt"), "an older restore");
    EXPECT_EQ(read(folder() + "/notes (restored) 2.txt"), notesBytes);
    EXPECT_EQ(c.glacierStatus(), "Restored notes (restored) 2.txt.");
    EXPECT_TRUE(openStore().glacierItems().isEmpty());
}

TEST_F(GlacierStoreTest, ARestoreThatCannotWorkKeepsTheCopyAndItsRecord)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.csv");
    sendToGlacier({a, b});
    CompressState& c = *state;

    // The copy is gone: nothing changes but the status.
    const QString copyA = glacierRoot() + "/a.csv.zst";
    // The file is moved aside without telling the store, so the register still lists a.csv while
    // its copy can't be found.
    ASSERT_TRUE(QFile::rename(copyA, copyA + ".moved"));
    EXPECT_FALSE(restore(idOf("a.csv")));
    EXPECT_EQ(c.glacierStatus(), "Couldn't restore a.csv. The archive is still in the Glacier.");
    EXPECT_EQ(openStore().glacierItems().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(a.path));

    // An unknown codec says so and keeps its status.
    const qint64 idB = idOf("b.csv");
    // The row is swapped for one that differs in its codec name while the copy on disk stays
    // intact, so it is the codec that stops the restore.
    openStore().removeGlacier(idB);
    openStore().addGlacier(b.path, glacierRoot() + "/b.csv.zst", "Brotli", "b.csv", "csv", b.size, 10);
    c.refreshGlacier();
    // Waiting for the name alone would succeed at once, because the model still shows the old row.
    // The new row is recognised by its higher id.
    ASSERT_TRUE(waitUntil([&] { return idOf("b.csv") > idB; }));
    EXPECT_FALSE(restore(idOf("b.csv")));
    EXPECT_EQ(c.glacierStatus(), "Unknown codec — can't restore b.csv.");
    timers->advance(CompressState::glacierStatusHoldMs);
    // The same advance cleared the "Restored report.csv." line in the test above; this message has
    // to outlast it.
    EXPECT_EQ(c.glacierStatus(), "Unknown codec — can't restore b.csv.");
    EXPECT_TRUE(QFileInfo::exists(glacierRoot() + "/b.csv.zst"));
}

// Readings of the register run on other threads and can end in any order:
// the result of one that began before the newest shows nothing, or a reading
// that ends last would bring back what the register held before.
TEST_F(GlacierStoreTest, AReadingOfTheRegisterOlderThanTheNewestShowsNothing)
{
    sendToGlacier({textFile("a.csv")});
    // This executor keeps its jobs until the test runs them, so the test decides their order. It
    // is set after sendToGlacier(), whose jobs must run by themselves, and before make(), whose
    // state is to use it.
    auto manual = std::make_shared<ManualExecutor>();
    executor = manual;
    CompressState& c = make();
    c.refreshGlacier();
    manual->drain();
    ASSERT_EQ(c.glacierItems()->count(), 1);
    // Two more readings start below, but the count may grow by one only: the outdated result must
    // not even be announced.
    const int refreshes = glacierRefreshes;

    // A reading sees b.csv and ends; b.csv leaves the register and a newer
    // reading begins before the first one's result is shown.
    openStore().addGlacier(folder() + "/b.csv", glacierRoot() + "/b.csv.zst", "zstd", "b.csv", "csv", 10, 5);
    c.refreshGlacier();
    // The reading just queued is the last entry, whether or not drain() emptied the list before
    // it.
    const size_t older = manual->jobs.size() - 1;
    // Reads the store while b.csv is in it. The result goes through the event loop, which hasn't
    // run yet, so the model doesn't show it.
    manual->jobs.at(older)();
    // The id comes from the store's own list, since the model hasn't seen b.csv and idOf() would
    // give -1.
    for (const GlacierItem& item : openStore().glacierItems())
        if (item.name == "b.csv")
            openStore().removeGlacier(item.id);
    // Starts the newer reading but leaves it queued, so the one result processEvents() can deliver
    // is the older one.
    c.refreshGlacier();
    QCoreApplication::processEvents();
    EXPECT_EQ(idOf("b.csv"), -1) << "the older reading's result was shown";
    EXPECT_EQ(c.glacierItems()->count(), 1);
    manual->drain();
    EXPECT_EQ(idOf("b.csv"), -1);
    EXPECT_EQ(c.glacierItems()->count(), 1);
    EXPECT_EQ(c.glacierCount(), 1);
    EXPECT_EQ(glacierRefreshes, refreshes + 1);
}

TEST_F(GlacierStoreTest, RemovalAsksFirstAndSendsTheCopyToTheTrash)
{
    const ScannedFile a = textFile("a.csv");
    sendToGlacier({a});
    CompressState& c = *state;
    const qint64 id = idOf("a.csv");

    // The prompter answers within the call, so the question and the untouched copy can be checked
    // without waiting.
    prompter.confirm = false;
    c.removeFromGlacier(id);
    EXPECT_EQ(prompter.asked.last().title, "Remove “a.csv” from the Glacier?");
    EXPECT_TRUE(prompter.asked.last().warning);
    EXPECT_TRUE(QFileInfo::exists(glacierRoot() + "/a.csv.zst"));

    prompter.confirm = true;
    bool ok = false, done = false;
    QObject::connect(&c, &CompressState::glacierRemoveFinished, [&](bool r) {
        ok = r;
        done = true;
    });
    c.removeFromGlacier(id);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(glacierRoot() + "/a.csv.zst"));
    EXPECT_TRUE(QFileInfo::exists(trashed("a.csv.zst"))) << "recoverable from the Trash";
    EXPECT_TRUE(openStore().glacierItems().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return c.glacierCount() == 0; }));
}

TEST_F(GlacierStoreTest, BigTabularCountsCsvAndTsvAtOrAboveTheThreshold)
{
    indexed(folder() + "/big.csv", QByteArray(3000, 'x'));
    indexed(folder() + "/edge.TSV", QByteArray(2000, 'x'));
    indexed(folder() + "/small.csv", QByteArray(1999, 'x'));
    indexed(folder() + "/big.txt", QByteArray(5000, 'x'));
    CompressState& c = make();
    // A GB is 1,000,000,000 bytes here. With 2^30 bytes the threshold would be about 2,147 and
    // edge.TSV would drop out.
    c.setCompressThresholdGB(0.000002); // 2,000 bytes
    bool done = false;
    QObject::connect(&c, &CompressState::bigTabularRefreshed, [&] { done = true; });
    c.refreshBigTabular();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // big.csv and edge.TSV count, the latter at exactly the threshold and with an upper-case
    // extension. small.csv is one byte short, and big.txt is left out by its type. The bytes are
    // 3,000 + 2,000.
    EXPECT_EQ(c.bigTabularCount(), 2);
    EXPECT_EQ(c.bigTabularBytes(), 5000);
}

// -- Folder archives

class FolderArchiveTest : public CompressTest {
protected:
    QString archiveOf(const QString& source, bool toGlacier)
    {
        QString made = "<none>";
        auto conn = QObject::connect(state.get(), &CompressState::archiveFinished, [&](const QString& a) { made = a; });
        state->openArchiveSheet(source);
        EXPECT_TRUE(state->archiveSheetOpen());
        state->runArchive(toGlacier);
        // The sheet closes as soon as the job is started, not when it ends.
        EXPECT_FALSE(state->archiveSheetOpen());
        waitUntil([&] { return made != "<none>"; }, 60000);
        QObject::disconnect(conn);
        return made;
    }
};

TEST_F(FolderArchiveTest, ARoundTripGivesTheFolderBackByteExact)
{
    const QString source = home.root() + "/Projects/Site";
    DriveTree::mixed(source);
    const QStringList before = DriveTree::listing(source);
    indexed(source + "/notes.txt", DriveTree::get(source + "/notes.txt"));
    CompressState& c = make();

    prompter.confirm = false; // keep the original
    const QString archive = archiveOf(source, true);
    EXPECT_EQ(archive, glacierRoot() + "/Site.tar.zst");
    EXPECT_FALSE(c.archiving());
    // The start time is cleared once the job is over, while the name below stays readable.
    EXPECT_FALSE(c.archiveStartedAt().isValid());
    EXPECT_EQ(c.archiveName(), "Site");
    EXPECT_EQ(revealed.last(), archive);
    // The original size in the toast is that of notes.txt, the one file this test puts in the
    // index; the other figure is the size of the finished archive.
    EXPECT_EQ(toasts.last(), FolderArchive::archivedText("Site", DriveTree::get(source + "/notes.txt").size(),
                                                         QFileInfo(archive).size()));
    EXPECT_EQ(prompter.asked.last().title, "Move “Site” to the Trash?");
    EXPECT_EQ(prompter.asked.last().buttons, QStringList({"Move to Trash", "Keep Original"}));
    EXPECT_EQ(DriveTree::listing(source), before) << "kept";
    EXPECT_GE(archiveRefreshes, 1);

    const QString out = home.root() + "/out";
    const KorvaneArchive::Extraction x = KorvaneArchive::unarchiveDirectory(archive, out, tools);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    // The archive holds the folder itself and not just its contents, so unpacking creates
    // out/Site.
    EXPECT_EQ(DriveTree::listing(out + "/Site"), before);

    // A second archive of the same folder gets a numbered name.
    EXPECT_EQ(archiveOf(source, true), glacierRoot() + "/Site-1.tar.zst");
    EXPECT_TRUE(QFileInfo::exists(archive));
}

TEST_F(FolderArchiveTest, AChosenFolderAndTheTrashOfferForgetTheFolder)
{
    const QString source = home.root() + "/Projects/Old";
    DriveTree::put(source + "/a.txt", QByteArray(20000, 'a'));
    indexed(source + "/a.txt", QByteArray(20000, 'a'));
    CompressState& c = make();

    // Cancelling the folder choice starts nothing.
    prompter.folder.clear();
    // An empty prompter.folder stands for a cancelled choice.
    c.openArchiveSheet(source);
    c.runArchive(false);
    EXPECT_EQ(prompter.asked.last().buttons.first(), "Save Archive Here");
    EXPECT_FALSE(c.archiving());
    EXPECT_TRUE(toasts.isEmpty());

    prompter.folder = home.root() + "/chosen";
    QDir().mkpath(prompter.folder);
    bool trashedDone = false, trashedOk = false;
    // Trashing is a further step with its own signal, and archiveOf() waits only for the archive.
    // The connection is made first because that step follows without another call from here.
    QObject::connect(&c, &CompressState::archivedFolderTrashed, [&](const QString&, bool ok) {
        trashedDone = true;
        trashedOk = ok;
    });
    // prompter.confirm isn't set in this test, which counts on the fixture accepting the offer by
    // default.
    EXPECT_EQ(archiveOf(source, false), prompter.folder + "/Old.tar.zst");
    ASSERT_TRUE(waitUntil([&] { return trashedDone; }));
    EXPECT_TRUE(trashedOk);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(QFileInfo::exists(trashed("Old") + "/a.txt"));
    EXPECT_FALSE(openStore().fileRow(source + "/a.txt").has_value());
    // The folder is reported once as a whole, not file by file.
    EXPECT_EQ(forgotten, QStringList({source}));
    EXPECT_TRUE(toasts.last().startsWith("Moved “Old” to Trash — ")) << toasts.last().toStdString();
}

TEST_F(FolderArchiveTest, AFolderOnADriveWaitsForTheDrivesOtherJob)
{
    // Makes this folder count as a drive, so the archive goes to the drive's own "Vesperin
    // Glacier" folder and the job needs a claim on the drive.
    drives = {home.root() + "/media/Backup"};
    const QString source = drives[0] + "/Photos";
    DriveTree::put(source + "/a.txt", QByteArray(5000, 'a'));
    CompressState& c = make();
    {
        // The claim lasts as long as this variable. The end of the block releases it, and without
        // that the second attempt would be refused too.
        auto held = DriveJobs::claim(drives[0], "Reorganize");
        c.openArchiveSheet(source);
        c.runArchive(true);
        EXPECT_EQ(toasts.last(), DriveJobs::busyText("Reorganize"));
        EXPECT_FALSE(c.archiving());
    }
    prompter.confirm = false;
    EXPECT_EQ(archiveOf(source, true), drives[0] + "/Vesperin Glacier/Photos.tar.zst");
    // The job's own claim may be released a little after archiveFinished, so this waits up to two
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return DriveJobs::runningOn(drives[0]).isEmpty(); }, 2000));
}

TEST_F(FolderArchiveTest, AnArchiveThatFailsItsChecksIsDeletedAndTheFolderKept)
{
    const QString source = home.root() + "/Projects/Gone";
    DriveTree::put(source + "/a.txt", "a");
    // A zstd that writes something but fails every test.
    const QString fake = home.root() + "/fakebin";
    // The loop remembers the previous argument, so out becomes the one that follows -o. A call
    // without -o exits with 1, which makes the checks fail. A call with -o reads its input to the
    // end, so the writer isn't cut off by a closed pipe, and then leaves a file of junk.
    DriveTree::put(fake + "/zstd", "#!/bin/sh\n"
                                   "prev=''; out=''\n"
                                   "for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                                   "[ -n \"$out\" ] || exit 1\n"
                                   "cat > /dev/null; echo junk > \"$out\"\n");
    QFile::setPermissions(fake + "/zstd", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The fake's folder comes first so that its zstd is found before the system's; the other two
    // still supply the remaining tools, including the shell commands the script uses.
    tools = Compressor::Toolbox{{fake, "/usr/bin", "/bin"}};
    CompressState& c = make();
    EXPECT_EQ(archiveOf(source, true), "");
    EXPECT_EQ(toasts.last(), FolderArchive::failedCheckText("Gone"));
    // The literal text pins the wording, which the check against failedCheckText() alone would let
    // change unnoticed.
    EXPECT_EQ(toasts.last(), "Archive of “Gone” failed its integrity check — original kept.");
    EXPECT_TRUE(QDir(glacierRoot()).entryList({"*.tar.zst"}).isEmpty()) << "the failed archive is deleted";
    EXPECT_EQ(DriveTree::get(source + "/a.txt"), "a");
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no offer to trash";

    c.openArchiveSheet(home.root() + "/missing");
    c.runArchive(true);
    // Waits for the toast itself. The list already holds the toast from the failed check, so
    // last() is valid from the start.
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == "Couldn't archive “missing”."; }));
}

} // namespace
