// The selection panel's actions on the ticked Find results, on real files in
// a temporary home with a real index: copying into a folder, packaging as one
// zip and archiving into Glacier archives beside the files.
#include "AppStateFixture.h"

#include "Model/FileActions/SelectionJobs.h"
#include "Model/Drive/CompressState.h"
#include "Model/Drive/KorvaneArchive.h"
#include "tests/support/MediaFixtures.h"
#include "Platform/Desktop/Trash.h"

#include <QDir>
#include <QFileInfo>

// Runs copying, zipping, archiving and tagging both through the state object and by calling the
// SelectionJobs functions directly. Through the state, copying, archiving and tagging ask in a
// prompt whose answer starts the job, while zipping starts from confirmPackage. The job runs in
// the background and ends in a toast, and success clears the ticks. Archiving keeps a strict
// order: the archive is written and its contents checked, the originals go to the Trash, and only
// those that went get a record and lose their index row.
class SelectionActionsTest : public AppStateTest {
protected:
    // The freedesktop Trash keeps the items themselves in its files folder; here it lies below the
    // temporary home's data folder.
    QString trashFiles() const { return home.dataHome() + "/Trash/files"; }
};

TEST(SelectionCopy, CopiesNeverReplaceAndAFailureLeavesNothing)
{
    TempHome home;
    const QString src = home.root() + "/src", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(src + "/report.pdf", "new"));
    ASSERT_TRUE(writeFile(src + "/notes", "n"));
    ASSERT_TRUE(writeFile(src + "/Photos/a.jpg", "a"));
    ASSERT_TRUE(writeFile(out + "/report.pdf", "old"));
    // With both report.pdf and report 1.pdf taken, the copy has to move on to report 2.pdf, the
    // number standing before the extension.
    ASSERT_TRUE(writeFile(out + "/report 1.pdf", "older"));
    ASSERT_TRUE(writeFile(out + "/notes", "kept"));

    const SelectionJobs::CopyOutcome done = SelectionJobs::copyInto(
        {src + "/report.pdf", src + "/notes", src + "/Photos", src + "/gone.txt"}, out);
    // A folder counts as one item, so report.pdf, notes and Photos make three; gone.txt was never
    // written and is the one failure, which does not stop the others.
    EXPECT_EQ(done.copied, 3);
    EXPECT_EQ(done.failed, 1);
    // The listing is compared as a whole, so a leftover of the failed gone.txt would show here.
    EXPECT_EQ(entriesOf(out),
              QStringList({"Photos", "notes", "notes 1", "report 1.pdf", "report 2.pdf", "report.pdf"}));
    struct Case {
        const char* file;
        const char* bytes;
    } cases[] = {{"report.pdf", "old"}, {"report 1.pdf", "older"}, {"report 2.pdf", "new"},
                 {"notes", "kept"}, {"notes 1", "n"}, {"Photos/a.jpg", "a"}};
    // Names alone would not reveal an overwritten file, so each one is read: the earlier files
    // must hold their old bytes and the numbered ones the new.
    for (const Case& c : cases) {
        QFile f(out + "/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_EQ(f.readAll(), QByteArray(c.bytes)) << c.file;
    }
}

TEST_F(SelectionActionsTest, CopyToFolderAsksCopiesWithAFreeNameAndUnticks)
{
    const QString docs = home.root() + "/docs", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(docs + "/report.pdf", "r"));
    ASSERT_TRUE(writeFile(docs + "/b.txt", "b"));
    ASSERT_TRUE(writeFile(out + "/report.pdf", "there before"));
    AppState& st = startWithTicked({docs + "/report.pdf", docs + "/b.txt"});

    // Cancelled: nothing copied, the ticks stay.
    st.fileActions()->copySelectionToFolder();
    ASSERT_TRUE(st.prompts()->pending());
    EXPECT_EQ(st.prompts()->kind(), QString("open"));
    EXPECT_EQ(st.prompts()->pick(), QString("folders"));
    EXPECT_EQ(st.prompts()->title(), QString("Copy 2 selected items to…"));
    EXPECT_EQ(st.prompts()->buttons().value(0), QString("Copy here"));
    st.prompts()->dismiss();
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 2);
    EXPECT_EQ(entriesOf(out), QStringList{"report.pdf"});

    st.fileActions()->copySelectionToFolder();
    // Button 0 is the Copy here checked above, and the URL list carries the picked folder. The
    // answer starts the job at once, so the status line is set before any event is processed.
    st.prompts()->answer(0, {}, -1, {QUrl::fromLocalFile(out)});
    EXPECT_EQ(st.fileActions()->selectionBusy(), QString("Copying 2…"));
    // The toast marks the end of the job, so the status line, the ticks and the folder are read
    // only after it.
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg() == QString("Copied 2 items"); }));
    EXPECT_TRUE(st.fileActions()->selectionBusy().isEmpty());
    EXPECT_TRUE(st.find()->selectedResultIDs().isEmpty());
    // The first copy beside a taken name is numbered 1.
    EXPECT_EQ(entriesOf(out), QStringList({"b.txt", "report 1.pdf", "report.pdf"}));
    EXPECT_TRUE(QFileInfo::exists(docs + "/report.pdf")) << "a copy leaves the original";
}

