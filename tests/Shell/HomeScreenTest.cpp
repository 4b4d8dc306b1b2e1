// Home inside the main window over a small library: the figures, the feature
// carousel turning on the manual clock, a card opening its screen; the tour
// over Home driven by its own buttons; the user guide with a section open.
// Light and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Models/Format.h"

#include <QAccessible>
#include <QTest>

namespace {

// Drives Home by item name: openHome gives a quiet window, click sends real mouse events, and
// timers->advance moves the carousel while settle only lets the window catch up. A test that goes
// through kSchemes ends each pass with engine.reset() and then stop(), so the next openHome builds
// its window anew.
class HomeScreenTest : public ShellWindowTest {
protected:
    // Called once before the first window opens; both schemes then expect the same count. The 1234
    // entries run from note-0.txt to note-1233.txt, and a count above a thousand lets the figure
    // on Home be checked in its grouped form.
    void fillLibrary()
    {
        QList<ScannedFile> files;
        for (int i = 0; i < 1234; ++i)
            files << fileEntry(QString("%1/Documents/note-%2.txt").arg(home.home()).arg(i), 100 + i);
        addFiles(files);
    }

    // The main window on Home, launch over.
    QQuickWindow* openHome(const QString& scheme)
    {
        // A null window is handed back instead of asserted here, because GoogleTest's fatal
        // assertions need a function returning void. Callers assert it themselves before they
        // touch any item.
        QQuickWindow* w = open(true, scheme);
        if (!w)
            return nullptr;
        // Launch and tour are switched off by hand, so Home is what the tests see and click. Tests
        // of the tour bring it back with replayWalkthrough().
        state->shell()->setLaunching(false);
        state->shell()->setShowWalkthrough(false);
        // Nothing set up that sends data away (the fixture's Slack account has a workspace).
        state->slack()->setConnections({});
        // This wait does not turn the carousel, which follows the manual clock: card 0 is still
        // the current one afterwards.
        settle(700);
        return w;
    }

    // Presses the centre of the named item. The ASSERT leaves only this helper: the failure is
    // recorded, but the calling test runs on with its next line.
    void click(QQuickWindow* w, const QString& name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it && it->isVisible()) << name.toStdString();
        // The event goes to the window at that point, not to the item, so the item has to lie
        // inside the window and uncovered. In the guide, reveal() scrolls it there first.
        QTest::mouseClick(w, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(60);
    }

    // Scrolls the guide so that the item is in the window.
    void reveal(const QString& name)
    {
        QQuickItem* page = item("guidePage");
        QQuickItem* it = item(name);
        ASSERT_TRUE(page && it) << name.toStdString();
        // The position is taken relative to the scrolled content, so it does not depend on how far
        // the page is scrolled already.
        QQuickItem* content = page->property("contentItem").value<QQuickItem*>();
        const qreal y = it->mapToItem(content, QPointF(0, 0)).y();
        // A page taller than its content would give a negative limit, and std::clamp is undefined
        // when its upper bound is below its lower one; hence the floor of 0.
        const qreal maxY = std::max<qreal>(0, page->property("contentHeight").toReal() - page->height());
        // Leaves 80 pixels above the item where the page allows it. With a maxY of 1300, an item
        // at 50 scrolls to 0, one at 600 to 520, and one at 1900 to 1300.
        page->setProperty("contentY", std::clamp<qreal>(y - 80, 0, maxY));
        settle(60);
    }

