// The window shell on its own: the refreshes the composition root registers
// per screen and step, the first-visit pop-up, and restart and quit waiting
// for the cloud drives to let go.
#include "Model/Window/ShellState.h"
#include "Platform/Settings.h"
#include "tests/AppState/AppStateFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ShellStateTest : public ::testing::Test {
protected:
    ShellStateTest() : settings(dir.filePath("settings.json"))
    {
        context.settings = &settings;
        context.timers = &timers;
    }
    ShellState& make(ShellState::Services services = {})
    {
        shell = std::make_unique<ShellState>(context, std::move(services));
        return *shell;
    }
    QTemporaryDir dir;
    Settings settings;
    ManualTimers timers;
    FeatureContext context;
    std::unique_ptr<ShellState> shell;
};

TEST_F(ShellStateTest, EachArrivalRunsItsScreensRefreshesInTheOrderRegistered)
{
    ShellState& s = make();
    QStringList ran;
    s.onScreenShown(AppScreen::find, [&] { ran << "results"; });
    s.onScreenShown(AppScreen::find, [&] { ran << "facets"; });
    s.onScreenShown(AppScreen::glacier, [&] { ran << "glacier"; });
    s.setMoreMenuOpen(true);

    s.goScreen(AppScreen::find);
    s.goScreen(QStringLiteral("find")); // again: the screen shows already, the refresh runs all the same
    EXPECT_EQ(ran, QStringList({"results", "facets", "results", "facets"}));
    EXPECT_EQ(s.screen(), AppScreen::find);
    EXPECT_FALSE(s.moreMenuOpen());

    ran.clear();
    s.goScreen(QStringLiteral("home")); // nothing registered
    s.goScreen(QStringLiteral("no such screen"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(s.screen(), AppScreen::home) << "an unknown name changes nothing";
    s.goScreen(AppScreen::glacier);
    EXPECT_EQ(ran, QStringList({"glacier"}));
}

TEST_F(ShellStateTest, AStepRunsItsRefreshAndItsFirstVisitOpensOnePopUp)
{
    ShellState& s = make();
    int todo = 0;
    s.onStepShown(FlowStep::enrich, [&] { ++todo; });

    s.go(FlowStep::enrich);
    s.go(int(FlowStep::enrich)); // within the 0.3 seconds: no second pop-up
    EXPECT_EQ(todo, 2);
    EXPECT_EQ(s.step(), FlowStep::enrich);
    EXPECT_FALSE(s.infoPopupStep().has_value());
    timers.advance(300);
    EXPECT_EQ(s.infoPopupStep(), FlowStep::enrich);
    EXPECT_EQ(s.infoPopupCard().value("title").toString(), "Prep for AI");
    s.dismissInfoPopup();
    EXPECT_TRUE(s.infoPopupCard().isEmpty());

    s.go(FlowStep::enrich); // visited: no pop-up any more, the refresh still runs
    timers.advance(1000);
    EXPECT_FALSE(s.infoPopupStep().has_value());
    EXPECT_EQ(todo, 3);
    EXPECT_TRUE(settings.boolValue("korvane.visited." + QString::number(int(FlowStep::enrich))));
}

TEST_F(ShellStateTest, RestartAndQuitWaitUntilTheCloudDrivesLetGo)
{
    std::function<void()> letGo;
    ShellState::Services services;
    services.beforeQuit = [&](std::function<void()> done) { letGo = std::move(done); };
    ShellState& s = make(std::move(services));
    int quits = 0;
    int starts = 0;
    s.quitApp = [&] { ++quits; };
    s.startNewInstance = [&] { return ++starts, true; };

    s.quitKorvane();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0) << "the drives are still mounted";
    ASSERT_TRUE(letGo);
    std::exchange(letGo, nullptr)();
    EXPECT_EQ(quits, 0) << "the quit waits for the main loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);

    s.restartApp();
    EXPECT_EQ(starts, 0);
    std::exchange(letGo, nullptr)();
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(quits, 2);

    s.startNewInstance = [] { return false; };
    s.restartApp();
    std::exchange(letGo, nullptr)();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 2) << "a restart that did not start stays open";
    EXPECT_EQ(s.toastMsg(), QString("Couldn't restart — the new Korvane did not start"));
    EXPECT_TRUE(s.toastFailure());
    timers.advance(2300);
    EXPECT_TRUE(s.toastMsg().has_value()) << "a failure stays until it is dismissed";
}

} // namespace
