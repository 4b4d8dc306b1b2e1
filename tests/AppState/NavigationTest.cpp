// Screens and navigation: what each screen refreshes on arrival, the guided
// flow's first-visit pop-ups, the launch splash and the browse sizes.
#include "AppStateFixture.h"

#include "Model/Models/CleanupRecords.h"

// Moves a started AppState between screens and guided steps and compares the recorded step names
// with the refreshes expected. The steps list is cleared before a move and read after it, so a
// check sees just the work of that move. Pop-up delays run on timers that the tests advance
// themselves, which makes them exact to the millisecond. Two tests also stop and start the state
// object to show that visits and sizes are read back from the settings.
TEST_F(AppStateTest, EachScreenStartsItsOwnRefreshOnEveryArrival)
{
    AppState& st = start();
    // Whole lists are compared, so the order of the steps counts too. A screen that is absent from
    // this map must refresh nothing.
    const std::map<AppScreen, QStringList> refreshes = {
        {AppScreen::find, {"refreshResults"}},
        {AppScreen::collections, {"refreshCollections"}},
        {AppScreen::access, {"refreshLocalClients"}},
        {AppScreen::insights, {"prepareInsights"}},
        {AppScreen::studio, {"prepareStudio"}},
        {AppScreen::locations, {"refreshIndexStats"}},
        {AppScreen::cleanup, {"loadCleanup", "refreshTrashInfo", "reloadCleanupRows", "refreshGlacier"}},
        {AppScreen::glacier, {"refreshGlacier"}},
    };
    for (AppScreen target : allAppScreens()) {
        SCOPED_TRACE(rawValue(target).toStdString());
        // The second visit goes to the screen already shown, so an unchanged screen must not cut
        // the refresh short. Cleanup asks for loadCleanup both times because no clean-up data has
        // been set here.
        for (int visit = 0; visit < 2; ++visit) {
            st.shell()->setMoreMenuOpen(true);
            steps.clear();
            st.shell()->goScreen(target);
            EXPECT_EQ(st.shell()->screen(), target);
            EXPECT_FALSE(st.shell()->moreMenuOpen());
            const auto it = refreshes.find(target);
            EXPECT_EQ(steps, it == refreshes.end() ? QStringList() : it->second);
        }
    }
}

TEST_F(AppStateTest, TheCleanupScreenLoadsOnceThenRefreshesTheSpaceOnly)
{
    AppState& st = start();
    // Data that is already held, even an empty record, turns loadCleanup into refreshCleanupSpace
    // on arrival; the other three steps stay the same.
    st.cleanup()->setCleanupData(CleanupData{});
    steps.clear();
    st.shell()->goScreen(AppScreen::cleanup);
    EXPECT_EQ(steps, (QStringList{"refreshCleanupSpace", "refreshTrashInfo", "reloadCleanupRows", "refreshGlacier"}));
}

TEST_F(AppStateTest, TheOpenCleanupScreenFollowsTheIndex)
{
    AppState& st = start();
    st.cleanup()->setCleanupData(CleanupData{});
    // Elsewhere a change of the index leaves the clean-up screen alone.
    st.shell()->goScreen(AppScreen::home);
    steps.clear();
    Q_EMIT st.sources()->indexChanged();
    Q_EMIT st.sources()->fullScanFinished();
    EXPECT_FALSE(steps.contains("reloadCleanupRows"));
    EXPECT_FALSE(steps.contains("loadCleanup"));
    // On it, a refresh that changed the index reads its figures and rows again.
    st.shell()->goScreen(AppScreen::cleanup);
    // The signals are sent one at a time with the steps cleared between them, so a reaction to one
    // cannot hide a missing reaction to the other.
    for (const char* what : {"index changed", "scan finished"}) {
        SCOPED_TRACE(what);
        steps.clear();
        if (QByteArray(what) == "index changed")
            Q_EMIT st.sources()->indexChanged();
        else
            Q_EMIT st.sources()->fullScanFinished();
        // Unlike a plain arrival, a changed index makes the held figures out of date, so they are
        // loaded again although data is set.
        EXPECT_TRUE(steps.contains("loadCleanup"));
        EXPECT_TRUE(steps.contains("reloadCleanupRows"));
    }
}

TEST_F(AppStateTest, ScreensCanBeChosenByTheirRawNameOnly)
{
    AppState& st = start();
    st.shell()->goScreen(QString("guide"));
    EXPECT_EQ(st.shell()->screen(), AppScreen::guide);
    st.shell()->goScreen(QString("Guide"));
    // An unknown name is ignored and the current screen stays.
    st.shell()->goScreen(QString("nowhere"));
    EXPECT_EQ(st.shell()->screen(), AppScreen::guide);
}

