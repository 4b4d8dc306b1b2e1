// The schedule record, the window and the rule of background work.
#include "Model/Enrichment/EnrichSchedule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using EnrichSchedule::RuleInputs;

TEST(EnrichSchedule, WindowHoursIncludeTheStartAndExcludeTheEnd)
{
    const struct {
        int start, end, hour;
        bool inside;
    } cases[] = {
        {22, 6, 23, true},  {22, 6, 5, true},   {22, 6, 6, false}, {22, 6, 21, false},
        {22, 6, 22, true},  {22, 6, 0, true},   {1, 5, 1, true},   {1, 5, 4, true},
        {1, 5, 5, false},   {1, 5, 0, false},   {3, 3, 3, false},  {3, 3, 12, false},
        {0, 23, 23, false}, {25, 6, 23, true}, // 25 is read as 23
        {-4, 2, 0, true},                     // -4 is read as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnrichSchedule::inWindow(c.hour, c.start, c.end), c.inside)
            << c.start << "-" << c.end << " at " << c.hour;
}

TEST(EnrichSchedule, RecordFallsBackKeyByKeyAndClampsHours)
{
    const auto parse = [](const char* json) {
        return EnrichSchedule::parse(QJsonDocument::fromJson(json).object());
    };
    const auto full = parse(R"({"enabled":true,"start":22,"end":6,"idle":false})");
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->enabled);
    EXPECT_EQ(full->start, 22);
    EXPECT_EQ(full->end, 6);
    EXPECT_FALSE(full->idle);

    const auto mixed = parse(R"({"enabled":"yes","start":"22","end":30,"idle":1})");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->enabled); // not a bool: default
    EXPECT_EQ(mixed->start, 1);   // not a number: default
    EXPECT_EQ(mixed->end, 23);    // clamped
    EXPECT_TRUE(mixed->idle);

    const auto fraction = parse(R"({"start":2.5,"end":-3})");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->start, 1);
    EXPECT_EQ(fraction->end, 0);

    EXPECT_FALSE(EnrichSchedule::parse(QJsonValue()));
    EXPECT_FALSE(EnrichSchedule::parse(QJsonValue(3)));
}

TEST(EnrichSchedule, RuleTestsScanPauseIdleThenScheduleThenSwitch)
{
    const auto rule = [](auto change) {
        RuleInputs in; // no scan, not paused, idle required, no schedule, switch on
        in.idleSeconds = 600;
        change(in);
        return EnrichSchedule::allowed(in);
    };
    EXPECT_TRUE(rule([](RuleInputs&) {}));
    EXPECT_FALSE(rule([](RuleInputs& in) { in.scanning = true; }));
    EXPECT_FALSE(rule([](RuleInputs& in) { in.paused = true; }));
    EXPECT_FALSE(rule([](RuleInputs& in) { in.idleSeconds = 299; }));
    EXPECT_TRUE(rule([](RuleInputs& in) { in.idleSeconds = 300; }));
    EXPECT_TRUE(rule([](RuleInputs& in) { in.idleSeconds = 5, in.requireIdle = false; }));
    // A desktop that cannot say how long the user has been away does not hold work back.
    EXPECT_TRUE(rule([](RuleInputs& in) { in.idleSeconds.reset(); }));
    EXPECT_FALSE(rule([](RuleInputs& in) { in.backgroundEnrich = false; }));
    // With a schedule the window decides, whatever the switch says.
    EXPECT_TRUE(rule([](RuleInputs& in) { in.backgroundEnrich = false, in.scheduleEnabled = true, in.inScheduleWindow = true; }));
    EXPECT_FALSE(rule([](RuleInputs& in) { in.scheduleEnabled = true, in.inScheduleWindow = false; }));
    // ... but the scan and the idle rule still come first.
    EXPECT_FALSE(rule([](RuleInputs& in) { in.scheduleEnabled = true, in.inScheduleWindow = true, in.idleSeconds = 10; }));
}
