// The schedule and idle rule on the state object, with an injected clock,
// idle probe and timer: what the 20-second tick starts and stops.
#include "tests/AppState/AppStateFixture.h"

#include "Platform/Settings.h"

#include <QJsonObject>

namespace {

class EnrichScheduleState : public AppStateTest {
protected:
    void TearDown() override
    {
        if (state) {
            state->sources()->setScanning(true); // stop whatever runs
            state->scheduleTick();
            waitUntil([this] { return !state->enrichRunning(); });
        }
        AppStateTest::TearDown();
    }
    void tick() { timers->advance(20000); }
};

} // namespace

TEST_F(EnrichScheduleState, ScheduleRecordIsReadAtStartWithHoursClamped)
{
    settings().setValue(SettingsKeys::enrichSchedule,
                        QJsonObject{{"enabled", true}, {"start", 25}, {"end", "6"}, {"idle", false}});
    AppState& s = start();
    EXPECT_TRUE(s.scheduleEnabled());
    EXPECT_EQ(s.scheduleStart(), 23);
    EXPECT_EQ(s.scheduleEnd(), 5); // not a number: the default
    EXPECT_FALSE(s.scheduleRequireIdle());
}

TEST_F(EnrichScheduleState, WindowTwentyTwoToSixDecidesEvenWithTheSwitchOff)
{
    settings().setValue(SettingsKeys::enrichSchedule, QJsonObject{{"enabled", true}, {"start", 22}, {"end", 6}});
    settings().setBool(SettingsKeys::backgroundEnrich, false);
    idleProbe->idle = 3600;
    AppState& s = start();
    const struct {
        int h, m;
        bool allowed;
    } cases[] = {{23, 30, true}, {5, 59, true}, {6, 0, false}, {21, 59, false}};
    for (const auto& c : cases) {
        now = QDateTime(QDate(2026, 1, 5), QTime(c.h, c.m));
        EXPECT_EQ(s.enrichmentAllowedNow(), c.allowed) << c.h << ":" << c.m;
    }
    s.setScheduleStart(3);
    s.setScheduleEnd(3);
    now = QDateTime(QDate(2026, 1, 5), QTime(3, 0));
    EXPECT_FALSE(s.enrichmentAllowedNow()); // an empty window never runs
}

TEST_F(EnrichScheduleState, IdleThresholdIsThreeHundredSeconds)
{
    AppState& s = start();
    idleProbe->idle = 299;
    EXPECT_FALSE(s.enrichmentAllowedNow());
    EXPECT_TRUE(s.enrichIdleWaiting());
    idleProbe->idle = 300;
    EXPECT_TRUE(s.enrichmentAllowedNow());
    EXPECT_FALSE(s.enrichIdleWaiting());
    s.sources()->setScanning(true);
    EXPECT_FALSE(s.enrichmentAllowedNow());
    s.sources()->setScanning(false);
    s.setEnrichPaused(true);
    EXPECT_FALSE(s.enrichmentAllowedNow());
}

TEST_F(EnrichScheduleState, TickStartsThePassWhenTheUserLeavesAndStopsItWhenTheyReturn)
{
    addFiles({fileEntry("/lib/a.txt"), fileEntry("/lib/b.txt")});
    AppState& s = start();
    EXPECT_FALSE(s.bgRunning()); // the user is at the keyboard at start-up
    idleProbe->memory = 5 << 20;
    idleProbe->idle = 400;
    tick();
    EXPECT_TRUE(s.bgRunning());
    EXPECT_EQ(s.appMemoryBytes(), 5 << 20);
    EXPECT_FALSE(s.scheduleActiveNow());

    const qint64 token = s.bgToken;
    idleProbe->idle = 2;
    tick();
    EXPECT_FALSE(s.bgRunning());
    EXPECT_EQ(s.bgToken, token + 1);
}

TEST_F(EnrichScheduleState, TurningTheIdleRuleOffStartsThePassAtOnce)
{
    AppState& s = start();
    ASSERT_FALSE(s.bgRunning());
    s.setRequireIdle(false);
    EXPECT_TRUE(s.bgRunning());
    EXPECT_EQ(s.toastMsg(), "Will run regardless of activity");
    EXPECT_EQ(settings().flag(SettingsKeys::requireIdle), false);
    s.setRequireIdle(true);
    EXPECT_FALSE(s.bgRunning());
    EXPECT_EQ(s.toastMsg(), "Will pause when you're using your computer");
}

TEST_F(EnrichScheduleState, TickResumesWaitingJobsOutsideTheWindowBeforeAnyPass)
{
    addFiles({fileEntry("/lib/a.txt")});
    AppState& s = start();
    s.setEnrichPaused(true);
    EnrichJob j;
    j.scope = QString("/lib");
    j.total = 1;
    s.prependJob(j);
    EXPECT_FALSE(s.enrichRunning());
    s.setEnrichPaused(false); // as stopEnrichmentEntirely leaves it
    idleProbe->idle = 3600;   // the pass would be allowed too
    tick();
    EXPECT_TRUE(s.enrichRunning());
    EXPECT_FALSE(s.bgRunning()); // queued jobs first
    ASSERT_TRUE(waitUntil([&] { return s.enrichQueue().first().status == EnrichJob::Status::done; }));
}

TEST_F(EnrichScheduleState, TickStopsTheCaptionPassWhenWorkIsNotAllowed)
{
    AppState& s = start();
    s.setVlmAutoDescribe(true);
    s.publishLowMemoryMode(false);
    s.setVlmPassRunning(true);
    const qint64 token = s.vlmPassToken;
    tick(); // the user is active
    EXPECT_FALSE(s.vlmPassRunning());
    EXPECT_EQ(s.vlmPassToken, token + 1);
}