TEST_F(AppStateTest, AStepShowsItsPopupOnItsFirstVisitOnly)
{
    // A pointer, because the restart further down replaces the state object and a reference could
    // not be bound again.
    AppState* st = &start();
    timers->advance(200); // past the palette's first refresh
    steps.clear();
    st->shell()->go(FlowStep::connect);
    EXPECT_EQ(st->shell()->step(), FlowStep::connect);
    // The visit is saved at once, before the pop-up appears, so a restart within the delay would
    // still count the step as visited.
    EXPECT_EQ(settings().flag("korvane.visited.4"), true);
    // The pop-up is due at 300 ms: still hidden after 299, shown after one more. The repeated go
    // in between therefore does not restart the wait.
    timers->advance(299);
    EXPECT_FALSE(st->shell()->infoPopupStep().has_value());
    st->shell()->go(FlowStep::connect); // within the 0.3 seconds: no second pop-up
    timers->advance(1);
    EXPECT_EQ(st->shell()->infoPopupStep(), FlowStep::connect);
    st->shell()->dismissInfoPopup();
    // Long enough for a second pop-up to show if the repeated go had queued one.
    timers->advance(1000);
    EXPECT_FALSE(st->shell()->infoPopupStep().has_value());
    EXPECT_TRUE(steps.isEmpty());

    // Still visited after a restart.
    stop();
    st = &start();
    st->shell()->go(FlowStep::connect);
    timers->advance(1000);
    EXPECT_EQ(st->shell()->step(), FlowStep::connect);
    EXPECT_FALSE(st->shell()->infoPopupStep().has_value());
}

TEST_F(AppStateTest, TheEnrichAndSearchStepsRefreshWhatTheyShow)
{
    AppState& st = start();
    // The cleanup step is not the cleanup screen: it refreshes nothing, while arriving at that
    // screen runs four steps.
    const std::pair<FlowStep, QStringList> cases[] = {
        {FlowStep::enrich, {"refreshEnrichTodo"}},
        {FlowStep::search, {"refreshResults"}},
        {FlowStep::cleanup, {}},
    };
    for (const auto& [stepTo, expected] : cases) {
        steps.clear();
        st.shell()->go(stepTo);
        EXPECT_EQ(steps, expected) << rawValue(stepTo);
    }
    // A number outside the known steps is ignored, so the last valid step stays.
    st.shell()->go(99); // no such step
    EXPECT_EQ(st.shell()->step(), FlowStep::cleanup);
}

TEST_F(AppStateTest, FinishingTheLaunchEndsTheSplash)
{
    AppState& st = start();
    EXPECT_TRUE(st.shell()->launching());
    st.shell()->finishLaunch();
    EXPECT_FALSE(st.shell()->launching());
}

TEST_F(AppStateTest, BrowseSizesAreClampedPublishedAndSaved)
{
    AppState& st = start();
    struct Case {
        // The functions refer to the live state object, so the value is read after the change and
        // not when the table is built.
        std::function<void()> change;
        std::function<double()> value;
        const char* key;
        double expected;
    };
    // The cases run in order on one state object. The first bump turns 1.0 into 1.15; 1.6 + 0.15
    // would be 1.75 and is held at 1.6; 0.75 - 0.15 would be 0.6 and is held at 0.7. A column
    // width of 100 is raised to 190 while 333 is kept, and a preview width of 900 is cut to 520.
    const Case cases[] = {
        {[&] { st.shell()->bumpIconScale(0.15); }, [&] { return st.shell()->browseIconScale(); }, "korvane.browseIconScale", 1.15},
        {[&] { st.shell()->publishBrowseIconScale(1.6), st.shell()->bumpIconScale(0.15); }, [&] { return st.shell()->browseIconScale(); },
         "korvane.browseIconScale", 1.6},
        {[&] { st.shell()->publishBrowseIconScale(0.75), st.shell()->bumpIconScale(-0.15); }, [&] { return st.shell()->browseIconScale(); },
         "korvane.browseIconScale", 0.7},
        {[&] { st.shell()->setBrowseColumnWidth(100); }, [&] { return st.shell()->browseColumnWidth(); }, "korvane.browseColumnWidth",
         190},
        {[&] { st.shell()->setBrowseColumnWidth(333); }, [&] { return st.shell()->browseColumnWidth(); }, "korvane.browseColumnWidth",
         333},
        {[&] { st.shell()->setBrowsePreviewWidth(900); }, [&] { return st.shell()->browsePreviewWidth(); },
         "korvane.browsePreviewWidth", 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.change();
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
        // The setting must hold the clamped number, not the requested one.
        EXPECT_DOUBLE_EQ(settings().real(c.key), c.expected);
    }

    st.shell()->toggleBrowsePreview();
    EXPECT_FALSE(st.shell()->showBrowsePreview());
    EXPECT_EQ(settings().flag("korvane.showBrowsePreview"), false);
    st.shell()->toggleBrowsePreview();
    EXPECT_EQ(settings().flag("korvane.showBrowsePreview"), true);

    // The saved sizes are what the next start reads.
    stop();
    EXPECT_DOUBLE_EQ(start().shell()->browsePreviewWidth(), 520);
}