TEST_F(SelectionActionsTest, PackagingTheTickedFilesListsBothAndUnticksOnlyOnSuccess)
{
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(docs + "/b.txt", "beta"));
    AppState& st = startWithTicked({docs + "/a.txt", docs + "/b.txt"});

    // A zip that cannot be written keeps the ticks.
    st.fileActions()->zipResultSelection();
    EXPECT_EQ(st.fileActions()->packageItemCount(), 2);
    // The folder gone does not exist. The empty return only means that the job was accepted; the
    // failed write is reported later, by the toast.
    EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(home.root() + "/gone/x.zip")), QString());
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg() == QString("Couldn't create the .zip package."); }));
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 2);

    st.fileActions()->zipResultSelection();
    EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(home.root() + "/both")), QString());
    // Waits for the ticks rather than the toast, because they are cleared only on success.
    ASSERT_TRUE(waitUntil([&] { return st.find()->selectedResultIDs().isEmpty(); }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created."));
    // The chosen name was both, without an extension; the package is found under both.zip.
    const auto zip = MediaFixtures::unzip(home.root() + "/both.zip");
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(zip->entries.keys(), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(zip->entries.value("b.txt"), QByteArray("beta"));
}

TEST_F(SelectionActionsTest, GlacierArchivesTheTickedFilesThenTrashesRecordsAndUnindexesThem)
{
    const QString notes = home.root() + "/Notes";
    // Long runs of one byte shrink to far less than the 7000 bytes of both files, so there is a
    // saving for the toast to name.
    ASSERT_TRUE(writeFile(notes + "/a.txt", QByteArray(4000, 'a')));
    ASSERT_TRUE(writeFile(notes + "/b.txt", QByteArray(3000, 'b')));
    AppState& st = startWithTicked({notes + "/a.txt", notes + "/b.txt"});

    st.fileActions()->glacierizeSelection();
    ASSERT_TRUE(st.prompts()->pending());
    EXPECT_EQ(st.prompts()->title(), QString("Archive 2 files to Glacier?"));
    EXPECT_TRUE(st.prompts()->warning());
    EXPECT_EQ(st.prompts()->buttons(), QStringList({"Archive", "Cancel"}));
    st.prompts()->answer(0);
    EXPECT_EQ(st.fileActions()->selectionBusy(), QString("Archiving 2…"));
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    EXPECT_TRUE(st.fileActions()->selectionBusy().isEmpty());
    // Only the start is compared, since the freed amount depends on how small the compressor makes
    // the archive.
    EXPECT_TRUE(st.shell()->toastMsg()->startsWith("Archived 2 files to Glacier — freed ")) << st.shell()->toastMsg()->toStdString();
    EXPECT_TRUE(st.find()->selectedResultIDs().isEmpty());

    // For several files the archive is named after their folder: files in Notes give Notes
    // selection.tar.zst, inside a Glacier folder next to them.
    const QString archive = notes + "/Vesperin Glacier/Notes selection.tar.zst";
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(KorvaneArchive::listEntries(archive, Compressor::Toolbox::system()), QStringList({"a.txt", "b.txt"}));
    // Both originals have left the folder, and only the one holding the archive remains.
    EXPECT_EQ(entriesOf(notes), QStringList{"Vesperin Glacier"});
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + "/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + "/b.txt"));
    EXPECT_FALSE(st.store().fileRow(notes + "/a.txt").has_value());
    EXPECT_FALSE(st.store().fileRow(notes + "/b.txt").has_value());

    const QList<GlacierItem> records = st.store().glacierItems();
    ASSERT_EQ(records.size(), 2);
    QStringList paths;
    for (const GlacierItem& r : records) {
        paths << r.origPath;
        EXPECT_EQ(r.glacierPath, archive);
        EXPECT_EQ(r.codec, QString("korvane"));
        // Both records point at one archive and hold its full size, so adding up compSize over
        // records would count a shared archive twice.
        EXPECT_EQ(r.compSize, QFileInfo(archive).size()) << "each record carries the whole archive's size";
        EXPECT_EQ(r.ext, QString("txt"));
    }
    // The order in which records are stored is no part of the rule, so the paths are sorted before
    // comparing.
    paths.sort();
    EXPECT_EQ(paths, QStringList({notes + "/a.txt", notes + "/b.txt"}));
}

// The results are read again after the run: the archived files leave them,
// an unticked match stays.
TEST_F(SelectionActionsTest, GlacierTakesTheArchivedFilesOutOfTheResults)
{
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/plan-a.txt", QByteArray(4000, 'a')));
    ASSERT_TRUE(writeFile(notes + "/plan-b.txt", QByteArray(3000, 'b')));
    // Indexed but not ticked: this file matches the search as well and must survive the run that
    // takes plan-a.txt away.
    addFiles({fileEntry(notes + "/plan-b.txt", 3000)});
    AppState& st = startWithTicked({notes + "/plan-a.txt"});
    st.find()->setSearchText(QStringLiteral("plan"));
    st.find()->refreshResults();
    // Reads the results anew at each poll, since they are refreshed in the background, and sorts
    // them so that ranking does not matter.
    const auto shownNames = [&] {
        QStringList names;
        for (const ScannedFile& f : st.find()->displayResults())
            names << f.name;
        names.sort();
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList({"plan-a.txt", "plan-b.txt"}); }))
        << shownNames().join(", ").toStdString();
    // Ticks are row ids, so the id is looked up in the store; exactly plan-a.txt is ticked now
    // that the search shows both files.
    st.find()->setSelectedResultIDs({st.store().fileRow(notes + "/plan-a.txt")->id});

    st.fileActions()->glacierizeSelection();
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    EXPECT_TRUE(st.shell()->toastMsg()->startsWith("Archived 1 file to Glacier")) << st.shell()->toastMsg()->toStdString();
    // The toast does not promise that the results have been read again, so the list is polled on
    // its own.
    EXPECT_TRUE(waitUntil([&] { return shownNames() == QStringList({"plan-b.txt"}); }))
        << shownNames().join(", ").toStdString();
}

