// The settings screen's global shortcut: the choices as this desktop names
// them, and a visible line when the chosen shortcut could not be had.
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/Vesperin.h"
#include "Model/Scanning/SourcesState.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/WaitUntil.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// One view goes through three outcomes in turn: the choice refused, no grabs offered at all, and
// the choice accepted. The hook lambdas hold refused and grabsOffered by reference, so flipping a
// local changes what the next click meets.
TEST_F(AppStateTest, SettingsSaysWhenTheShortcutCouldNotBeHad)
{
    AppState& st = start();
    bool refused = true;
    bool grabsOffered = true;
    // The hooks are replaced before setHotkey below, so the refusal is already in force when the
    // choice is made and the view opens with the problem line showing.
    st.hotkeys()->registerHotkey = [&](GlobalHotKey::Choice) { return !refused; };
    st.hotkeys()->hotkeysAvailable = [&] { return grabsOffered; };
    st.hotkeys()->superSpaceTaken = [] { return false; };
    st.hotkeys()->setHotkey(GlobalHotKey::Choice::optionSpace);

    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st);
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;

    QQuickItem* chosen = findItem(&view, "hotkey_optionSpace");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->property("title").toString(), "Ctrl+Alt+Space");
    EXPECT_FALSE(chosen->property("ghost").toBool()) << "the saved choice is highlighted";

    QQuickItem* line = findItem(&view, "hotkeyProblem");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->property("text").toString().startsWith("Ctrl+Alt+Space is in use by another application"));

    // refused is still true here, so both problems hold at once; the text expected below shows
    // that the missing desktop support is reported ahead of the refusal.
    grabsOffered = false;
    QMetaObject::invokeMethod(findItem(&view, "hotkey_commandSpace"), "clicked");
    // The choice is kept in the settings even though no grab could be made for it.
    EXPECT_EQ(settings().text(SettingsKeys::globalHotkey), QString("commandSpace"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->property("text").toString().startsWith("This desktop gives Korvane no global shortcut"));

    // The screen as a person sees it with the problem line showing: light and
    // dark, wide and narrow; the line stays inside the window.
    grabsOffered = true;
    // With grabs offered again and refused still true, this click brings back the longer-lived "in
    // use" state, so the line is visible for the measurements and screenshots.
    QMetaObject::invokeMethod(findItem(&view, "hotkey_optionSpace"), "clicked");
    ASSERT_TRUE(line->isVisible());
    for (const QString appearance : {"light", "dark"}) {
        // The first element spells out std::pair, which fixes the element type of the list; the
        // second can then be plain braces.
        for (const auto& [size, width] : {std::pair{QStringLiteral("wide"), 1200}, {QStringLiteral("narrow"), 560}}) {
            SCOPED_TRACE((appearance + " " + size).toStdString());
            Vesperin::instance()->setAppearance(appearance);
            view.resize(width, 820);
            // The main window paints the page colour behind every screen.
            view.setColor(Vesperin::instance()->property("pageBg").value<QColor>());
            // Layout after a resize is finished from the event loop, so events are drained before
            // the line is measured.
            settleEvents(60);
            // This inner shown is the line's rectangle in window coordinates and hides the view
            // pointer of the same name. The half pixel allows for fractional layout: at width 560
            // a right edge of 560.5 still passes, 561 does not.
            const QRectF shown = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
            EXPECT_LE(shown.right(), view.width() + 0.5);
            EXPECT_GE(shown.left(), -0.5);
            keepShot(&view, "settings-shortcut-" + appearance + "-" + size);
        }
    }
    // The Vesperin instance is shared, so the dark appearance would otherwise carry on past this
    // test.
    Vesperin::instance()->setAppearance("light");

    // Clicking the choice that is already saved has to try the registration again; that retry is
    // what clears the line.
    refused = false;
    QMetaObject::invokeMethod(findItem(&view, "hotkey_optionSpace"), "clicked");
    EXPECT_FALSE(line->isVisible());
}

