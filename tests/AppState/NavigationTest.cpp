// Screens and navigation: what each screen refreshes on arrival, the guided
// flow's first-visit pop-ups, the launch splash and the browse sizes.
#include "AppStateFixture.h"

#include "Model/Models/CleanupRecords.h"

TEST_F(AppStateTest, EachScreenStartsItsOwnRefreshOnEveryArrival)
{
    AppState& st = start();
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
        for (int visit = 0; visit < 2; ++visit) {
            st.setMoreMenuOpen(true);
            steps.clear();
            st.goScreen(target);
            EXPECT_EQ(st.screen(), target);
            EXPECT_FALSE(st.moreMenuOpen());
            const auto it = refreshes.find(target);
            EXPECT_EQ(steps, it == refreshes.end() ? QStringList() : it->second);
        }
    }
}

TEST_F(AppStateTest, TheCleanupScreenLoadsOnceThenRefreshesTheSpaceOnly)
{
    AppState& st = start();
    st.cleanup()->setCleanupData(CleanupData{});
    steps.clear();
    st.goScreen(AppScreen::cleanup);
    EXPECT_EQ(steps, (QStringList{"refreshCleanupSpace", "refreshTrashInfo", "reloadCleanupRows", "refreshGlacier"}));
}

TEST_F(AppStateTest, TheOpenCleanupScreenFollowsTheIndex)
{
    AppState& st = start();
    st.cleanup()->setCleanupData(CleanupData{});
    // Elsewhere a change of the index leaves the clean-up screen alone.
    st.goScreen(AppScreen::home);
    steps.clear();
    Q_EMIT st.sources()->indexChanged();
    Q_EMIT st.sources()->fullScanFinished();
    EXPECT_FALSE(steps.contains("reloadCleanupRows"));
    EXPECT_FALSE(steps.contains("loadCleanup"));
    // On it, a refresh that changed the index reads its figures and rows again.
    st.goScreen(AppScreen::cleanup);
    for (const char* what : {"index changed", "scan finished"}) {
        SCOPED_TRACE(what);
        steps.clear();
        if (QByteArray(what) == "index changed")
            Q_EMIT st.sources()->indexChanged();
        else
            Q_EMIT st.sources()->fullScanFinished();
        EXPECT_TRUE(steps.contains("loadCleanup"));
        EXPECT_TRUE(steps.contains("reloadCleanupRows"));
    }
}

TEST_F(AppStateTest, ScreensCanBeChosenByTheirRawNameOnly)
{
    AppState& st = start();
    st.goScreen(QString("guide"));
    EXPECT_EQ(st.screen(), AppScreen::guide);
    st.goScreen(QString("Guide"));
    st.goScreen(QString("nowhere"));
    EXPECT_EQ(st.screen(), AppScreen::guide);
}

TEST_F(AppStateTest, AStepShowsItsPopupOnItsFirstVisitOnly)
{
    AppState* st = &start();
    timers->advance(200); // past the palette's first refresh
    steps.clear();
    st->go(FlowStep::connect);
    EXPECT_EQ(st->step(), FlowStep::connect);
    EXPECT_EQ(settings().flag("korvane.visited.4"), true);
    timers->advance(299);
    EXPECT_FALSE(st->infoPopupStep().has_value());
    st->go(FlowStep::connect); // within the 0.3 seconds: no second pop-up
    timers->advance(1);
    EXPECT_EQ(st->infoPopupStep(), FlowStep::connect);
    st->dismissInfoPopup();
    timers->advance(1000);
    EXPECT_FALSE(st->infoPopupStep().has_value());
    EXPECT_TRUE(steps.isEmpty());

    // Still visited after a restart.
    stop();
    st = &start();
    st->go(FlowStep::connect);
    timers->advance(1000);
    EXPECT_EQ(st->step(), FlowStep::connect);
    EXPECT_FALSE(st->infoPopupStep().has_value());
}

TEST_F(AppStateTest, TheEnrichAndSearchStepsRefreshWhatTheyShow)
{
    AppState& st = start();
    const std::pair<FlowStep, QStringList> cases[] = {
        {FlowStep::enrich, {"refreshEnrichTodo"}},
        {FlowStep::search, {"refreshResults"}},
        {FlowStep::cleanup, {}},
    };
    for (const auto& [stepTo, expected] : cases) {
        steps.clear();
        st.go(stepTo);
        EXPECT_EQ(steps, expected) << rawValue(stepTo);
    }
    st.go(99); // no such step
    EXPECT_EQ(st.step(), FlowStep::cleanup);
}

TEST_F(AppStateTest, FinishingTheLaunchEndsTheSplash)
{
    AppState& st = start();
    EXPECT_TRUE(st.launching());
    st.finishLaunch();
    EXPECT_FALSE(st.launching());
}

TEST_F(AppStateTest, BrowseSizesAreClampedPublishedAndSaved)
{
    AppState& st = start();
    struct Case {
        std::function<void()> change;
        std::function<double()> value;
        const char* key;
        double expected;
    };
    const Case cases[] = {
        {[&] { st.bumpIconScale(0.15); }, [&] { return st.browseIconScale(); }, "korvane.browseIconScale", 1.15},
        {[&] { st.publishBrowseIconScale(1.6), st.bumpIconScale(0.15); }, [&] { return st.browseIconScale(); },
         "korvane.browseIconScale", 1.6},
        {[&] { st.publishBrowseIconScale(0.75), st.bumpIconScale(-0.15); }, [&] { return st.browseIconScale(); },
         "korvane.browseIconScale", 0.7},
        {[&] { st.setBrowseColumnWidth(100); }, [&] { return st.browseColumnWidth(); }, "korvane.browseColumnWidth",
         190},
        {[&] { st.setBrowseColumnWidth(333); }, [&] { return st.browseColumnWidth(); }, "korvane.browseColumnWidth",
         333},
        {[&] { st.setBrowsePreviewWidth(900); }, [&] { return st.browsePreviewWidth(); },
         "korvane.browsePreviewWidth", 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.change();
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
        EXPECT_DOUBLE_EQ(settings().real(c.key), c.expected);
    }

    st.toggleBrowsePreview();
    EXPECT_FALSE(st.showBrowsePreview());
    EXPECT_EQ(settings().flag("korvane.showBrowsePreview"), false);
    st.toggleBrowsePreview();
    EXPECT_EQ(settings().flag("korvane.showBrowsePreview"), true);

    // The saved sizes are what the next start reads.
    stop();
    EXPECT_DOUBLE_EQ(start().browsePreviewWidth(), 520);
}
