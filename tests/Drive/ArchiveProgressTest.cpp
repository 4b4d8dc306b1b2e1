// The folder-archive progress card and its pill: the title and the elapsed
// seconds, which of the two shows, hiding to the pill, and stopping a run so
// that nothing of it is left and the folder is untouched.
#include "Model/Drive/ArchiveProgressText.h"
#include "Model/Drive/FolderArchive.h"

#include "tests/Drive/CompressFixture.h"
#include "tests/Drive/DriveTree.h"

#include <QDir>
#include <QDirIterator>

namespace {

// Checks the wording and second counting behind an archive's card and pill, then drives real
// archive runs through CompressState. The run tests share one pattern: prepare a source folder and
// the tools, build the state with make(), open the sheet, start the run, and wait for
// archiveFinished before looking at the disk. Order matters because make() copies the toolbox into
// the state, so tools changed afterwards do not reach a state that already exists. Elapsed time
// comes from the fixture's manual clock, so it moves when a test moves it.
TEST(ArchiveProgressText, ElapsedSecondsDropTheFraction)
{
    const QDateTime start(QDate(2026, 1, 5), QTime(12, 0));
    const struct {
        QDateTime start;
        // Offset of the drawing time from the fixed noon start, in milliseconds; it may be
        // negative.
        qint64 msLater;
        qint64 want;
    } cases[] = {
        {start, 0, 0},
        {start, 999, 0},
        {start, 42'000, 42},
        {start, 59'900, 59},
        {start, 3'725'400, 3725},  // hours in, still plain seconds
        {start, -5'000, 0},        // a clock set back counts from now
        {QDateTime(), 42'000, 0},  // no start: counted from the drawing
    };
    // The drawing time is built from the outer start even where the case's own start is null. For
    // example 59,900 ms later gives 59, because the fraction is cut and not rounded.
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveProgressText::elapsedSeconds(c.start, start.addMSecs(c.msLater)), c.want) << c.msLater;
}

// Pins the exact texts. The second argument marks a run being stopped and replaces the seconds
// altogether, so 42 with true gives no "42s" at all.
TEST(ArchiveProgressText, TextsAndWhichOfCardAndPillShows)
{
    EXPECT_EQ(ArchiveProgressText::title("Photos 2019"), "Archiving Photos 2019…");
    EXPECT_EQ(ArchiveProgressText::runningLine(42), "Compressing the whole folder · 42s");
    EXPECT_EQ(ArchiveProgressText::runningLine(12345), "Compressing the whole folder · 12345s");
    EXPECT_EQ(ArchiveProgressText::runningLine(42, true), "Stopping…");
    EXPECT_EQ(ArchiveProgressText::pillName("Photos 2019"), "Archiving Photos 2019");
    EXPECT_EQ(ArchiveProgressText::pillLine(7), "7s");
    EXPECT_EQ(ArchiveProgressText::pillLine(7, true), "Stopping…");

    // All four combinations: a minimized flag without a run shows nothing, and during a run
    // exactly one of card and pill is visible.
    const struct {
        bool archiving, minimized, card, pill;
    } cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, false, true},
    };
    for (const auto& c : cases) {
        const ArchiveProgressText::Look l = ArchiveProgressText::look(c.archiving, c.minimized);
        EXPECT_EQ(l.cardShown, c.card) << c.archiving << c.minimized;
        EXPECT_EQ(l.pillShown, c.pill) << c.archiving << c.minimized;
    }
}

// Adds to the compression fixture a codec that hangs and a look at what a run left in the Glacier
// folder.
class ArchiveRunTest : public CompressTest {
protected:
    // A zstd that takes its input and never finishes on its own.
    void stallingZstd()
    {
        // The script remembers the argument after -o and writes a few bytes there, so a stopped
        // run has a partial output to clean up. The exec makes sleep take over the shell's own
        // process, so ending that process leaves no child behind.
        const QString fake = home.root() + "/fakebin";
        DriveTree::put(fake + "/zstd", "#!/bin/sh\n"
                                       "prev=''; out=''\n"
                                       "for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                                       "[ -n \"$out\" ] && echo partial > \"$out\"\n"
                                       "exec sleep 120\n");
        QFile::setPermissions(fake + "/zstd", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tools = Compressor::Toolbox{{fake, "/usr/bin", "/bin"}};
    }

    // Everything below the Glacier folder, hidden entries too.
    QStringList glacierContents()
    {
        QStringList found;
        // The Hidden flag matters: without it a leftover dot-named work file would go unseen and
        // the emptiness check would pass wrongly.
        QDirIterator it(glacierRoot(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
};

TEST_F(ArchiveRunTest, ACancelledRunLeavesNothingAndTheFolderUntouched)
{
    const QString source = home.root() + "/Projects/Photos 2019";
    DriveTree::mixed(source);
    // Taken before the run, so the comparison at the end covers the whole source tree.
    const QStringList before = DriveTree::listing(source);
    stallingZstd();
    CompressState& c = make();
    bool finished = false;
    QObject::connect(&c, &CompressState::archiveFinished, [&] { finished = true; });

    // Nothing to stop before a run.
    c.cancelArchive();
    EXPECT_FALSE(c.archiveCancelling());

    c.openArchiveSheet(source);
    c.runArchive(true);
    ASSERT_TRUE(c.archiving());
    EXPECT_FALSE(c.archiveMinimized()) << "every run starts with its card";
    // 59.9 seconds on the manual clock, which must read as 59 in both the number and the line.
    now = now.addMSecs(59'900);
    EXPECT_EQ(c.archiveElapsed(), 59);
    EXPECT_EQ(c.archiveRunningLine(), "Compressing the whole folder · 59s");

    // Hidden to the pill, then stopped from there.
    c.setArchiveMinimized(true);
    c.cancelArchive();
    EXPECT_TRUE(c.archiveCancelling());
    EXPECT_EQ(c.archiveRunningLine(), "Stopping…");
    ASSERT_TRUE(waitUntil([&] { return finished; }, 20000));
    EXPECT_FALSE(c.archiving());
    EXPECT_FALSE(c.archiveMinimized());
    EXPECT_FALSE(c.archiveCancelling());
    EXPECT_EQ(toasts.last(), FolderArchive::cancelledText("Photos 2019"));
    EXPECT_TRUE(glacierContents().isEmpty()) << glacierContents().join(", ").toStdString();
    EXPECT_EQ(DriveTree::listing(source), before);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no offer to trash";

    // The next run starts shown again and, left alone, finishes.
    tools = Compressor::Toolbox{{"/usr/bin", "/bin"}};
    // make() replaces the previous state and destroys it, so c must not be used from here on. The
    // real tools are set first because the new state takes its copy now.
    CompressState& fresh = make();
    finished = false;
    QObject::connect(&fresh, &CompressState::archiveFinished, [&] { finished = true; });
    // Set before the run on purpose: starting must reset it, or the new run would open as a pill.
    fresh.setArchiveMinimized(true);
    prompter.confirm = false;
    fresh.openArchiveSheet(source);
    fresh.runArchive(true);
    EXPECT_FALSE(fresh.archiveMinimized());
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(glacierRoot() + "/Photos 2019.tar.zst"));
}

TEST_F(ArchiveRunTest, TheKeepOnDriveSwitchFlipsAndStoresTheSetting)
{
    CompressState& c = make();
    ASSERT_TRUE(c.keepGlacierOnSourceDrive());
    c.toggleKeepGlacierOnSourceDrive();
    EXPECT_FALSE(c.keepGlacierOnSourceDrive());
    // The fallback is the opposite of the expected value, so a setting that was never stored fails
    // the check instead of passing by default.
    EXPECT_EQ(settings.flag("korvane.keepGlacierOnSourceDrive").value_or(true), false);
    c.toggleKeepGlacierOnSourceDrive();
    EXPECT_TRUE(c.keepGlacierOnSourceDrive());
    EXPECT_EQ(settings.flag("korvane.keepGlacierOnSourceDrive").value_or(false), true);
}

} // namespace