    // A missing item and an item without text both read as an empty string.
    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    // False for a hidden item as well as for a missing one. Where a test needs the item to be gone
    // altogether, it checks item() itself.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }
    HomeState& homeState() { return *state->home(); }
};

TEST_F(HomeScreenTest, HomeShowsFiguresAndTurnsItsCards)
{
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("homeScreen")) << g_shellWarnings.join("\n").toStdString();
        // The figures are read only once the facts have counted the whole library; before that the
        // text on Home could still lag behind.
        ASSERT_TRUE(waitUntil([&] { return state->facts()->totalIndexed() == 1234; }));
        settle(100);
        EXPECT_EQ(textOf("statValue:findable files"), groupedNumber(1234));
        EXPECT_EQ(textOf("statValue:saved"), "—");
        EXPECT_NE(textOf("statValue:index size"), "—");
        // Fourteen cards without an external drive; the rotation on the clock.
        EXPECT_EQ(homeState().cards()->count(), 14);
        EXPECT_TRUE(homeState().rotating());
        EXPECT_EQ(homeState().cardIndex(), 0);
        shots(w, "home-" + scheme);
        // Exactly one interval has to turn exactly one card, from 0 to 1. The longer settle that
        // follows lets the change finish drawing before the screenshot.
        timers->advance(HomeState::rotationIntervalMs);
        settle(600);
        EXPECT_EQ(homeState().cardIndex(), 1);
        EXPECT_TRUE(shown("featureCard:File Collections"));
        shot(w, "home-second-card-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Left open with the pointer resting on the cards, the carousel turns one
// round and rests (the cards changing under the pointer are no one at the
// window); the pointer moving again turns it on from there.
TEST_F(HomeScreenTest, TheCarouselRestsUnderAPointerThatDoesNotMove)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QQuickItem* carousel = item("featureCarousel");
    ASSERT_TRUE(carousel);
    // Half-way across and 100 pixels below the carousel's top edge, turned into window coordinates
    // for the mouse events.
    const QPoint over = carousel->mapToScene(QPointF(carousel->width() / 2, 100)).toPoint();
    QTest::mouseMove(w, over);
    settle(100);
    ASSERT_TRUE(homeState().rotating());
    const int cards = homeState().cards()->count();
    // At most one turn for each card, so a carousel that never rests ends the loop too and fails
    // the check below it.
    for (int turn = 0; turn < cards && homeState().rotating(); ++turn) {
        timers->advance(HomeState::rotationIntervalMs);
        settle(600); // the card's fade, drawn under the resting pointer
    }
    EXPECT_FALSE(homeState().rotating());
    const int rested = homeState().cardIndex();
    // Three more intervals without a change show that the rotation has really stopped and is not
    // just late by one turn.
    timers->advance(3 * HomeState::rotationIntervalMs);
    settle(100);
    EXPECT_EQ(homeState().cardIndex(), rested);
    // The offset matters: the pointer has to arrive at a different position to count as moved.
    QTest::mouseMove(w, over + QPoint(12, 8));
    settle(100);
    EXPECT_TRUE(homeState().rotating());
    timers->advance(HomeState::rotationIntervalMs);
    settle(100);
    // The remainder covers a rest on the last card: with 14 cards, card 13 is followed by card 0.
    EXPECT_EQ(homeState().cardIndex(), (rested + 1) % cards);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A card chosen by a press on its dot that moves no keys (a screen reader's
// or a voice command's) stays for its "Open" to be pressed, however many
// turns pass; the pointer moving again turns the cards on from there.
TEST_F(HomeScreenTest, ACardChosenByAPressOnItsDotStaysForItsOpen)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(homeState().rotating());
    // Dots count from 0, so this is the twelfth card. The press goes through the accessibility
    // interface, with no mouse or key event that could itself influence the rotation.
    QAccessibleInterface* dot = QAccessible::queryAccessibleInterface(item("pageDot:11"));
    ASSERT_TRUE(dot && dot->actionInterface());
    EXPECT_EQ(dot->text(QAccessible::Name), "Encrypt");
    dot->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(100);
    EXPECT_EQ(homeState().cardIndex(), 11);
    // If the cards still turned, three intervals would lead from 11 over 12 and 13 to 0, so an
    // unchanged 11 cannot come about by a full round.
    timers->advance(3 * HomeState::rotationIntervalMs);
    settle(600);
    EXPECT_EQ(homeState().cardIndex(), 11);
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(item("featureCard:Encrypt"));
    ASSERT_TRUE(card && card->actionInterface());
    EXPECT_EQ(card->text(QAccessible::Name), "Open Encrypt");
    EXPECT_FALSE(card->state().invisible);
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(300);
    EXPECT_EQ(state->shell()->screen(), AppScreen::encrypt);

    // Back on Home, a dot chosen and then the pointer moved: the turns go on.
    state->shell()->goScreen("home");
    settle(300);
    // Queried afresh, because the screen was left in between and the earlier interface may belong
    // to an item that is gone.
    dot = QAccessible::queryAccessibleInterface(item("pageDot:4"));
    ASSERT_TRUE(dot && dot->actionInterface());
    dot->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(100);
    QQuickItem* carousel = item("featureCarousel");
    ASSERT_TRUE(carousel);
    const QPoint over = carousel->mapToScene(QPointF(carousel->width() / 2, 100)).toPoint();
    // The first move only brings the pointer onto the carousel; the second, a little further on,
    // is the movement over the cards that starts them again.
    QTest::mouseMove(w, over);
    settle(50);
    QTest::mouseMove(w, over + QPoint(10, 6));
    settle(100);
    EXPECT_TRUE(homeState().rotating());
    timers->advance(HomeState::rotationIntervalMs);
    settle(100);
    // One interval after the dot for card 4, the turns continue from the chosen card and not from
    // the first.
    EXPECT_EQ(homeState().cardIndex(), 5);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The damaged file is written once and has to last through both schemes. That works because the
// rebuild button only stores a request and asks for a restart; the index file is not replaced
// within the running test.
TEST_F(HomeScreenTest, ADamagedIndexIsSaidOnHomeWithItsRebuild)
{
    // A run of x bytes lacks the header every SQLite database starts with, so the file exists but
    // cannot be read as an index. It has to be in place before the window opens.
    ASSERT_TRUE(writeFile(SQLiteStore::defaultPath(), QByteArray(20000, 'x')));
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(state->facts()->indexDamaged());
        EXPECT_TRUE(shown("indexDamaged"));
        EXPECT_TRUE(textOf("indexDamagedText").startsWith("The index can't be read"));
        shots(w, "home-damaged-index-" + scheme);
        bool restarted = false;
        // Stands in for starting a second process: it notes the call and, as the value of the
        // assignment, returns true for success. quitApp is emptied as well, so that the restart
        // does not end the test program.
        state->shell()->startNewInstance = [&] { return restarted = true; };
        state->shell()->quitApp = [] {};
        click(w, "rebuildIndex");
        EXPECT_TRUE(waitUntil([&] { return restarted; }));
        EXPECT_TRUE(settings().boolValue(IndexRepair::rebuildIndexKey));
        // The request outlives the window, so it is taken back here; otherwise the next scheme
        // would start with a rebuild already pending.
        settings().remove(IndexRepair::rebuildIndexKey);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
    // A readable index shows no such word.
    QFile::remove(SQLiteStore::defaultPath());
    // The file has just been deleted, so this start finds no index at all, which must not be
    // reported as damage. One scheme is enough for that.
    QQuickWindow* w = openHome(kSchemes.first());
    ASSERT_TRUE(w);
    EXPECT_FALSE(state->facts()->indexDamaged());
    EXPECT_FALSE(shown("indexDamaged"));
}

// Goes through the ways from Home into a feature: a dot and then its card, the search entry, and
// cards brought up with showCard. Each return to Home starts at card 0 again, so the wanted card
// has to be chosen anew every time.
TEST_F(HomeScreenTest, DotsAndCardsOpenTheirFeature)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w);
    click(w, "pageDot:2");
    // click() waits only briefly; the extra time lets the chosen card take its place before it is
    // clicked itself.
    settle(500);
    EXPECT_EQ(homeState().cardIndex(), 2);
    click(w, "featureCard:Sources");
    EXPECT_EQ(state->shell()->screen(), AppScreen::locations);
    EXPECT_FALSE(homeState().rotating()) << "leaving Home ends the rotation";

    state->shell()->goScreen("home");
    settle(300);
    EXPECT_EQ(homeState().cardIndex(), 0) << "Home starts again at the first card";
    click(w, "findEntry");
    EXPECT_EQ(state->shell()->screen(), AppScreen::find);

    state->shell()->goScreen("home");
    settle(300);
    homeState().showCard(11);
    settle(500);
    click(w, "featureCard:Encrypt");
    EXPECT_EQ(state->shell()->screen(), AppScreen::encrypt);
    EXPECT_TRUE(item("encryptScreen"));

    state->shell()->goScreen("home");
    settle(300);
    homeState().showCard(12);
    settle(500);
    click(w, "featureCard:Cloud Drives");
    EXPECT_EQ(state->shell()->screen(), AppScreen::cloud);
    EXPECT_TRUE(item("cloudDrivesScreen"));

    state->shell()->goScreen("home");
    settle(300);
    homeState().showCard(6);
    settle(500);
    click(w, "featureCard:Studio");
    EXPECT_EQ(state->shell()->screen(), AppScreen::studio);
    EXPECT_TRUE(item("studioScreen"));
    // Checks that Studio has opened its own screen and that no placeholder is shown in its stead.
    EXPECT_FALSE(item("placeholderScreen"));
}

// Where the on-device model cannot run at all, "Prep for AI" is locked on the
// carousel and in the bar: it says why, and a click only explains.
TEST_F(HomeScreenTest, PrepForAIIsLockedWhereTheOnDeviceModelCannotRun)
{
    // Has to be set before openHome, since the services are adjusted while the state is being
    // started.
    adjustServices = [](AppServices& s) { s.onDeviceCapable = false; };
    const QString why = QString::fromUtf8("This computer can’t run the on-device model (needs a 64-bit x86 processor).");
    QQuickWindow* w = openHome("dark");
    ASSERT_TRUE(w);
    homeState().showCard(4);
    settle(600);
    QQuickItem* card = item("featureCard:Prep for AI");
    ASSERT_TRUE(card && card->isVisible());
    EXPECT_TRUE(card->property("locked").toBool());
    // The dimming is compared with a tolerance, and only after the long settle, because the
    // opacity also changes while a card fades in.
    EXPECT_NEAR(card->opacity(), 0.85, 0.01);
    QStringList texts;
    // Collects the visible texts anywhere inside the card. The type is matched by its class name,
    // which avoids including Qt's private header for it.
    for (QQuickItem* t : card->findChildren<QQuickItem*>())
        if (t->inherits("QQuickText") && t->isVisible())
            texts << t->property("text").toString();
    EXPECT_TRUE(texts.contains(why)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Requires the on-device model"));
    EXPECT_FALSE(texts.contains("Open"));
    shot(w, "home-prep-locked-dark");

    click(w, "featureCard:Prep for AI");
    EXPECT_EQ(state->shell()->screen(), AppScreen::home) << "a locked card stays on Home";
    EXPECT_EQ(state->shell()->toastMsg().value_or(""), why);

    // The bar's entry is locked too: in the strip when it fits, else in its menu.
    state->shell()->setToastMsg(std::nullopt);
    // The window's width decides which branch runs. The toast was cleared just before, so the same
    // sentence found here must come from the tab and not from the earlier click on the card.
    if (shown("navTab:enrich")) {
        click(w, "navTab:enrich");
        EXPECT_EQ(state->shell()->toastMsg().value_or(""), why);
    } else {
        click(w, "navMenuButton");
        QObject* menu = w->findChild<QObject*>("navMenu");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = nullptr;
        // The entry may be created only as the menu opens, so it is looked up again on each try,
        // and the lambda keeps the last result for the checks below.
        ASSERT_TRUE(waitUntil([&] { return (entry = item("menuEntry:Prep for AI")) && entry->isVisible(); }));
        EXPECT_FALSE(entry->isEnabled());
        EXPECT_EQ(entry->property("symbol").toString(), "lock.fill");
        // Closed before the test goes on, so that the open menu does not take the click meant for
        // the next card.
        QMetaObject::invokeMethod(menu, "close");
        settle(200);
    }
    EXPECT_EQ(state->shell()->screen(), AppScreen::home) << "the bar's entry is locked too";

    // The other cards open as before.
    homeState().showCard(5);
    settle(600);
    click(w, "featureCard:AI Insights");
    EXPECT_EQ(state->shell()->screen(), AppScreen::insights);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Where it can run, the card opens the Prep for AI screen.
TEST_F(HomeScreenTest, PrepForAIOpensWhereTheOnDeviceModelCanRun)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w);
    homeState().showCard(4);
    settle(600);
    ASSERT_TRUE(item("featureCard:Prep for AI"));
    EXPECT_FALSE(item("featureCard:Prep for AI")->property("locked").toBool());
    click(w, "featureCard:Prep for AI");
    EXPECT_EQ(state->shell()->screen(), AppScreen::enrich);
}

// walkthroughStep() counts from 0 and the counter on the card from 1: step 1 reads "2 / 9", and
// the closing card is step 8.
TEST_F(HomeScreenTest, TourOverHomeRunsOnItsButtons)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w);
        state->shell()->replayWalkthrough();
        settle(400);
        ASSERT_TRUE(shown("walkthroughCard")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(textOf("walkthroughCounter"), "1 / 9");
        EXPECT_EQ(textOf("walkthroughTitle"), "Welcome to Korvane");
        EXPECT_FALSE(shown("walkthroughBack"));
        EXPECT_EQ(item("walkthroughNext")->property("title").toString(), "Next");
        shots(w, "walkthrough-welcome-" + scheme);

        click(w, "walkthroughNext");
        EXPECT_EQ(textOf("walkthroughCounter"), "2 / 9");
        EXPECT_EQ(textOf("walkthroughTitle"), "Find anything");
        EXPECT_TRUE(shown("takeMeThere"));
        EXPECT_TRUE(shown("walkthroughBack"));
        shots(w, "walkthrough-topic-" + scheme);

        // A click on the dimmed window changes nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(40, 400));
        settle(60);
        // Still step 1: the click beside the card neither advanced the tour nor reached the Home
        // screen beneath.
        EXPECT_EQ(state->shell()->walkthroughStep(), 1);
        EXPECT_EQ(state->shell()->screen(), AppScreen::home);

        // Does two things at once: it opens the screen the card speaks of and moves the tour on to
        // its next card. Back then returns to the earlier card.
        click(w, "takeMeThere");
        EXPECT_EQ(state->shell()->screen(), AppScreen::find);
        EXPECT_EQ(textOf("walkthroughTitle"), "Prep for AI");
        click(w, "walkthroughBack");
        EXPECT_EQ(textOf("walkthroughTitle"), "Find anything");

        // Starts at step 1 here, so seven clicks on Next lead to the closing card without
        // finishing the tour.
        while (state->shell()->walkthroughStep() < 8)
            click(w, "walkthroughNext");
        EXPECT_EQ(textOf("walkthroughTitle"), "You're all set");
        EXPECT_EQ(item("walkthroughNext")->property("title").toString(), "Get started");
        shot(w, "walkthrough-closing-" + scheme);
        // Leaving through the guide counts as finishing: the tour closes, is stored as seen, and
        // the guide becomes the screen.
        click(w, "openUserGuide");
        EXPECT_FALSE(state->shell()->showWalkthrough());
        EXPECT_TRUE(Settings().boolValue(SettingsKeys::walkthroughSeen));
        EXPECT_EQ(state->shell()->screen(), AppScreen::guide);

        // "…" → "Replay walkthrough": the tour again from its welcome card, seen or not.
        QObject* replay = find("menuEntry:Replay walkthrough");
        ASSERT_TRUE(replay);
        // Emits the entry's signal by name, which acts as choosing it would, without opening the
        // menu first.
        QMetaObject::invokeMethod(replay, "triggered");
        settle(300);
        EXPECT_TRUE(state->shell()->showWalkthrough());
        EXPECT_EQ(textOf("walkthroughCounter"), "1 / 9");
        click(w, "skipTour");
        EXPECT_FALSE(state->shell()->showWalkthrough());
        // Skipping also sets the step back to 0, so a later tour does not resume in the middle.
        EXPECT_EQ(state->shell()->walkthroughStep(), 0);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
        // The setting outlasts stop(), so it is removed for the next scheme to begin with a tour
        // not yet seen.
        Settings().remove(SettingsKeys::walkthroughSeen);
    }
}

