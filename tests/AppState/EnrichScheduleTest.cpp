// The schedule and idle rule on the state object, with an injected clock,
// idle probe and timer: what the 20-second tick starts and stops.
#include "tests/AppState/AppStateFixture.h"
#include "Model/Enrichment/MakeSearchable.h"

#include "Platform/Settings.h"

#include <QJsonObject>

namespace {

// Feeds the enrichment state a clock (now), an idle time (idleProbe->idle) and a timer (timers),
// then checks what it starts, stops or refuses. Settings are written before start(), which reads
// them, while the clock and the idle time may change at any moment because enrichmentAllowedNow()
// looks at them on each call. Work already running notices such a change only at the next tick(),
// whereas a setter such as setRequireIdle() acts at once. Teardown uses the same path, making work
// disallowed and ticking once.
class EnrichScheduleState : public AppStateTest {
protected:
    void TearDown() override
    {
        // Scanning makes enrichmentAllowedNow() false even for an idle user, so the tick called
        // directly here stops a pass. The wait then lets a queued job end before the base class
        // tears down.
        if (state) {
            state->sources()->setScanning(true); // stop whatever runs
            state->enrichment()->scheduleTick();
            waitUntil([this] { return !state->enrichment()->enrichRunning(); });
        }
        AppStateTest::TearDown();
    }
    void tick() { timers->advance(20000); }
};

} // namespace

TEST_F(EnrichScheduleState, ScheduleRecordIsReadAtStartWithHoursClamped)
{
    // 25 is clamped to 23, the last hour of a day. The end is a JSON string, so it is not
    // converted to 6.
    settings().setValue(SettingsKeys::enrichSchedule,
                        QJsonObject{{"enabled", true}, {"start", 25}, {"end", "6"}, {"idle", false}});
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    EXPECT_TRUE(enrich.scheduleEnabled());
    EXPECT_EQ(enrich.scheduleStart(), 23);
    EXPECT_EQ(enrich.scheduleEnd(), 5); // not a number: the default
    EXPECT_FALSE(enrich.scheduleRequireIdle());
}

TEST_F(EnrichScheduleState, WindowTwentyTwoToSixDecidesEvenWithTheSwitchOff)
{
    // The record has no "idle" entry, so an hour of idle time keeps the idle rule from causing any
    // of the refusals below.
    settings().setValue(SettingsKeys::enrichSchedule, QJsonObject{{"enabled", true}, {"start", 22}, {"end", 6}});
    settings().setBool(SettingsKeys::backgroundEnrich, false);
    idleProbe->idle = 3600;
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    // The window wraps past midnight because its start is greater than its end. The start hour is
    // inside and the end hour outside: 5:59 is the last allowed minute and 6:00 is refused.
    const struct {
        int h, m;
        bool allowed;
    } cases[] = {{23, 30, true}, {5, 59, true}, {6, 0, false}, {21, 59, false}};
    for (const auto& c : cases) {
        now = QDateTime(QDate(2026, 1, 5), QTime(c.h, c.m));
        EXPECT_EQ(enrich.enrichmentAllowedNow(), c.allowed) << c.h << ":" << c.m;
    }
    enrich.setScheduleStart(3);
    enrich.setScheduleEnd(3);
    now = QDateTime(QDate(2026, 1, 5), QTime(3, 0));
    EXPECT_FALSE(enrich.enrichmentAllowedNow()); // an empty window never runs
}

TEST_F(EnrichScheduleState, IdleThresholdIsThreeHundredSeconds)
{
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    // No schedule is stored here, so the idle rule decides alone. The limit is inclusive: 299
    // seconds still waits, 300 is enough.
    idleProbe->idle = 299;
    EXPECT_FALSE(enrich.enrichmentAllowedNow());
    EXPECT_TRUE(enrich.enrichIdleWaiting());
    idleProbe->idle = 300;
    EXPECT_TRUE(enrich.enrichmentAllowedNow());
    EXPECT_FALSE(enrich.enrichIdleWaiting());
    // The probe stays at 300 from here on, so the refusals below come from the scan and the pause
    // alone.
    s.sources()->setScanning(true);
    EXPECT_FALSE(enrich.enrichmentAllowedNow());
    s.sources()->setScanning(false);
    enrich.setEnrichPaused(true);
    EXPECT_FALSE(enrich.enrichmentAllowedNow());
}