// The files of one archive come back one at a time: the archive stays while
// another record needs it, and removing the last record trashes it.
TEST_F(SelectionActionsTest, OneFileComesBackFromASharedArchiveWhichStaysForTheOther)
{
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", QByteArray(4000, 'a')));
    ASSERT_TRUE(writeFile(notes + "/b.txt", QByteArray(3000, 'b')));
    AppState& st = startWithTicked({notes + "/a.txt", notes + "/b.txt"});
    st.fileActions()->glacierizeSelection();
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    const QString archive = notes + "/Vesperin Glacier/Notes selection.tar.zst";
    ASSERT_TRUE(QFileInfo::exists(archive));

    CompressState& c = *st.compression();
    // The compression state keeps its own list of records, so it is refreshed and awaited before
    // ids are taken from it.
    c.refreshGlacier();
    ASSERT_TRUE(waitUntil([&] { return c.glacierItems()->rows().size() == 2; }));
    // Looks the name up in the current list at each call, as that list shrinks after a restore,
    // and returns a copy. An unknown name gives a default item, so callers ask only for names
    // known to be listed.
    const auto recordOf = [&](const QString& name) {
        for (const GlacierItem& r : c.glacierItems()->rows())
            if (r.name == name)
                return r;
        return GlacierItem{};
    };

    // Two flags, because the signal also reports failure: finished ends the wait, restored holds
    // the outcome.
    bool finished = false, restored = false;
    QObject::connect(&c, &CompressState::glacierRestoreFinished, [&](bool ok) { finished = true; restored = ok; });
    c.restoreFromGlacier(recordOf("a.txt").id);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(restored);
    QFile back(notes + "/a.txt");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray(4000, 'a'));
    // Archiving had removed this row from the index; the restore brings it back along with the
    // file.
    EXPECT_TRUE(st.store().fileRow(notes + "/a.txt").has_value());
    EXPECT_TRUE(QFileInfo::exists(archive)) << "b.txt still lives in it";
    ASSERT_TRUE(waitUntil([&] { return c.glacierItems()->rows().size() == 1; }));

    // Removing the last record asks, then the archive goes to the Trash.
    bool removed = false;
    QObject::connect(&c, &CompressState::glacierRemoveFinished, [&](bool ok) { removed = ok; });
    // After the restore b.txt is the only record left on the archive, so this removal has to take
    // the archive along.
    c.removeFromGlacier(recordOf("b.txt").id);
    ASSERT_TRUE(st.prompts()->pending());
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return removed; }));
    EXPECT_FALSE(QFileInfo::exists(archive));
    // Looking in the Trash tells a moved archive from a deleted one; merely being gone from its
    // folder would fit both.
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + "/Notes selection.tar.zst"));
    EXPECT_TRUE(st.store().glacierItems().isEmpty());
}