// The tour's cards differ in height; Next (and Back) stay where the pointer
// left them from the first step to the last.
TEST_F(HomeScreenTest, TourButtonsKeepTheirPlaceFromStepToStep)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w);
    state->shell()->replayWalkthrough();
    settle(400);
    // Measures the middle of the right edge, which stays comparable when the button's width
    // changes with its label, as from "Next" to "Get started". A missing item gives (-1, -1)
    // instead of a null access.
    const auto place = [this](const QString& name) {
        QQuickItem* it = item(name);
        return it ? it->mapToScene(QPointF(it->width(), it->height() / 2)) : QPointF(-1, -1);
    };
    const QPointF next = place("walkthroughNext");
    QPointF back;
    // Covers steps 1 to 8. The 9 passed on is the number of cards, and stopping at 8 leaves the
    // tour open on its last card.
    for (int step = 1; step < 9; ++step) {
        state->shell()->advanceWalkthrough(9);
        settle(120);
        ASSERT_EQ(state->shell()->walkthroughStep(), step);
        EXPECT_EQ(place("walkthroughNext"), next) << "step " << step;
        // The welcome card has no Back button, so its reference position is taken at step 1 and
        // compared from step 2 on.
        if (step == 1)
            back = item("walkthroughBack")->mapToScene(QPointF(0, 0));
        else
            EXPECT_EQ(item("walkthroughBack")->mapToScene(QPointF(0, 0)), back) << "step " << step;
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(HomeScreenTest, GuideOpensSectionsAndFollowsWhatLeavesTheComputer)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w);
        state->shell()->goScreen("guide");
        settle(400);
        ASSERT_TRUE(item("userGuideScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_FALSE(shown("guideBody:Find anything"));
        EXPECT_TRUE(shown("fact:All on-device"));
        shots(w, "guide-" + scheme);

        click(w, "guideHeader:Find anything");
        // Opening the first section pushes the later headers down, so the next one is scrolled
        // into the window before the click.
        reveal("guideHeader:Ask Korvane");
        click(w, "guideHeader:Ask Korvane");
        EXPECT_TRUE(shown("guideBody:Find anything"));
        EXPECT_TRUE(shown("guideOpen:Find anything"));
        EXPECT_TRUE(shown("guideBody:Ask Korvane"));
        EXPECT_FALSE(shown("guideOpen:Ask Korvane")) << "Ask Korvane has no screen of its own";
        shots(w, "guide-open-" + scheme);
        shot(w, "guide-open-end-" + scheme);
        // Each tip's tick takes its topic's colour.
        EXPECT_EQ(findItem(item("guideBody:Ask Korvane"), "tipTick")->property("color").value<QColor>(),
                  Vesperin::instance()->property("aurora").value<QColor>());
        // Sections open and close independently: closing this one leaves the other open.
        click(w, "guideHeader:Ask Korvane");
        EXPECT_FALSE(shown("guideBody:Ask Korvane"));
        EXPECT_TRUE(shown("guideBody:Find anything"));

        // A mounted cloud drive: the guide stops promising that nothing leaves.
        state->cloud()->setCloudMounted({QStringLiteral("work")});
        settle(100);
        // Checked with item() and not shown(): the promise must be gone, not merely hidden, and
        // another fact takes its place.
        EXPECT_FALSE(item("fact:All on-device"));
        EXPECT_TRUE(shown("fact:On-device by default"));
        reveal("fact:On-device by default");
        shot(w, "guide-cloud-" + scheme);

        reveal("guideOpen:Find anything");
        click(w, "guideOpen:Find anything");
        EXPECT_EQ(state->shell()->screen(), AppScreen::find);
        state->shell()->goScreen("guide");
        settle(300);
        EXPECT_FALSE(shown("guideBody:Find anything")) << "the guide opens with every section closed";
        click(w, "replayTour");
        EXPECT_TRUE(state->shell()->showWalkthrough());
        EXPECT_EQ(state->shell()->walkthroughStep(), 0);
        // The tour starts over the guide, without going back to Home first.
        EXPECT_EQ(state->shell()->screen(), AppScreen::guide);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// A screen reader opens a section of the guide by pressing its header and
// hears it as open (ticked), and closed again after a second press.
TEST_F(HomeScreenTest, AScreenReaderHearsAGuideSectionOpenAndClosed)
{
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w);
    state->shell()->goScreen("guide");
    settle(400);
    // Qt usually keeps accessibility inactive until an assistive client asks for it, so the test
    // switches it on itself.
    QAccessible::setActive(true);
    settle(50);
    // The order matters: the section starts closed, so the first press opens it and the second
    // closes it.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "closed");
        QAccessibleInterface* header = heard(QAccessible::Button, "Find anything");
        ASSERT_TRUE(header && header->actionInterface());
        header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(100);
        EXPECT_EQ(shown("guideBody:Find anything"), open);
        // Looked up again after the press, so the state is read from what is exposed now and not
        // from the earlier interface.
        header = heard(QAccessible::Button, "Find anything");
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->state().checkable);
        // The state is a one-bit field; the cast makes both sides bool for the comparison.
        EXPECT_EQ(bool(header->state().checked), open);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace
