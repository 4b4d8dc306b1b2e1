// The compress sheet's rules: what it counts, which destination it ticks,
// what closing and confirming store, and the explicit file list a caller such
// as the detail drawer hands it.
#include "tests/Drive/CompressFixture.h"

#include "Model/Models/FileRowModel.h"

namespace {

using Source = CompressState::CompressSource;

// Each selection mixes files with one folder: Find has 2 files and a folder, clean-up 3 files and
// a folder. The expected counts of 2 and 3 hold only if folders are left out and each source reads
// its own list.
TEST_F(CompressTest, TheSheetCountsTheFilesOfTheSelectionItWasOpenedFor)
{
    findSelected = {fileEntry(folder() + "/a.csv"), fileEntry(folder() + "/sub", 0, true), fileEntry(folder() + "/b.csv")};
    cleanupSelected = {fileEntry(folder() + "/big.img"), fileEntry(folder() + "/old", 0, true),
                       fileEntry(folder() + "/c.log"), fileEntry(folder() + "/d.mov")};
    const struct {
        Source source;
        qint64 count;
        const char* title;
    } cases[] = {{Source::find, 2, "Compress 2 files"}, {Source::cleanup, 3, "Compress 3 files"}};
    // One state serves both cases, so the second opening has to replace the source and count left
    // by the first.
    CompressState& c = make();
    for (const auto& k : cases) {
        openFor(k.source);
        EXPECT_TRUE(c.compressSheetOpen());
        EXPECT_EQ(c.compressSheetSource(), k.source);
        EXPECT_EQ(c.compressSheetCount(), k.count);
        EXPECT_EQ(CompressState::sheetTitle(c.compressSheetCount()), QString::fromUtf8(k.title));
        // Without this the next pass would find the sheet already open, and its open check would
        // prove nothing.
        c.setCompressSheetOpen(false);
    }
    // The clean-up bar names its source by text and hands its rows over.
    QVariantList rows;
    for (const ScannedFile& f : cleanupSelected)
        rows << FileRowModel::toMap(f);
    // The rows still include the folder, so a count of 3 out of 4 rows shows that folders are
    // dropped on this route too.
    c.openCompressSheet(QStringLiteral("cleanup"), rows);
    EXPECT_EQ(c.compressSheetSource(), Source::cleanup);
    EXPECT_EQ(c.compressSheetCount(), 3);
}

// Confirmed from the clean-up list: its ticked files are compressed (not
// Find's), its selection empties when the run ends, and the rows of the files
// compressed away are let go once the finished card has closed.
TEST_F(CompressTest, TheCleanupSelectionIsWhatIsCompressed)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.csv");
    const ScannedFile f = textFile("find.csv");
    cleanupSelected = {a, b};
    // Find holds a file of its own so that a mix-up shows: its file would be compressed, or the
    // total would not be 2.
    findSelected = {f};
    CompressState& c = make();
    openFor(Source::cleanup);
    // False means in place, so the .zst files are expected beside the originals.
    c.confirmCompress(false);
    EXPECT_TRUE(c.compressing());
    EXPECT_EQ(c.compressTotal(), 2);
    finish();
    EXPECT_TRUE(cleanupSelected.isEmpty());
    EXPECT_EQ(findSelected.size(), 1) << "the Find selection is not the sheet's";
    EXPECT_TRUE(QFileInfo::exists(folder() + "/a.csv.zst"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/b.csv.zst"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/find.csv"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/find.csv.zst"));
    // The row of a compressed file leaves the store when the run ends, while the list is told of
    // it only after the hold below.
    EXPECT_FALSE(store->fileRow(a.path).has_value());
    EXPECT_TRUE(store->fileRow(f.path).has_value());
    EXPECT_TRUE(compressedAway.isEmpty()) << "the rows stay while the finished card shows";
    // The hold passes because the test moves the timers on by hand, not by waiting.
    timers->advance(CompressState::finishedHoldMs);
    EXPECT_FALSE(c.compressing());
    // The ids are compared as a set, so the order in which the files were compressed does not
    // matter.
    EXPECT_EQ(compressedAway, (QSet<qint64>{a.id, b.id}));
}

TEST_F(CompressTest, TheTickedDestinationStartsFromTheLastConfirmedOne)
{
    // With nothing stored the choice is in place. make() is called again after each change of the
    // settings, so every check is about the value a state starts with.
    EXPECT_FALSE(make().compressToGlacier());
    settings.setBool("korvane.compressToGlacier", true);
    EXPECT_TRUE(make().compressToGlacier());
    // Anything but a flag counts as absent.
    settings.setText("korvane.compressToGlacier", "yes");
    EXPECT_FALSE(make().compressToGlacier());
}

TEST_F(CompressTest, ClosingWithoutConfirmingStoresNothingAndKeepsTheSelection)
{
    findSelected = {textFile("a.csv")};
    CompressState& c = make();
    openFor(Source::find);
    c.setCompressSheetOpen(false);
    EXPECT_FALSE(c.compressToGlacier());
    // False is also the starting value, so the check is that the key is absent: a stored false
    // would pass the line above.
    EXPECT_FALSE(settings.contains("korvane.compressToGlacier"));
    EXPECT_EQ(findSelected.size(), 1);
    EXPECT_FALSE(c.compressing());
    EXPECT_TRUE(toasts.isEmpty());
}

// The cases run with true first, so the second pass must overwrite a stored true with false.
// Storing the choice only when it is Glacier would fail there.
TEST_F(CompressTest, ConfirmingStoresTheChoiceClosesStartsAndSaysWhere)
{
    const struct {
        bool toGlacier;
        const char* toast;
    } cases[] = {{true, "Compressing → Glacier Archive"}, {false, "Compressing in place"}};
    for (const auto& k : cases) {
        // Confirming empties the selection, so each pass ticks a file again.
        findSelected = {textFile("a.csv")};
        toasts.clear();
        CompressState& c = make();
        openFor(Source::find);
        c.confirmCompress(k.toGlacier);
        EXPECT_FALSE(c.compressSheetOpen());
        EXPECT_EQ(c.compressToGlacier(), k.toGlacier);
        EXPECT_EQ(settings.flag("korvane.compressToGlacier"), k.toGlacier);
        EXPECT_TRUE(c.compressing());
        // Find's selection is already empty here, before the run has finished.
        EXPECT_TRUE(findSelected.isEmpty());
        EXPECT_EQ(toasts, QStringList({QString::fromUtf8(k.toast)}));
        finish();
        // Moving past the hold closes the finished card before the next pass opens a sheet.
        timers->advance(CompressState::finishedHoldMs);
    }
    // One result from each pass: the first went to the Glacier folder, the second stayed beside
    // its original.
    EXPECT_TRUE(QFileInfo::exists(glacierRoot() + "/a.csv.zst"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/a.csv.zst"));
}

// The clean-up selection is left empty. Confirming with true matters, because it differs from the
// starting value: a choice kept by mistake would show in the state and in the settings.
TEST_F(CompressTest, NothingToCompressStartsNoRunAndStoresNothing)
{
    CompressState& c = make();
    openFor(Source::cleanup);
    c.confirmCompress(true);
    EXPECT_FALSE(c.compressSheetOpen());
    EXPECT_FALSE(c.compressing());
    EXPECT_FALSE(c.compressToGlacier());
    EXPECT_FALSE(settings.contains("korvane.compressToGlacier"));
    EXPECT_EQ(toasts, QStringList({"Nothing to compress"}));
}

// The drawer's Compress hands its one file over: the run compresses that
// file, whatever Find has selected or shows.
TEST_F(CompressTest, AnExplicitListIsWhatTheRunCompresses)
{
    const ScannedFile drawerFile = textFile("drawer.csv");
    const ScannedFile selected = textFile("selected.csv");
    findSelected = {selected};
    CompressState& c = make();

    // The second row is a folder, so two rows handed over make a count of 1.
    c.openCompressSheetFor(QVariantList{FileRowModel::toMap(drawerFile), FileRowModel::toMap(fileEntry(folder(), 0, true))});
    EXPECT_EQ(c.compressSheetCount(), 1);
    EXPECT_EQ(CompressState::sheetTitle(c.compressSheetCount()), "Compress 1 file");
    c.confirmCompress(false);
    finish();

    EXPECT_TRUE(QFileInfo::exists(drawerFile.path + ".zst"));
    // Compressing in place replaces the original, so the plain file is gone once the .zst exists.
    EXPECT_FALSE(QFileInfo::exists(drawerFile.path));
    EXPECT_TRUE(QFileInfo::exists(selected.path));
    // Find's selection did not supply this list, so the run neither shrinks it nor asks for it to
    // be cleared.
    EXPECT_EQ(findSelected.size(), 1);
    EXPECT_EQ(selectionClears, 0);

    // A path does as well.
    timers->advance(CompressState::finishedHoldMs);
    c.openCompressSheetFor(QVariantList{selected.path});
    // The lines below index the list, so the test must stop here if it is empty.
    ASSERT_EQ(c.sheetFiles().size(), 1);
    EXPECT_EQ(c.sheetFiles()[0].name, "selected.csv");
    // Just a path was handed over, so the name and size had to be looked up.
    EXPECT_EQ(c.sheetFiles()[0].size, selected.size);
}

TEST_F(CompressTest, ConfirmingWhileARunIsGoingStartsNoSecondRun)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.csv");
    CompressState& c = make();
    // The first run is started directly, without the sheet. It shows no toast and stores no
    // choice, so what is checked below comes from the refused confirmation.
    c.runCompress({a}, Compressor::Codec::zstd);
    c.openCompressSheetFor(QVariantList{b.path});
    c.confirmCompress(false);
    EXPECT_EQ(toasts, QStringList({"A compression is already running"}));
    // A refused confirmation still closes the sheet.
    EXPECT_FALSE(c.compressSheetOpen());
    finish();
    // After the first run has ended b is still uncompressed: the refused request was dropped, not
    // queued.
    EXPECT_TRUE(QFileInfo::exists(b.path));
    EXPECT_FALSE(settings.contains("korvane.compressToGlacier"));
}

} // namespace