// Removing one record of a shared archive says so and keeps the archive.
TEST_F(SelectionActionsTest, RemovingOneRecordOfASharedArchiveKeepsTheArchive)
{
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(notes + "/b.txt", "beta"));
    AppState& st = startWithTicked({notes + "/a.txt", notes + "/b.txt"});
    st.fileActions()->glacierizeSelection();
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    const QString archive = notes + "/Vesperin Glacier/Notes selection.tar.zst";

    CompressState& c = *st.compression();
    c.refreshGlacier();
    ASSERT_TRUE(waitUntil([&] { return c.glacierItems()->rows().size() == 2; }));
    bool removed = false;
    QObject::connect(&c, &CompressState::glacierRemoveFinished, [&](bool ok) { removed = ok; });
    // Either record will do, since the other one still refers to the same archive.
    c.removeFromGlacier(c.glacierItems()->rows().first().id);
    ASSERT_TRUE(st.prompts()->pending());
    // The question has to tell the user that the archive is shared and therefore does not go away
    // with this record.
    EXPECT_TRUE(st.prompts()->message().contains("together with other files")) << st.prompts()->message().toStdString();
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return removed; }));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(st.store().glacierItems().size(), 1);
}

TEST_F(SelectionActionsTest, AFileThatCannotBeTrashedKeepsItsRowAndGetsNoRecord)
{
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(notes + "/b.txt", "beta"));
    AppState& st = startWithTicked({notes + "/a.txt", notes + "/b.txt"});
    // Replaces the step that moves originals away: b.txt is refused while a.txt really goes to the
    // Trash, which makes a job that succeeds by half.
    st.fileActions()->trashForGlacier = [&](const QString& path) {
        return path.endsWith("/b.txt") ? false : Trash::moveItem(path);
    };

    st.fileActions()->glacierizeSelection();
    st.prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    // Only the 5 bytes of a.txt left the folder, less than the archive itself takes up, and a dash
    // stands where the freed size would be.
    EXPECT_EQ(st.shell()->toastMsg(), QString("Archived 1 file to Glacier — freed — · 1 couldn't be moved to the Trash and stayed"));
    EXPECT_TRUE(QFileInfo::exists(notes + "/b.txt"));
    EXPECT_TRUE(st.store().fileRow(notes + "/b.txt").has_value());
    EXPECT_FALSE(st.store().fileRow(notes + "/a.txt").has_value());
    // Record and index row follow the Trash step file by file: a.txt went, so it has a record and
    // no row, while b.txt stayed and has a row and no record.
    const QList<GlacierItem> records = st.store().glacierItems();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().origPath, notes + "/a.txt");
}

TEST_F(SelectionActionsTest, NothingIsArchivedWithoutFilesOrWhenCancelled)
{
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/Photos/x.jpg", "x"));
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    AppState& st = startWithTicked({docs + "/Photos", docs + "/a.txt"});

    // With just a folder ticked nothing is left to archive, so a toast explains this and no
    // question is asked.
    st.find()->setSelectedResultIDs({st.store().fileRow(docs + "/Photos")->id});
    st.fileActions()->glacierizeSelection();
    EXPECT_FALSE(st.prompts()->pending());
    EXPECT_EQ(st.shell()->toastMsg(), QString("Select files (not folders) to archive."));

    st.find()->selectAllResults();
    st.fileActions()->glacierizeSelection();
    EXPECT_EQ(st.prompts()->title(), QString("Archive 1 file to Glacier?")) << "folders are left out";
    // Button 1 is Cancel: both ticks stay, no job starts and not even the Glacier folder is
    // created.
    st.prompts()->answer(1);
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 2);
    EXPECT_TRUE(st.fileActions()->selectionBusy().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(docs + "/Vesperin Glacier"));
    EXPECT_TRUE(st.store().glacierItems().isEmpty());
}

