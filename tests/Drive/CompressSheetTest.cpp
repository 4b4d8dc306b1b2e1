// The compress sheet's rules: what it counts, which destination it ticks,
// what closing and confirming store, and the explicit file list a caller such
// as the detail drawer hands it.
#include "tests/Drive/CompressFixture.h"

#include "Model/Models/FileRowModel.h"

namespace {

using Source = CompressState::CompressSource;

TEST_F(CompressTest, TheSheetCountsTheFilesOfTheSelectionItWasOpenedFor)
{
    findSelected = {fileEntry(folder() + "/a.csv"), fileEntry(folder() + "/sub", 0, true), fileEntry(folder() + "/b.csv")};
    cleanupSelected = {textFile("big.csv")};
    CompressState& c = make();
    c.openCompressSheet(Source::find);
    EXPECT_TRUE(c.compressSheetOpen());
    EXPECT_EQ(c.compressSheetCount(), 2);
    EXPECT_EQ(c.compressSheetSource(), Source::find);
    EXPECT_EQ(CompressState::sheetTitle(c.compressSheetCount()), "Compress 2 files");

    c.setCompressSheetOpen(false);
    c.openCompressSheet(QStringLiteral("cleanup"));
    EXPECT_EQ(c.compressSheetSource(), Source::cleanup);
    EXPECT_EQ(c.compressSheetCount(), 1);
    EXPECT_EQ(CompressState::sheetTitle(c.compressSheetCount()), "Compress 1 file");

    // Confirmed, the run compresses the clean-up rows; Find's selection stays.
    c.confirmCompress(false);
    EXPECT_TRUE(c.compressing());
    EXPECT_EQ(findSelected.size(), 3);
    finish();
    EXPECT_TRUE(QFileInfo::exists(folder() + "/big.csv.zst"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/a.csv.zst"));
}

TEST_F(CompressTest, TheTickedDestinationStartsFromTheLastConfirmedOne)
{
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
    c.openCompressSheet(Source::find);
    c.setCompressSheetOpen(false);
    EXPECT_FALSE(c.compressToGlacier());
    EXPECT_FALSE(settings.contains("korvane.compressToGlacier"));
    EXPECT_EQ(findSelected.size(), 1);
    EXPECT_FALSE(c.compressing());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(CompressTest, ConfirmingStoresTheChoiceClosesStartsAndSaysWhere)
{
    const struct {
        bool toGlacier;
        const char* toast;
    } cases[] = {{true, "Compressing → Glacier Archive"}, {false, "Compressing in place"}};
    for (const auto& k : cases) {
        findSelected = {textFile("a.csv")};
        toasts.clear();
        CompressState& c = make();
        c.openCompressSheet(Source::find);
        c.confirmCompress(k.toGlacier);
        EXPECT_FALSE(c.compressSheetOpen());
        EXPECT_EQ(c.compressToGlacier(), k.toGlacier);
        EXPECT_EQ(settings.flag("korvane.compressToGlacier"), k.toGlacier);
        EXPECT_TRUE(c.compressing());
        EXPECT_TRUE(findSelected.isEmpty());
        EXPECT_EQ(toasts, QStringList({QString::fromUtf8(k.toast)}));
        finish();
        timers->advance(CompressState::finishedHoldMs);
    }
    EXPECT_TRUE(QFileInfo::exists(glacierRoot() + "/a.csv.zst"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/a.csv.zst"));
}

TEST_F(CompressTest, NothingToCompressStartsNoRunAndStoresNothing)
{
    CompressState& c = make();
    c.openCompressSheet(Source::cleanup);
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

    c.openCompressSheetFor(QVariantList{FileRowModel::toMap(drawerFile), FileRowModel::toMap(fileEntry(folder(), 0, true))});
    EXPECT_EQ(c.compressSheetCount(), 1);
    EXPECT_EQ(CompressState::sheetTitle(c.compressSheetCount()), "Compress 1 file");
    c.confirmCompress(false);
    finish();

    EXPECT_TRUE(QFileInfo::exists(drawerFile.path + ".zst"));
    EXPECT_FALSE(QFileInfo::exists(drawerFile.path));
    EXPECT_TRUE(QFileInfo::exists(selected.path));
    EXPECT_EQ(findSelected.size(), 1);
    EXPECT_EQ(selectionClears, 0);

    // A path does as well.
    timers->advance(CompressState::finishedHoldMs);
    c.openCompressSheetFor(QVariantList{selected.path});
    ASSERT_EQ(c.sheetFiles().size(), 1);
    EXPECT_EQ(c.sheetFiles()[0].name, "selected.csv");
    EXPECT_EQ(c.sheetFiles()[0].size, selected.size);
}

TEST_F(CompressTest, ConfirmingWhileARunIsGoingStartsNoSecondRun)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.csv");
    CompressState& c = make();
    c.runCompress({a}, Compressor::Codec::zstd);
    c.openCompressSheetFor(QVariantList{b.path});
    c.confirmCompress(false);
    EXPECT_EQ(toasts, QStringList({"A compression is already running"}));
    EXPECT_FALSE(c.compressSheetOpen());
    finish();
    EXPECT_TRUE(QFileInfo::exists(b.path));
    EXPECT_FALSE(settings.contains("korvane.compressToGlacier"));
}

} // namespace
