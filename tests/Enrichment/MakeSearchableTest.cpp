// The rules of the "Prep for AI" screen: the headline counts and their
// percentage, the warming rule and the status line, the memory line, the
// "Do everything now" card, the deep image-analysis row, the job buttons, the
// per-source figures and the type chooser's picks.
#include "Model/Enrichment/MakeSearchable.h"
#include "Platform/IdleProbe.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace MakeSearchable;

TEST(MakeSearchable, PercentIsTruncatedNotRounded)
{
    EXPECT_EQ(truncatedPercent(3, 7), 42);
    EXPECT_EQ(truncatedPercent(2, 3), 66);
    EXPECT_EQ(truncatedPercent(7, 7), 100);
    EXPECT_EQ(truncatedPercent(0, 0), 0);
    EXPECT_EQ(truncatedPercent(5, -1), 0);

    const Totals whole = totals(false, 99, 99, 7, 3);
    EXPECT_EQ(whole.total, 7);
    EXPECT_EQ(whole.ready, 3);
    EXPECT_EQ(whole.percent, 42);
    EXPECT_EQ(whole.toGo, 4);
    // Scoped counts the focus; more analysed than indexed never passes 100 %.
    const Totals scoped = totals(true, 4, 9, 7, 3);
    EXPECT_EQ(scoped.ready, 4);
    EXPECT_EQ(scoped.percent, 100);
    EXPECT_EQ(scoped.toGo, 0);
    const Totals empty = totals(false, 0, 0, 0, 0);
    EXPECT_EQ(empty.percent, 0);
    EXPECT_EQ(empty.toGo, 0);
}

TEST(MakeSearchable, WarmingRuleAndStatusLinePriority)
{
    struct Case {
        bool kickingOff, bg, drain;
        qint64 ready;
        bool warming;
    };
    const Case cases[] = {
        {false, false, false, 0, false}, // nothing runs
        {true, false, false, 5, true},   // kicking off, even with files ready
        {false, true, false, 0, true},   // a pass with nothing ready yet
        {false, false, true, 0, true},   // a drain with nothing ready yet
        {false, true, false, 1, false},  // a pass with files ready
    };
    for (const Case& c : cases)
        EXPECT_EQ(warming(c.kickingOff, c.bg, c.drain, c.ready), c.warming)
            << c.kickingOff << c.bg << c.drain << " ready " << c.ready;

    // The status line: the first rule that holds decides.
    const QString waitingFor4 = QStringLiteral(
        "Waiting until your computer is idle — 4 to go. Heavy work resumes after 5 min of no activity (turn off “Only "
        "work when your computer is idle” below to run now).");
    const QString startingLine = QStringLiteral(
        "Starting — warming up the on-device models and reading the first files. This can take a moment.");
    const QString nothingLeft = QStringLiteral("Nothing left to read — new files are read as they arrive.");
    struct LineCase {
        const char* what;
        bool paused;
        bool idle;
        bool warming;
        qint64 toGo;
        QString text;
        QString tone;
    };
    const LineCase lines[] = {
        {"still to go", false, false, false, 1234,
         QLocale().toString(1234) + " still to go · running in the background when your computer is idle.", "fgMuted"},
        // With every file ready, no line waits for idle time or counts 0 to go.
        {"nothing left", false, false, false, 0, nothingLeft, "fgMuted"},
        {"nothing left, idle-waiting", false, true, false, 0, nothingLeft, "fgMuted"},
        {"nothing left, paused", true, true, false, 0, nothingLeft, "fgMuted"},
        {"warming", false, false, true, 4, startingLine, "aurora"},
        {"idle-waiting wins over warming", false, true, true, 4, waitingFor4, "solar"},
        // Paused, nothing waits for idle time: the line says what is left.
        {"paused while idle-waiting", true, true, false, 4, "Paused — 4 to go.", "solar"},
        {"paused", true, false, false, 1234, "Paused — " + QLocale().toString(1234) + " to go.", "solar"},
    };
    for (const LineCase& c : lines) {
        const Line line = statusLine(c.paused, c.idle, c.warming, c.toGo);
        EXPECT_EQ(line.text, c.text) << c.what;
        EXPECT_EQ(line.tone, c.tone) << c.what;
    }
}

