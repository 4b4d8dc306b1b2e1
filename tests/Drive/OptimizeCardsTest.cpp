// The Optimise page's decisions: the figures, the shown drive, the bars and
// each card's form, lines and buttons in every state it can be in.
#include "Model/Drive/OptimizeCards.h"

#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

using namespace OptimizeCards;

// Calls the functions that turn plain values such as counts, flags and status texts into what the
// page shows, and compares the returned structs field by field. The functions take all they need
// as arguments, so the calls need no set-up or order, and most tests walk a table of inputs and
// expected looks. The fixture's one member pins the locale, because the expected texts contain
// grouped digits and decimal points, as in "1,234" and "1.5 TB".
class OptimizeCardsTest : public ::testing::Test {
protected:
    PinnedLocale locale;
};

// Builds a drive entry whose name and path vary while the sizes stay fixed. The qint64 casts make
// the variants hold 64-bit values and not plain ints.
QVariantMap driveValue(const QString& name, const QString& path)
{
    return {{"name", name}, {"path", path}, {"total", qint64(1000)}, {"free", qint64(400)}};
}

TEST_F(OptimizeCardsTest, FiguresShowADashBelowOneByte)
{
    EXPECT_EQ(OptimizeCards::bytes(0), "—");
    EXPECT_EQ(OptimizeCards::bytes(-5), "—");
    EXPECT_EQ(OptimizeCards::bytes(1), "1 byte");
    EXPECT_EQ(OptimizeCards::bytes(2'000'000'000'000), "2.0 TB");
    EXPECT_EQ(usedBytes(2'000'000'000'000, 500'000'000'000), "1.5 TB");
    // A drive that reports no capacity, or more free space than capacity.
    EXPECT_EQ(usedBytes(0, 0), "—");
    // 100 - 200 = -100, which falls under the same rule as any figure below one byte.
    EXPECT_EQ(usedBytes(100, 200), "—");
}

// The result is a position in the list, found by path. An empty or unlisted path gives nullopt and
// doesn't fall back to the first drive.
TEST_F(OptimizeCardsTest, TheShownDriveIsTheChosenOneWhileItIsListed)
{
    const QVariantList drives{driveValue("Archive", "/media/ann/Archive"), driveValue("Backup", "/media/ann/Backup")};
    EXPECT_EQ(shownDrive(drives, "/media/ann/Backup"), 1);
    EXPECT_EQ(shownDrive(drives, "/media/ann/Archive"), 0);
    EXPECT_EQ(shownDrive(drives, ""), std::nullopt);
    EXPECT_EQ(shownDrive(drives, "/media/ann/Gone"), std::nullopt);
    EXPECT_EQ(shownDrive({}, "/media/ann/Backup"), std::nullopt);
    // Chips only with a choice to make.
    EXPECT_FALSE(selectorShown(0));
    EXPECT_FALSE(selectorShown(1));
    EXPECT_TRUE(selectorShown(2));
}

TEST_F(OptimizeCardsTest, BarsFillByProgressOverTotalCappedAtFull)
{
    // 5 of 4 is capped at 1.0, and a total of zero or less gives 0.0, so nothing is divided by it.
    const struct {
        qint64 p, t;
        double want;
    } cases[] = {{3, 4, 0.75}, {5, 4, 1.0}, {4, 4, 1.0}, {0, 4, 0.0}, {3, 0, 0.0}, {3, -1, 0.0}, {1, 3, 1.0 / 3}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(fraction(c.p, c.t), c.want) << c.p << "/" << c.t;
}

TEST_F(OptimizeCardsTest, IndexCardFollowsTheCountAndAnyIndexing)
{
    // Scanning takes over the phase and the button, while the line goes on following the count: a
    // re-index of 1,234 files still shows that figure under "Indexing…". The button is disabled
    // during a scan and when there is no drive.
    const struct {
        bool hasDrive;
        qint64 indexed;
        bool scanning;
        const char *phase, *line, *button;
        bool disabled;
    } cases[] = {
        {true, 0, false, "notIndexed", "Not indexed yet.", "Index drive", false},
        {true, 1234, false, "indexed", "1,234 files indexed from this drive.", "Re-index drive", false},
        {true, 1, false, "indexed", "1 file indexed from this drive.", "Re-index drive", false},
        {true, 0, true, "scanning", "Not indexed yet.", "Indexing…", true},
        {true, 1234, true, "scanning", "1,234 files indexed from this drive.", "Indexing…", true},
        {false, 0, false, "noDrive", "Not indexed yet.", "Index drive", true},
    };
    for (const auto& c : cases) {
        const IndexLook l = indexCard(c.hasDrive, c.indexed, c.scanning);
        // Adds the expected phase to a failure message; the checks are shared by all rows, so it
        // would otherwise not say which row failed.
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(l.phase, c.phase);
        EXPECT_EQ(l.line, c.line);
        EXPECT_EQ(l.button, c.button);
        EXPECT_EQ(l.disabled, c.disabled);
    }
}

TEST_F(OptimizeCardsTest, DuplicateCardStates)
{
    // With no sets and no scan, hasStatus is what separates "idle" from "none". The last row shows
    // the cap on the list: 61 sets give 60 rows.
    const struct {
        qint64 sets;
        bool scanning, hasStatus;
        const char* phase;
        bool statusShown, accent, cancel, removeAll, find, findGhost;
        int rows;
    } cases[] = {
        // Nothing scanned yet: only the filled "Find duplicates".
        {0, false, false, "idle", false, false, false, false, true, false, 0},
        // Scanning: only "Cancel" and the live status in the accent.
        {0, true, true, "scanning", true, true, true, false, false, false, 0},
        // Sets found: "Remove all extras", a ghost "Find duplicates", the list.
        {3, false, true, "results", true, true, false, true, true, true, 3},
        // None found (or cancelled): a faint status and the filled button.
        {0, false, true, "none", true, false, false, false, true, false, 0},
        {61, false, true, "results", true, true, false, true, true, true, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        const DupLook l = dupCard(c.sets, c.scanning, c.hasStatus);
        EXPECT_EQ(l.phase, c.phase);
        EXPECT_EQ(l.statusShown, c.statusShown);
        EXPECT_EQ(l.statusAccent, c.accent);
        EXPECT_EQ(l.cancelShown, c.cancel);
        EXPECT_EQ(l.removeAllShown, c.removeAll);
        EXPECT_EQ(l.findShown, c.find);
        EXPECT_EQ(l.findGhost, c.findGhost);
        EXPECT_EQ(l.rows, c.rows);
    }
}

// The list holds 60 sets, and the extra line counts the rest: 61 - 60 = 1 and 1,260 - 60 = 1,200.
// One copy of each set is kept, so the reclaimable size is (copies - 1) × size: 2 × 1,048,576 =
// 2,097,152 bytes, shown as 2.1 MB, and 3 × 3,000,000,000 = 9,000,000,000, which needs 64 bits.
TEST_F(OptimizeCardsTest, DuplicateListSummarisesPastSixtySets)
{
    EXPECT_EQ(dupCard(60, false, true).moreLine, "");
    EXPECT_EQ(dupCard(61, false, true).moreLine, "+ 1 more sets — use “Remove all extras” to clear them.");
    EXPECT_EQ(dupCard(1260, false, true).moreLine, "+ 1,200 more sets — use “Remove all extras” to clear them.");
    // Three copies of 1 MiB: two of them reclaimable; "Remove" counts the extras.
    EXPECT_EQ(dupDetail(3, 1'048'576), "3 copies · 1.0 MB each · 2.1 MB reclaimable");
    EXPECT_EQ(dupRemoveTitle(3), "Remove 2");
    // Empty files have nothing to reclaim, so both sizes come out as the dash used below one byte.
    EXPECT_EQ(dupDetail(2, 0), "2 copies · — each · — reclaimable");
    // Beyond 32-bit products.
    EXPECT_EQ(dupDetail(4, 3'000'000'000), "4 copies · 3.0 GB each · 9.0 GB reclaimable");
}

// The arguments are, in order: running, the status text, progress, total, the number of recorded
// moves and whether indexing is under way.
TEST_F(OptimizeCardsTest, ReorganiseCardRunningAndIdle)
{
    // Not counted yet: the status and Stop, no counter.
    ReorgLook l = reorgCard(true, "", 0, 0, 0, false);
    EXPECT_EQ(l.phase, "running");
    EXPECT_EQ(l.status, "Working…");
    EXPECT_FALSE(l.counterShown);
    // A total of 0 gives an empty bar, not a division by zero.
    EXPECT_DOUBLE_EQ(l.fraction, 0.0);

    l = reorgCard(true, "Moving files…", 3, 4, 0, false);
    EXPECT_EQ(l.status, "Moving files…");
    EXPECT_TRUE(l.counterShown);
    EXPECT_EQ(l.counter, "3/4");
    EXPECT_DOUBLE_EQ(l.fraction, 0.75);

    // Idle with no record and no outcome; indexing holds "Reorganize" only.
    l = reorgCard(false, "", 0, 0, 0, true);
    // Nothing runs and there is no outcome text, which makes the card idle; the finished case
    // further down differs by its outcome and its recorded moves.
    EXPECT_EQ(l.phase, "idle");
    EXPECT_FALSE(l.statusShown);
    EXPECT_FALSE(l.undoShown);
    EXPECT_TRUE(l.reorganizeDisabled);

    // Done: the outcome stays and the moves can be undone.
    l = reorgCard(false, "Reorganized 1,204 files by type.", 1204, 1204, 1204, false);
    EXPECT_EQ(l.phase, "done");
    EXPECT_TRUE(l.statusShown);
    EXPECT_EQ(l.status, "Reorganized 1,204 files by type.");
    EXPECT_TRUE(l.undoShown);
    EXPECT_FALSE(l.reorganizeDisabled);
}

// The arguments are, in order: running, the status text, progress, total, the number of planned
// units, the estimate text, whether an estimate is under way and the keep-on-drive setting.
TEST_F(OptimizeCardsTest, GlacierCardRunningAndIdle)
{
    // Planning: the counter shows 0/0, the spinner and the planning note.
    GlacierLook l = glacierCard(true, "", 0, 0, 0, "", false, true);
    EXPECT_EQ(l.phase, "running");
    EXPECT_EQ(l.status, "Working…");
    // The reorganise card hides its counter at a total of 0; this one keeps it.
    EXPECT_EQ(l.counter, "0/0");
    EXPECT_TRUE(l.spinnerShown);
    EXPECT_TRUE(l.planningShown);
    EXPECT_FALSE(l.treeShown);

    // Units planned: the tree replaces the note.
    l = glacierCard(true, "Archiving “Photos” (2 of 5)…", 1, 5, 5, "", false, true);
    // The status names the second unit as being worked on, while the counter gives progress over
    // total, so 1/5 and "2 of 5" don't conflict. The bar is 1 / 5 = 0.2.
    EXPECT_EQ(l.counter, "1/5");
    EXPECT_DOUBLE_EQ(l.fraction, 0.2);
    EXPECT_FALSE(l.spinnerShown);
    EXPECT_FALSE(l.planningShown);
    EXPECT_TRUE(l.treeShown);

    // Idle: the prompt, the keep-on-drive note only while the setting is on.
    l = glacierCard(false, "", 0, 0, 0, "", false, false);
    EXPECT_EQ(l.phase, "idle");
    EXPECT_EQ(l.estimate, "Estimate how much space glacierizing would reclaim.");
    // The estimate field holds either the prompt or a real estimate, and this flag tells them
    // apart.
    EXPECT_FALSE(l.estimatePresent);
    EXPECT_EQ(l.estimateButton, "Estimate savings");
    EXPECT_FALSE(l.estimateDisabled);
    EXPECT_FALSE(l.keepNoteShown);

    l = glacierCard(false, "", 0, 0, 0, "", true, true);
    EXPECT_EQ(l.estimateButton, "Estimating…");
    // Disabled while an estimate runs, so a second one can't be started from the button.
    EXPECT_TRUE(l.estimateDisabled);
    EXPECT_TRUE(l.keepNoteShown);

    l = glacierCard(false, "Glacierized 4 items · 1.2 GB reclaimed", 4, 4, 4, "Estimated ~720 kB saved", false, true);
    EXPECT_EQ(l.phase, "done");
    EXPECT_TRUE(l.statusShown);
    EXPECT_EQ(l.estimate, "Estimated ~720 kB saved");
    EXPECT_TRUE(l.estimatePresent);
}

TEST_F(OptimizeCardsTest, RecoverCardShowsOnlyForARecordWithMovesOrArchives)
{
    // A record with neither moves nor archives keeps the card hidden. Moves and archives each
    // bring up their own part, and a bundle with 0 files still counts. Bundles and files take
    // singular or plural separately.
    const struct {
        bool record;
        qint64 moves, archives, files;
        bool shown, movesShown, archivesShown;
        const char* archivesLine;
    } cases[] = {
        {false, 0, 0, 0, false, false, false, ""},
        {true, 0, 0, 0, false, false, false, ""},
        {true, 12, 0, 0, true, true, false, ""},
        {true, 0, 1, 1, true, false, true, "1 Glacier bundle · 1 file searchable & individually restorable."},
        {true, 0, 2, 0, true, false, true, "2 Glacier bundles · 0 files searchable & individually restorable."},
        {true, 3, 1200, 45678, true, true, true,
         "1,200 Glacier bundles · 45,678 files searchable & individually restorable."},
    };
    for (const auto& c : cases) {
        const RecoverLook l = recoverCard(c.record, c.moves, c.archives, c.files, false);
        SCOPED_TRACE(c.archivesLine);
        EXPECT_EQ(l.shown, c.shown);
        EXPECT_EQ(l.movesShown, c.movesShown);
        EXPECT_EQ(l.archivesShown, c.archivesShown);
        // The line is compared only where it is shown; its content in the other rows isn't fixed
        // by this test.
        if (c.archivesShown)
            EXPECT_EQ(l.archivesLine, c.archivesLine);
    }
    // The last argument, false throughout the table, is what disables restoring here.
    const RecoverLook l = recoverCard(true, 1204, 0, 0, true);
    EXPECT_EQ(l.movesLine, "1,204 files reorganized — restorable to the previous layout.");
    EXPECT_TRUE(l.restoreDisabled);
}

} // namespace
