// The main window as a person sees it: the root view over a real state object
// (with a manual clock), in light and dark, at a wide and a narrow width, with
// a sheet and a toast. Set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

namespace {

TEST_F(ShellWindowTest, FirstStartShowsTheSplashOverOnboardingWithoutTheBar)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(false, scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(Vesperin::instance()->dark(), scheme == "dark");
        EXPECT_EQ(w->color(), Vesperin::token("pageBg")->resolve(scheme == "dark"));
        EXPECT_FALSE(find<QQuickItem>("topNav")->isVisible());
        EXPECT_TRUE(find<QQuickItem>("splash")->isVisible());
        shot(w, "first-start-splash-" + scheme);
        // The splash ends after 2.4 seconds and fades for 0.55.
        settle(2400 + 700);
        EXPECT_FALSE(state->shell()->launching());
        EXPECT_FALSE(find<QQuickItem>("splash")->property("active").toBool());
        shot(w, "first-start-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(ShellWindowTest, TheStripShowsWhenItFitsElseTheMenu)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w);
        state->shell()->setLaunching(false);
        auto* nav = find<QQuickItem>("topNav");
        ASSERT_TRUE(nav->isVisible());
        w->resize(1900, 900);
        settle(100);
        EXPECT_TRUE(nav->property("stripFits").toBool())
            << nav->property("stripWidth").toDouble() << " > " << nav->property("slotWidth").toDouble();
        shot(w, "home-wide-" + scheme);
        w->resize(1180, 800);
        settle(100);
        EXPECT_FALSE(nav->property("stripFits").toBool());
        shot(w, "home-narrow-" + scheme);

        // The tabs follow the screen the state names.
        state->shell()->goScreen("find");
        settle(50);
        EXPECT_EQ(nav->property("screen").toString(), "find");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(ShellWindowTest, SheetsFollowTheirFlagsAndTheToastClearsOnTheClock)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w);
        state->shell()->setLaunching(false);
        w->resize(1320, 880);
        auto* sheet = this->sheet("bundles.packageOpen");
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->property("visible").toBool());
        state->bundles()->setPackageOpen(true);
        state->shell()->flashToast("Package saved to Downloads");
        settle(300);
        EXPECT_TRUE(sheet->property("visible").toBool());
        auto* toast = find<QQuickItem>("toast");
        EXPECT_TRUE(toast->isVisible());
        shot(w, "sheet-and-toast-" + scheme);

        // The toast goes 2.3 seconds later by the state's clock.
        timers->advance(2299);
        settle(20);
        EXPECT_TRUE(toast->isVisible());
        timers->advance(1);
        settle(20);
        EXPECT_FALSE(toast->isVisible());

        // Dismissing the sheet resets its flag.
        QMetaObject::invokeMethod(sheet, "close");
        settle(300);
        EXPECT_FALSE(state->bundles()->packageOpen());

        // The vault sheet is up exactly while a path is set.
        auto* vault = this->sheet("vault.unlockVaultPath");
        state->vault()->setUnlockVaultPath(QString("/v/a.kvt"));
        settle(50);
        EXPECT_TRUE(vault->property("visible").toBool());
        QMetaObject::invokeMethod(vault, "close");
        settle(300);
        EXPECT_TRUE(state->vault()->unlockVaultPath().isEmpty());

        // Two overlays at once: the later one in the table lies on top.
        state->sources()->setIndexPopupOpen(true);
        state->assistant()->setChatOpen(true);
        settle(50);
        auto* index = item("overlay:IndexPopup");
        auto* chat = item("overlay:ChatView");
        ASSERT_TRUE(index && chat);
        EXPECT_TRUE(index->property("active").toBool());
        EXPECT_TRUE(chat->property("active").toBool());
        EXPECT_GT(chat->z(), index->z());

        // A flag of a feature object ("palette.paletteOpen") presents its overlay too.
        auto* palette = item("overlay:SpotlightPalette");
        ASSERT_TRUE(palette);
        EXPECT_FALSE(palette->property("active").toBool());
        state->palette()->setPaletteOpen(true);
        settle(50);
        EXPECT_TRUE(palette->property("active").toBool());
        state->palette()->setPaletteOpen(false);
        settle(50);
        EXPECT_FALSE(palette->property("active").toBool());
        // An overlay presented by a feature object's flag.
        auto* feed = item("overlay:EnrichFeedDrawer");
        ASSERT_TRUE(feed);
        EXPECT_FALSE(feed->property("active").toBool());
        state->enrichment()->setEnrichFeedOpen(true);
        settle(50);
        EXPECT_TRUE(feed->property("active").toBool());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Titles from data keep their "&": the narrow window's menu lists the
// screens by name.
TEST_F(ShellWindowTest, TheNarrowMenuShowsScreenTitlesAsTheyAreWritten)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w);
        state->shell()->setLaunching(false);
        state->shell()->setShowWalkthrough(false);
        w->resize(1180, 800);
        settle(100);
        auto* menu = find("navMenu");
        ASSERT_TRUE(menu);
        QMetaObject::invokeMethod(menu, "open");
        settle(300);
        auto* list = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(list);
        QList<std::pair<QString, QRectF>> texts;
        visibleTexts(list, list, texts);
        QStringList shownTitles;
        for (const auto& t : texts)
            shownTitles << t.first;
        EXPECT_TRUE(shownTitles.contains("Package & transfer")) << shownTitles.join(" | ").toStdString();
        for (const QString& t : shownTitles)
            EXPECT_FALSE(t.contains("  ")) << t.toStdString();
        shot(w, "nav-menu-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

} // namespace

// The first visit of a step of the guided flow shows its pop-up over the
// window 0.3 seconds later; "Got it" puts it away, and the step never shows
// it again.
TEST_F(ShellWindowTest, AStepsFirstVisitShowsItsPopUpUntilGotIt)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QQuickItem* popup = item("infoPopup");
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isVisible());
    state->shell()->go(FlowStep::enrich);
    timers->advance(299);
    settle(50);
    EXPECT_FALSE(popup->isVisible());
    timers->advance(1);
    settle(100);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(findItem(popup, "infoPopupTitle")->property("text").toString(), "Prep for AI");
    EXPECT_TRUE(findItem(popup, "infoPopupBody")->property("text").toString().startsWith("Korvane reads a little"));
    shot(w, "info-popup-light");

    QQuickItem* gotIt = findItem(popup, "infoPopupDismiss");
    ASSERT_TRUE(gotIt);
    QTest::mouseClick(w, Qt::LeftButton, {}, gotIt->mapToScene(QPointF(gotIt->width() / 2, gotIt->height() / 2)).toPoint());
    settle(100);
    EXPECT_FALSE(state->shell()->infoPopupStep().has_value());
    EXPECT_FALSE(popup->isVisible());
    state->shell()->go(FlowStep::enrich);
    timers->advance(1000);
    settle(50);
    EXPECT_FALSE(popup->isVisible()) << "once per step";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
