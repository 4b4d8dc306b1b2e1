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
            state->setScanning(true); // stop whatever runs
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
    settings().setValue(SettingsKeys::enrichSchedule,
                        QJsonObject{{"enabled", true}, {"start", 25}, {"end", "6"}, {"idle", false}});
    AppState& s = start();
    EXPECT_TRUE(s.enrichment()->scheduleEnabled());
    EXPECT_EQ(s.enrichment()->scheduleStart(), 23);
    EXPECT_EQ(s.enrichment()->scheduleEnd(), 5); // not a number: the default
    EXPECT_FALSE(s.enrichment()->scheduleRequireIdle());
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
        EXPECT_EQ(s.enrichment()->enrichmentAllowedNow(), c.allowed) << c.h << ":" << c.m;
    }
    s.enrichment()->setScheduleStart(3);
    s.enrichment()->setScheduleEnd(3);
    now = QDateTime(QDate(2026, 1, 5), QTime(3, 0));
    EXPECT_FALSE(s.enrichment()->enrichmentAllowedNow()); // an empty window never runs
}

TEST_F(EnrichScheduleState, IdleThresholdIsThreeHundredSeconds)
{
    AppState& s = start();
    idleProbe->idle = 299;
    EXPECT_FALSE(s.enrichment()->enrichmentAllowedNow());
    EXPECT_TRUE(s.enrichment()->enrichIdleWaiting());
    idleProbe->idle = 300;
    EXPECT_TRUE(s.enrichment()->enrichmentAllowedNow());
    EXPECT_FALSE(s.enrichment()->enrichIdleWaiting());
    s.setScanning(true);
    EXPECT_FALSE(s.enrichment()->enrichmentAllowedNow());
    s.setScanning(false);
    s.enrichment()->setEnrichPaused(true);
    EXPECT_FALSE(s.enrichment()->enrichmentAllowedNow());
}

TEST_F(EnrichScheduleState, TickStartsThePassWhenTheUserLeavesAndStopsItWhenTheyReturn)
{
    addFiles({fileEntry("/lib/a.txt"), fileEntry("/lib/b.txt")});
    AppState& s = start();
    EXPECT_FALSE(s.enrichment()->bgRunning()); // the user is at the keyboard at start-up
    idleProbe->memory = 5 << 20;
    idleProbe->idle = 400;
    tick();
    EXPECT_TRUE(s.enrichment()->bgRunning());
    EXPECT_EQ(s.enrichment()->appMemoryBytes(), 5 << 20);
    EXPECT_FALSE(s.enrichment()->scheduleActiveNow());

    const qint64 token = s.enrichment()->bgToken;
    idleProbe->idle = 2;
    tick();
    EXPECT_FALSE(s.enrichment()->bgRunning());
    EXPECT_EQ(s.enrichment()->bgToken, token + 1);
}

TEST_F(EnrichScheduleState, TurningTheIdleRuleOffStartsThePassAtOnce)
{
    AppState& s = start();
    ASSERT_FALSE(s.enrichment()->bgRunning());
    s.enrichment()->setRequireIdle(false);
    EXPECT_TRUE(s.enrichment()->bgRunning());
    EXPECT_EQ(s.toastMsg(), "Will run regardless of activity");
    EXPECT_EQ(settings().flag(SettingsKeys::requireIdle), false);
    s.enrichment()->setRequireIdle(true);
    EXPECT_FALSE(s.enrichment()->bgRunning());
    EXPECT_EQ(s.toastMsg(), "Will pause when you're using your computer");
}

TEST_F(EnrichScheduleState, TickResumesWaitingJobsOutsideTheWindowBeforeAnyPass)
{
    addFiles({fileEntry("/lib/a.txt")});
    AppState& s = start();
    s.enrichment()->setEnrichPaused(true);
    EnrichJob j;
    j.scope = QString("/lib");
    j.total = 1;
    s.enrichment()->prependJob(j);
    EXPECT_FALSE(s.enrichment()->enrichRunning());
    s.enrichment()->setEnrichPaused(false); // as stopEnrichmentEntirely leaves it
    idleProbe->idle = 3600;   // the pass would be allowed too
    tick();
    EXPECT_TRUE(s.enrichment()->enrichRunning());
    EXPECT_FALSE(s.enrichment()->bgRunning()); // queued jobs first
    ASSERT_TRUE(waitUntil([&] { return s.enrichment()->enrichQueue().first().status == EnrichJob::Status::done; }));
}

TEST_F(EnrichScheduleState, TickStopsTheCaptionPassWhenWorkIsNotAllowed)
{
    AppState& s = start();
    s.enrichment()->setVlmAutoDescribe(true);
    s.enrichment()->publishLowMemoryMode(false);
    s.enrichment()->setVlmPassRunning(true);
    const qint64 token = s.enrichment()->vlmPassToken;
    tick(); // the user is active
    EXPECT_FALSE(s.enrichment()->vlmPassRunning());
    EXPECT_EQ(s.enrichment()->vlmPassToken, token + 1);
}