TEST_F(EnrichScheduleState, TickStartsThePassWhenTheUserLeavesAndStopsItWhenTheyReturn)
{
    addFiles({fileEntry("/lib/a.txt"), fileEntry("/lib/b.txt")});
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    EXPECT_FALSE(enrich.bgRunning()); // the user is at the keyboard at start-up
    idleProbe->idle = 400;
    tick();
    EXPECT_TRUE(enrich.bgRunning());
    EXPECT_FALSE(enrich.scheduleActiveNow());

    // Read while the pass still runs, since stopping it raises the token by exactly one.
    const qint64 token = enrich.bgToken;
    idleProbe->idle = 2;
    tick();
    EXPECT_FALSE(enrich.bgRunning());
    EXPECT_EQ(enrich.bgToken, token + 1);
}

TEST_F(EnrichScheduleState, TurningTheIdleRuleOffStartsThePassAtOnce)
{
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    ASSERT_FALSE(enrich.bgRunning());
    // There is no tick() before the checks: the setter itself applies the new rule, saves the flag
    // and shows the toast.
    enrich.setRequireIdle(false);
    EXPECT_TRUE(enrich.bgRunning());
    EXPECT_EQ(s.shell()->toastMsg(), "Will run regardless of activity");
    EXPECT_EQ(settings().flag(SettingsKeys::requireIdle), false);
    enrich.setRequireIdle(true);
    EXPECT_FALSE(enrich.bgRunning());
    EXPECT_EQ(s.shell()->toastMsg(), "Will pause when you're using your computer");
}

TEST_F(EnrichScheduleState, TickResumesWaitingJobsOutsideTheWindowBeforeAnyPass)
{
    addFiles({fileEntry("/lib/a.txt")});
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    // While paused, prependJob() only queues the job; otherwise it could start before the tick
    // under test.
    enrich.setEnrichPaused(true);
    EnrichJob j;
    j.scope = QString("/lib");
    j.total = 1;
    enrich.prependJob(j);
    EXPECT_FALSE(enrich.enrichRunning());
    enrich.setEnrichPaused(false); // as stopEnrichmentEntirely leaves it
    idleProbe->idle = 3600;   // the pass would be allowed too
    tick();
    EXPECT_TRUE(enrich.enrichRunning());
    EXPECT_FALSE(enrich.bgRunning()); // queued jobs first
    ASSERT_TRUE(waitUntil([&] { return enrich.enrichQueue().first().status == EnrichJob::Status::done; }));
}

TEST_F(EnrichScheduleState, TickStopsTheCaptionPassWhenWorkIsNotAllowed)
{
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setVlmAutoDescribe(true);
    enrich.publishLowMemoryMode(false);
    // The running flag is set by hand, so no caption work is needed to see the tick clear it and
    // raise the token by one.
    enrich.setVlmPassRunning(true);
    const qint64 token = enrich.vlmPassToken;
    tick(); // the user is active
    EXPECT_FALSE(enrich.vlmPassRunning());
    EXPECT_EQ(enrich.vlmPassToken, token + 1);
}

// The app's memory figure is read at each tick only while a screen that
// shows it is open (the Make searchable screen's view), and at once when it
// opens; at rest nothing reads it.
TEST_F(EnrichScheduleState, TheMemoryFigureIsReadOnlyWhileAScreenShowsIt)
{
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    idleProbe->memory = 5 << 20;
    // Counting reads, rather than comparing figures, shows that the ticks did not ask the probe at
    // all.
    const int atStart = idleProbe->memoryReads;
    tick();
    tick();
    EXPECT_EQ(idleProbe->memoryReads, atStart) << "no screen shows it";
    {
        // The view lives only in this block. shown() reads the figure before any tick, and
        // destroying the view at the closing brace ends the reading.
        MakeSearchableView view;
        view.setEnrichment(&enrich);
        view.shown();
        EXPECT_EQ(enrich.appMemoryBytes(), 5 << 20);
        idleProbe->memory = 7 << 20;
        tick();
        EXPECT_EQ(enrich.appMemoryBytes(), 7 << 20) << "kept up to date while shown";
        EXPECT_FALSE(view.memoryText().isEmpty());
    }
    const int afterClose = idleProbe->memoryReads;
    tick();
    EXPECT_EQ(idleProbe->memoryReads, afterClose) << "the screen closed";
}
