// The main window as a person sees it: the root view over a real state object
// (with a manual clock), in light and dark, at a wide and a narrow width, with
// a sheet and a toast. Set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Assistant/AssistantState.h"
#include "Model/Engines/AgentTools.h"
#include "Model/Search/PaletteState.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

// The pointer areas under `from` (shown) that light up as the pointer comes.
void hoverAreas(QQuickItem* from, QList<QQuickItem*>& out)
{
    if (!from || !from->isVisible())
        return;
    if (from->inherits("QQuickMouseArea") && from->property("hoverEnabled").toBool())
        out << from;
    for (QQuickItem* c : from->childItems())
        hoverAreas(c, out);
}

// The name of `item` or of its nearest named ancestor.
QString nameOf(QQuickItem* item)
{
    for (QQuickItem* p = item; p; p = p->parentItem())
        if (!p->objectName().isEmpty())
            return p->objectName();
    return item->metaObject()->className();
}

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

// The chat and the quick search dim the window beneath them: the pointer over
// the dimmed bar (at a narrow size, where the chat's panel reaches over it)
// lights none of its buttons up and brings up none of their tips over the
// panel.
TEST_F(ShellWindowTest, ThePointerOverTheChatOrTheQuickSearchReachesNothingBeneath)
{
    // An assistant app, so the chat can open.
    const QString bin = home.home() + "/.local/bin";
    ASSERT_TRUE(writeFile(bin + "/claude", "#!/bin/sh\ncat > /dev/null\necho 'Done.'\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(bin + "/claude").constData(), 0755), 0);
    AgentTools::setFixedFoldersForTest(QStringList{});
    AgentTools::clearCacheForTest();
    const auto restore = qScopeGuard([] {
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
    });
    QQuickWindow* w = open(true, "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->setLaunching(false);
    state->shell()->setShowWalkthrough(false);
    w->resize(1000, 700);
    settle(400);
    QList<QQuickItem*> bar;
    hoverAreas(find<QQuickItem>("topNav"), bar);
    ASSERT_FALSE(bar.isEmpty());

    const struct {
        const char* what;
        std::function<void()> open;
        const char* view;
        std::function<void()> close;
    } cases[] = {
        {"the chat", [&] { state->assistant()->askKorvane(QVariant()); }, "chatView",
         [&] { state->assistant()->closeChat(); }},
        {"the quick search", [&] { state->palette()->setPaletteOpen(true); }, "spotlightPalette",
         [&] { state->palette()->setPaletteOpen(false); }},
    };
    for (const auto& c : cases) {
        c.open();
        settle(500);
        QQuickItem* view = item(c.view);
        ASSERT_TRUE(view && view->isVisible()) << c.what;
        QStringList reached;
        for (QQuickItem* area : bar) {
            QTest::mouseMove(w, QPoint(w->width() / 2, w->height() - 4));
            settle(30);
            QTest::mouseMove(w, area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint());
            settle(30);
            QList<QQuickItem*> all;
            hoverAreas(w->contentItem(), all);
            for (QQuickItem* a : all)
                if (a->property("containsMouse").toBool() && !view->isAncestorOf(a))
                    reached << nameOf(a);
        }
        EXPECT_TRUE(reached.isEmpty()) << c.what << " lets the pointer reach: " << reached.join(", ").toStdString();
        c.close();
        settle(400);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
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
