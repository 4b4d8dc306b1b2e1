// The tour as a state machine over (showWalkthrough, walkthroughStep): its
// starters, its controls, the seen flag in the settings file, and what the
// guide's texts learn of the state (is anything set up that sends data off
// this computer).
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/SettingsKeys.h"

namespace {

class WalkthroughTest : public AppStateTest {
protected:
    AppState& startOnboarded()
    {
        settings().setBool(SettingsKeys::onboarded, true);
        return start();
    }
    int total() { return state->home()->walkthroughTotal(); }
};

TEST_F(WalkthroughTest, OnboardingStartsTheTourOnceUntilItIsSeen)
{
    AppState& s = start();
    EXPECT_FALSE(s.shell()->showWalkthrough());
    s.shell()->completeOnboarding();
    EXPECT_TRUE(s.shell()->showWalkthrough());
    EXPECT_EQ(s.shell()->walkthroughStep(), 0);
    EXPECT_EQ(s.shell()->screen(), AppScreen::locations);

    s.shell()->skipWalkthrough();
    EXPECT_FALSE(s.shell()->showWalkthrough());
    EXPECT_EQ(settings().flag(SettingsKeys::walkthroughSeen), std::optional<bool>(true));

    // The next start reads the flag from the file: no tour by itself, a replay still starts one.
    stop();
    AppState& again = start();
    again.shell()->completeOnboarding();
    EXPECT_FALSE(again.shell()->showWalkthrough());
    again.shell()->replayWalkthrough();
    EXPECT_TRUE(again.shell()->showWalkthrough());
    EXPECT_EQ(again.shell()->walkthroughStep(), 0);
}

TEST_F(WalkthroughTest, ControlsMoveThroughTheNineCards)
{
    AppState& s = startOnboarded();
    ASSERT_EQ(total(), 9);
    s.shell()->replayWalkthrough();
    s.shell()->backWalkthrough();
    EXPECT_EQ(s.shell()->walkthroughStep(), 0) << "no card before the welcome card";
    for (int i = 1; i < 9; ++i) {
        s.shell()->advanceWalkthrough(total());
        EXPECT_EQ(s.shell()->walkthroughStep(), i);
        EXPECT_TRUE(s.shell()->showWalkthrough());
    }
    EXPECT_FALSE(settings().contains(SettingsKeys::walkthroughSeen)) << "only the tour's end writes the flag";
    s.shell()->backWalkthrough();
    EXPECT_EQ(s.shell()->walkthroughStep(), 7);
    s.shell()->advanceWalkthrough(total());
    // "Get started" on the last card: hidden, step kept, seen; the screen stays.
    s.shell()->advanceWalkthrough(total());
    EXPECT_FALSE(s.shell()->showWalkthrough());
    EXPECT_EQ(s.shell()->walkthroughStep(), 8);
    EXPECT_EQ(s.shell()->screen(), AppScreen::home);
    EXPECT_TRUE(settings().boolValue(SettingsKeys::walkthroughSeen));

    // A replay begins at the welcome card again.
    s.shell()->replayWalkthrough();
    EXPECT_EQ(s.shell()->walkthroughStep(), 0);
    EXPECT_TRUE(s.shell()->showWalkthrough());
}

TEST_F(WalkthroughTest, TakeMeThereAndOpenTheGuide)
{
    AppState& s = startOnboarded();
    s.shell()->replayWalkthrough();
    for (int i = 0; i < 4; ++i)
        s.shell()->advanceWalkthrough(total());
    ASSERT_EQ(s.home()->cardTopic(4).value("title").toString(), "Cloud Drives");
    s.shell()->walkthroughTakeMeThere(s.home()->cardTopic(4).value("screen").toString());
    EXPECT_EQ(s.shell()->screen(), AppScreen::cloud);
    EXPECT_TRUE(s.shell()->showWalkthrough()) << "the tour goes on over the feature's screen";
    EXPECT_EQ(s.home()->cardTopic(s.shell()->walkthroughStep()).value("title").toString(), "Encrypt");
    EXPECT_FALSE(settings().contains(SettingsKeys::walkthroughSeen));

    s.shell()->walkthroughOpenGuide();
    EXPECT_FALSE(s.shell()->showWalkthrough());
    EXPECT_EQ(s.shell()->walkthroughStep(), 5);
    EXPECT_EQ(s.shell()->screen(), AppScreen::guide);
    EXPECT_TRUE(settings().boolValue(SettingsKeys::walkthroughSeen));
}

TEST_F(WalkthroughTest, TextsSayWhenSomethingSendsDataAway)
{
    slack->records = true;
    AppState& s = startOnboarded();
    HomeState& home = *s.home();
    // The fixture's Slack account holds a workspace.
    EXPECT_TRUE(home.offComputer());
    s.slack()->setConnections({});
    EXPECT_FALSE(home.dataLeavesComputer());
    EXPECT_FALSE(home.offComputer());
    EXPECT_TRUE(home.welcomeText().contains("Nothing leaves this computer."));

    // A mounted cloud drive, a Slack workspace: each on its own turns it on.
    s.cloud()->setCloudMounted({QStringLiteral("work")});
    EXPECT_TRUE(home.offComputer());
    EXPECT_FALSE(home.welcomeText().contains("Nothing leaves"));
    s.cloud()->setCloudMounted({});
    EXPECT_FALSE(home.offComputer());
    SlackConnection acme;
    acme.teamID = QStringLiteral("T1");
    acme.teamName = QStringLiteral("acme");
    s.slack()->setConnections({{QStringLiteral("T1"), acme}});
    EXPECT_TRUE(home.offComputer());
    s.slack()->setConnections({});
    EXPECT_FALSE(home.offComputer());

    // A cloud engine's model in the settings file counts once the state looks again.
    settings().setText(SettingsKeys::cloudLLMModel, QStringLiteral("  "));
    home.refreshHome();
    EXPECT_FALSE(home.offComputer()) << "a blank model names no engine";
    settings().setText(SettingsKeys::cloudLLMModel, QStringLiteral("small-model"));
    s.shell()->goScreen("guide");
    EXPECT_TRUE(home.offComputer());
    EXPECT_TRUE(home.guideSubtitle().endsWith("except what goes to the cloud services you set up."));
}

TEST_F(WalkthroughTest, HomeCardsFollowTheDrivesAndOpenTheirScreens)
{
    AppState& s = startOnboarded();
    HomeState& home = *s.home();
    EXPECT_EQ(home.cards()->count(), 14);
    s.drives()->publishDrives({DriveInfo{QStringLiteral("Backup"), QStringLiteral("/media/me/Backup"), 1000, 500}});
    EXPECT_EQ(home.cards()->count(), 15);
    home.openCard(14);
    EXPECT_EQ(s.shell()->screen(), AppScreen::optimize);
    home.openCard(7);
    EXPECT_EQ(s.shell()->screen(), AppScreen::settings);
    s.drives()->publishDrives({});
    EXPECT_EQ(home.cards()->count(), 14);
}

} // namespace