TEST(MakeSearchable, MemoryLine)
{
    EXPECT_EQ(memoryLine(0, true), "") << "hidden before the first reading";
    EXPECT_EQ(memoryLine(412'000'000, false), "Using 412.0 MB");
    EXPECT_EQ(memoryLine(412'000'000, true), "Using 412.0 MB · image AI model loaded");

    // From a fixture /proc: the application's own pages, not the shared
    // libraries it maps (which the resident size counts), and nothing of the
    // machine's free memory.
    TempHome home;
    const QString proc = home.root() + "/proc";
    ASSERT_TRUE(writeFile(proc + "/self/status", "Name:\tKorvane\nVmRSS:\t  902344 kB\n"));
    ASSERT_TRUE(writeFile(proc + "/self/smaps_rollup", "00400000-7fff [rollup]\nRss:  902344 kB\nPss:  600000 kB\n"
                                                         "Shared_Clean:  500000 kB\nShared_Dirty:  0 kB\n"
                                                         "Private_Clean:  2344 kB\nPrivate_Dirty:  380000 kB\n"
                                                         "Swap:  20000 kB\nSwapPss:  20000 kB\n"));
    ASSERT_TRUE(writeFile(proc + "/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 6054688 kB\n"));
    const IdleProbe probe(proc);
    EXPECT_EQ(memoryLine(probe.processMemoryBytes().value_or(0), false), "Using 412.0 MB");
}

TEST(MakeSearchable, DoEverythingCardStateTable)
{
    struct Case {
        bool bg, background, drain, paused;
        const char* subtitle;
        const char* button;
        bool ghost, stop, active, resumes;
    };
    const Case cases[] = {
        {true, false, false, false, "Running on-device — pause anytime.", "Pause", true, true, true, false},
        // A running pass wins over the pause.
        {true, true, true, true, "Running on-device — pause anytime.", "Pause", true, true, true, true},
        {false, true, true, false, "Resumes when your selected job finishes.", "Pause", true, true, true, false},
        {false, true, false, false, "On — runs quietly when your computer is idle.", "Pause", true, true, true, false},
        {false, false, false, true, "Paused — pick up where it left off.", "Resume", true, true, false, true},
        // Paused with background work on: the idle pass waits for "Resume" too.
        {false, true, false, true, "Paused — pick up where it left off.", "Resume", true, true, false, true},
        {false, false, true, false, "Make all indexed files searchable in one pass.", "Make all searchable", false,
         false, false, false},
        {false, false, false, false, "Make all indexed files searchable in one pass.", "Make all searchable", false,
         false, false, false},
    };
    for (const Case& c : cases) {
        const Card k = card(c.bg, c.background, c.drain, c.paused);
        const std::string at = std::string(c.subtitle) + " / " + c.button;
        EXPECT_EQ(k.subtitle, c.subtitle) << at;
        EXPECT_EQ(k.button, c.button) << at;
        EXPECT_EQ(k.ghost, c.ghost) << at;
        EXPECT_EQ(k.stop, c.stop) << at;
        EXPECT_EQ(k.active, c.active) << at;
        EXPECT_EQ(k.paused, c.resumes) << at;
    }
}

TEST(MakeSearchable, DeepImageRowFollowsMemoryAndLowMemoryMode)
{
    const quint64 GiB = 1ull << 30;
    EXPECT_EQ(deepImageRow(true, 64 * GiB), DeepImageRow::hidden);
    EXPECT_EQ(deepImageRow(false, 8 * GiB), DeepImageRow::notice);
    EXPECT_EQ(deepImageRow(false, 16 * GiB - 1), DeepImageRow::notice);
    EXPECT_EQ(deepImageRow(false, 16 * GiB), DeepImageRow::toggle);
}

TEST(MakeSearchable, JobButtonTable)
{
    using S = EnrichJob::Status;
    struct Case {
        S status;
        bool paused, first, last;
        const char* text;
        const char* tone;
        bool running, move, runNext, up, down, remove;
    };
    const Case cases[] = {
        {S::queued, false, true, false, "Queued", "fgFaint", false, true, false, false, true, true},
        {S::queued, false, false, true, "Queued", "fgFaint", false, true, true, true, false, true},
        {S::queued, false, false, false, "Queued", "fgFaint", false, true, true, true, true, true},
        {S::queued, false, true, true, "Queued", "fgFaint", false, true, false, false, false, true}, // the only one
        {S::running, false, false, false, "Running", "aurora", true, false, false, false, false, true},
        {S::running, true, false, false, "Paused", "solar", true, false, false, false, false, true},
        {S::done, false, false, false, "Done", "sky", false, false, false, false, false, false},
        {S::cancelled, false, false, false, "Cancelled", "fgFaint", false, false, false, false, false, true},
        {S::failed, false, false, false, "Failed", "signal", false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const JobLook l = jobLook(c.status, c.paused, c.first, c.last);
        const std::string at = std::string(c.text) + (c.first ? " first" : "") + (c.last ? " last" : "");
        EXPECT_EQ(l.status, c.text) << at;
        EXPECT_EQ(l.tone, c.tone) << at;
        EXPECT_EQ(l.running, c.running) << at;
        EXPECT_EQ(l.showMove, c.move) << at;
        EXPECT_EQ(l.showMove && l.runNextEnabled, c.runNext) << at;
        EXPECT_EQ(l.showMove && l.moveUpEnabled, c.up) << at;
        EXPECT_EQ(l.showMove && l.moveDownEnabled, c.down) << at;
        EXPECT_EQ(l.showRemove, c.remove) << at;
    }
    EXPECT_EQ(jobCount(0), "0 jobs");
    EXPECT_EQ(jobCount(1), "1 job");
    EXPECT_EQ(jobCount(1234), QLocale().toString(1234) + " jobs");
}

TEST(MakeSearchable, SourceFiguresAndTitle)
{
    const SourceFigures full = sourceFigures(10, 10);
    EXPECT_TRUE(full.complete);
    EXPECT_EQ(full.percent, 100);
    const SourceFigures none = sourceFigures(0, 0);
    EXPECT_FALSE(none.complete);
    EXPECT_EQ(none.fraction, 0);
    const SourceFigures more = sourceFigures(4, 6); // more enriched than indexed
    EXPECT_EQ(more.done, 4);
    EXPECT_TRUE(more.complete);
    const SourceFigures part = sourceFigures(7, 3);
    EXPECT_EQ(part.percent, 42);
    EXPECT_FALSE(part.complete);
    EXPECT_EQ(sourceFigures(-1, 0).total, 0);

    EXPECT_EQ(sourceTitle("Documents", "/home/a/Documents"), "Documents");
    EXPECT_EQ(sourceTitle("a/b", "/home/a/Projects"), "Projects");
}

TEST(MakeSearchable, PickRuleAllAndNone)
{
    const QStringList groups{"Documents", "Images", "PDF"};
    QMap<QString, Picks> picks;
    // No entry: every group is picked, and sending them all sends "every type".
    const Picks start = picked(picks, "/src", groups);
    EXPECT_EQ(start.size(), 3);
    EXPECT_TRUE(groupsToSend(start, groups).isEmpty());
    EXPECT_TRUE(canEnrichSelected(start, false));

    // The first toggle turns the implicit all into an explicit set without it.
    picks["/src"] = toggled(start, "Images");
    EXPECT_EQ(picked(picks, "/src", groups), (Picks{"Documents", "PDF"}));
    EXPECT_EQ(groupsToSend(picks["/src"], groups), (Picks{"Documents", "PDF"}));
    // Another source keeps its own picks.
    EXPECT_EQ(picked(picks, "/other", groups).size(), 3);

    // None disables; picking every group again sends the empty set.
    picks["/src"] = {};
    EXPECT_FALSE(canEnrichSelected(picks["/src"], false));
    for (const QString& g : groups)
        picks["/src"] = toggled(picks["/src"], g);
    EXPECT_TRUE(groupsToSend(picks["/src"], groups).isEmpty());
    // A complete source refuses whatever is picked.
    EXPECT_FALSE(canEnrichSelected(picks["/src"], true));
    // Without enrichable groups nothing can be sent.
    EXPECT_FALSE(canEnrichSelected(picked({}, "/src", {}), false));
}