// The AI-summary option and the index optimisation each have their row: the
// switch flips the first enrichment option and keeps the choice; "Optimise"
// removes the rows no selected source holds any more and says how many.
TEST_F(AppStateTest, SettingsSwitchesTheAISummaryAndOptimisesTheIndex)
{
    const QString kept = home.root() + "/Kept";
    const QString gone = home.root() + "/Gone";
    addFiles({fileEntry(kept + "/a.txt"), fileEntry(gone + "/b.txt"), fileEntry(gone + "/c.txt")});
    // Only Kept is a selected root, which leaves the two files under Gone as the orphans. The rows
    // and the setting are in place before start(), so the state comes up with them.
    settings().setTextList("korvane.selectedRoots", {kept});
    AppState& st = start();

    // Tall enough to show the whole page in the screenshots.
    const std::unique_ptr<QQuickView> shown =
        showKorvaneView("SettingsScreen", &st, QSize(1100, 2300));
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;

    QQuickItem* summary = findItem(&view, "aiSummaryRow");
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isVisible());
    // first() must not be called on an empty list, so the test stops here if there are no options.
    ASSERT_FALSE(st.enrichment()->extractOptions().isEmpty());
    // This is a copy, so the toggle does not change it, and the checks hold whichever way the
    // option starts: if it was off, the model, the row and the saved setting must all read on.
    const ExtractOption before = st.enrichment()->extractOptions().first();
    EXPECT_EQ(summary->property("title").toString(), before.title);
    EXPECT_TRUE(summary->property("title").toString().startsWith(QString::fromUtf8("AI summary · ")));
    EXPECT_EQ(summary->property("on").toBool(), before.on);
    QMetaObject::invokeMethod(summary, "toggled");
    EXPECT_EQ(st.enrichment()->extractOptions().first().on, !before.on);
    EXPECT_EQ(summary->property("on").toBool(), !before.on);
    EXPECT_EQ(settings().flag(SettingsKeys::aiSummary), !before.on);

    QQuickItem* optimise = findItem(&view, "optimiseIndex");
    ASSERT_TRUE(optimise);
    EXPECT_TRUE(optimise->isVisible());
    EXPECT_EQ(optimise->property("title").toString(), "Optimise");
    QMetaObject::invokeMethod(optimise, "clicked");
    // No events are drained between the click and these checks; doing so could let the run finish
    // and the busy state pass unseen.
    EXPECT_TRUE(st.sources()->optimizing());
    EXPECT_FALSE(optimise->isVisible()) << "a spinner stands in while it runs";
    QQuickItem* busy = findItem(&view, "optimiseBusy");
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    // The toast and the store are read only once the run has ended. c.txt has no check of its own;
    // the count of 2 in the toast covers it.
    ASSERT_TRUE(waitUntil([&] { return !st.sources()->optimizing(); }, 10000));
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Optimised — removed 2 orphaned files from disconnected directories"));
    EXPECT_TRUE(st.store().fileRow(kept + "/a.txt").has_value());
    EXPECT_FALSE(st.store().fileRow(gone + "/b.txt").has_value());
    settleEvents(20);
    EXPECT_TRUE(optimise->isVisible());

    for (const QString appearance : {"light", "dark"}) {
        Vesperin::instance()->setAppearance(appearance);
        view.setColor(Vesperin::instance()->property("pageBg").value<QColor>());
        settleEvents(60);
        keepShot(&view, "settings-summary-optimise-" + appearance);
    }
    Vesperin::instance()->setAppearance("light");
}