TEST(SelectionGlacier, AnArchiveThatFailsIsRemovedAndItsFilesAreLeftAlone)
{
    TempHome home;
    SQLiteStore store;
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", "alpha"));
    ScannedFile a = fileEntry(notes + "/a.txt", 5);
    // This path is never written, so the list also holds a file that could not be archived with
    // any tools.
    ScannedFile gone = fileEntry(home.root() + "/Other/gone.txt", 5);
    int trashed = 0;
    // The comma operator counts the call and then returns true, so trashed tells whether the step
    // was reached at all.
    const auto trash = [&](const QString&) { return ++trashed, true; };

    // No zstd to be found.
    Compressor::Toolbox none;
    // Tools are looked up in these folders, and this one is never created.
    none.folders = {home.root() + "/no-tools"};
    SelectionJobs::GlacierOutcome out = SelectionJobs::archiveToGlacier({a, gone}, store, trash, none);
    EXPECT_EQ(out.archived, 0);
    EXPECT_EQ(out.notArchived, 2);
    EXPECT_EQ(trashed, 0);
    EXPECT_TRUE(entriesOf(notes + "/Vesperin Glacier").isEmpty());
    EXPECT_TRUE(store.glacierItems().isEmpty());

    // A single file's archive takes its name; a taken name moves on.
    ASSERT_TRUE(writeFile(notes + "/Vesperin Glacier/a.txt.tar.zst", "older"));
    out = SelectionJobs::archiveToGlacier({a}, store, trash, Compressor::Toolbox::system());
    EXPECT_EQ(out.archived, 1);
    // The plain name a.txt.tar.zst is taken, so the next is a.txt-1.tar.zst: the number goes
    // before the whole .tar.zst ending, with a dash where copies use a space.
    EXPECT_EQ(out.archives, QStringList{notes + "/Vesperin Glacier/a.txt-1.tar.zst"});
    EXPECT_EQ(SelectionJobs::archiveName("/x/Notes", {"a.txt", "b.txt"}), QString("Notes selection.tar.zst"));
}

TEST(SelectionGlacier, AnArchiveNoneOfWhoseFilesWentToTheTrashIsNotKept)
{
    TempHome home;
    SQLiteStore store;
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", "alpha"));
    // The archive itself succeeds, but the trash function refuses the file. Since the original
    // stays, the archive would only be a second copy, so it is removed and the file counts as
    // notTrashed, not as notArchived.
    const SelectionJobs::GlacierOutcome out = SelectionJobs::archiveToGlacier(
        {fileEntry(notes + "/a.txt", 5)}, store, [](const QString&) { return false; }, Compressor::Toolbox::system());
    EXPECT_EQ(out.archived, 0);
    EXPECT_EQ(out.notTrashed, 1);
    EXPECT_TRUE(out.archives.isEmpty());
    EXPECT_TRUE(entriesOf(notes + "/Vesperin Glacier").isEmpty());
    EXPECT_TRUE(store.glacierItems().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(notes + "/a.txt"));
}

TEST_F(SelectionActionsTest, ATagIsTrimmedAddedToEveryTickedFileAndABlankOneDoesNothing)
{
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(docs + "/b.txt", "b"));
    AppState& st = startWithTicked({docs + "/a.txt", docs + "/b.txt"});

    st.fileActions()->promptSelectionTag();
    EXPECT_EQ(st.prompts()->title(), QString("Assign a tag"));
    EXPECT_EQ(st.prompts()->message(), QString("Tag 2 selected files. The tag becomes searchable."));
    // Space, tab and space trim to nothing, so no job starts and both ticks stay.
    st.prompts()->answer(0, " \t ");
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 2);

    st.fileActions()->promptSelectionTag();
    // Only the outer spaces and the tab are cut off; the capital letter and the dash are kept in
    // the stored tag.
    st.prompts()->answer(0, "  Q3-deck\t");
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Tagged 2 files “Q3-deck”"));
    EXPECT_TRUE(st.find()->selectedResultIDs().isEmpty());
    EXPECT_TRUE(st.fileActions()->selectionBusy().isEmpty()) << "tagging shows no status line";
    for (const QString& path : {docs + "/a.txt", docs + "/b.txt"})
        EXPECT_EQ(st.store().userTags(path), QStringList{"Q3-deck"}) << path.toStdString();
}

TEST(SelectionGlacier, AnArchiveThatLacksAFileIsNotTrustedEvenWhenTheToolsSucceed)
{
    TempHome home;
    SQLiteStore store;
    const QString notes = home.root() + "/Notes";
    ASSERT_TRUE(writeFile(notes + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(notes + "/b.txt", "beta"));
    // A tar that leaves the last name out and still exits 0.
    const QString fakeTools = home.root() + "/tools";
    // The script leaves a file named ran beside itself, then passes the real tar all arguments but
    // the last, so b.txt is missing from the archive. It names bash because plain sh has no such
    // slice of the arguments.
    ASSERT_TRUE(writeFile(fakeTools + "/tar", "#!/bin/bash\ntouch \"$(dirname \"$0\")/ran\"\nexec /usr/bin/tar \"${@:1:$#-1}\"\n"));
    // A newly written file has no execute permission, and without it the script could not be
    // started as a tool.
    ASSERT_TRUE(QFile::setPermissions(fakeTools + "/tar", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Compressor::Toolbox tools = Compressor::Toolbox::system();
    // Put in front so that this tar is found before the system's, while zstd still comes from the
    // system folders.
    tools.folders.prepend(fakeTools);
    int trashed = 0;

    const SelectionJobs::GlacierOutcome out = SelectionJobs::archiveToGlacier(
        {fileEntry(notes + "/a.txt", 5), fileEntry(notes + "/b.txt", 4)}, store,
        [&](const QString&) { return ++trashed, true; }, tools);
    // Every exit code says success, so only a look into the archive can reveal the gap. One
    // missing name rejects the archive as a whole, and a.txt, which was packed, counts as not
    // archived too.
    EXPECT_EQ(out.archived, 0);
    EXPECT_EQ(out.notArchived, 2);
    // Shows that the script really ran; without this check a failure from some other cause would
    // pass the test as well.
    EXPECT_TRUE(QFileInfo::exists(fakeTools + "/ran"));
    EXPECT_EQ(trashed, 0) << "nothing goes to the Trash";
    EXPECT_TRUE(entriesOf(notes + "/Vesperin Glacier").isEmpty()) << "the incomplete archive is removed";
    EXPECT_TRUE(store.glacierItems().isEmpty());
}

TEST_F(SelectionActionsTest, OverlappingJobsKeepTheStatusLineUntilTheLastEnds)
{
    const QString docs = home.root() + "/docs", one = home.root() + "/one", two = home.root() + "/two";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(docs + "/b.txt", "b"));
    ASSERT_TRUE(QDir().mkpath(one));
    ASSERT_TRUE(QDir().mkpath(two));
    AppState& st = startWithTicked({docs + "/a.txt", docs + "/b.txt"});

    // Both start before either reports back (reports arrive through the event loop).
    st.fileActions()->copySelectionToFolder();
    st.prompts()->answer(0, {}, -1, {QUrl::fromLocalFile(one)});
    // One tick instead of two gives the second job a status line of its own, so the two can be
    // told apart.
    st.find()->setSelectedResultIDs({st.store().fileRow(docs + "/a.txt")->id});
    st.fileActions()->copySelectionToFolder();
    st.prompts()->answer(0, {}, -1, {QUrl::fromLocalFile(two)});
    // While both jobs run, the line of the one started last is shown.
    EXPECT_EQ(st.fileActions()->selectionBusy(), QString("Copying 1…"));
    // Connected after both starts, so the list holds only the changes made as the jobs end.
    QStringList lines;
    QObject::connect(st.fileActions(), &FileActions::selectionBusyChanged, [&] { lines << st.fileActions()->selectionBusy(); });
    ASSERT_TRUE(waitUntil([&] { return st.fileActions()->selectionBusy().isEmpty(); }));
    EXPECT_EQ(lines.count(QString()), 1) << "the first job to end leaves the other's line";
    EXPECT_EQ(lines.last(), QString());
    // Each job works on the ticks as they were when it started: the first copies both files
    // although the selection was changed before it reported back, the second only a.txt.
    EXPECT_EQ(entriesOf(one), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(entriesOf(two), QStringList{"a.txt"});
}