// Row 14 sits between "Optimise the index" and the data inspector; its "Open"
// shows the duplicates screen and closes the More menu. The data engine's row
// carries its "STUDIO" badge.
TEST_F(AppStateTest, SettingsOpensDuplicatesAndBadgesTheDataEngine)
{
    AppState& st = start();
    // Starting on the settings screen with the menu open gives the last two checks something to
    // detect: both values have to change because of the click.
    st.shell()->goScreen("settings");
    st.shell()->setMoreMenuOpen(true);
    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st, QSize(1100, 2300));
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;

    QQuickItem* row = findItem(&view, "duplicatesRow");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->property("title").toString(), "Find duplicate files");
    EXPECT_EQ(row->property("sub").toString(),
              QString::fromUtf8("Spot true and near-duplicates by meaning (versions, resized photos, format copies) "
                                "using your embeddings — keep one, recover the space."));
    // Gives an item's top edge in window coordinates, looked up afresh on each call so that it
    // follows the layout as it settles.
    const auto top = [&](const char* name) { return findItem(&view, name)->mapToScene(QPointF(0, 0)).y(); };
    // Once the page has laid its rows out.
    ASSERT_TRUE(waitUntil([&] { return top("inspectorRow") > top("optimiseRow"); }));
    EXPECT_GT(top("duplicatesRow"), top("optimiseRow"));
    EXPECT_LT(top("duplicatesRow"), top("inspectorRow"));

    QQuickItem* badge = findItem(&view, "studioBadge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->property("text").toString(), "STUDIO");
    keepShot(view.grabWindow(), "settings-duplicates-row");

    QQuickItem* open = findItem(&view, "openDuplicates");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->property("title").toString(), "Open");
    // A real click at the button's centre, unlike the invoked signals elsewhere, goes through the
    // window's hit testing. The button must therefore lie inside the window, which the 2300 height
    // allows for, and must not be covered.
    QTest::mouseClick(&view, Qt::LeftButton, {}, open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint());
    settleEvents(60);
    EXPECT_EQ(st.shell()->screen(), AppScreen::duplicates);
    EXPECT_FALSE(st.shell()->moreMenuOpen());
}

// The local store names the database file the index opened: wherever the
// data folder is, under the home as "~/…", elsewhere in full.
TEST_F(AppStateTest, SettingsNamesTheIndexFileTheStoreOpened)
{
    // The third folder is under root() but outside home(), so it gets no "~". The second is home()
    // plus "/Data", so its home part shortens to give "~/Data/Korvane/korvane.sqlite".
    const struct Case {
        QString dataHome;
        QString shown;
    } cases[] = {
        {home.dataHome(), "~/.local/share/Korvane/korvane.sqlite"},
        {home.home() + "/Data", "~/Data/Korvane/korvane.sqlite"},
        {home.root() + "/elsewhere", home.root() + "/elsewhere/Korvane/korvane.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome.toStdString());
        // The variable has to be set before start(), which opens the database; the file check
        // below confirms that it landed in this folder.
        qputenv("XDG_DATA_HOME", c.dataHome.toUtf8());
        AppState& st = start();
        ASSERT_TRUE(QFileInfo::exists(c.dataHome + "/Korvane/korvane.sqlite"));
        {
            // The enclosing block destroys the view before stop() runs, so the QML does not
            // outlive the state it was given.
            const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st, QSize(1100, 2300));
            ASSERT_TRUE(shown);
            QQuickItem* example = findItem(shown.get(), "inspectorExample");
            ASSERT_TRUE(example);
            // The example starts folded away, and the toggle has to reveal it before its text is
            // compared.
            EXPECT_FALSE(example->isVisible());
            QMetaObject::invokeMethod(findItem(shown.get(), "inspectorToggle"), "clicked");
            settleEvents(30);
            EXPECT_TRUE(example->isVisible());
            // The path is the first line of the example, so section() cuts the text at the first
            // line break and the rest is not compared.
            EXPECT_EQ(example->property("text").toString().section('\n', 0, 0), c.shown);
        }
        // Ending this state lets the next round's start() open its index under the new data
        // folder.
        stop();
    }
}
