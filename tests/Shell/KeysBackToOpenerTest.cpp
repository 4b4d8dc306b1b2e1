// Where the keys are once a sheet, panel or question that a screen reader's
// press brought up has gone. The press acts without moving the keys (they
// stay where they were, on the bar's Home here), so closing, what comes up
// gives the keys to the control that was pressed, as it does to one the
// keyboard or a click opened it from; where that control has gone or is
// hidden by then, they go to the first control of the screen showing. And
// as the window opens, the keys are on the screen's main search field, or
// its first control, without a ring.
#include "tests/Shell/DrawnPanelFixture.h"

#include "Model/Bundles/BundlesState.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Search/FindState.h"
#include "Model/Studio/StudioScreenController.h"
#include "Model/Studio/StudioState.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QDir>
#include <QTest>

#include <functional>

namespace {

class KeysBackToOpener : public DrawnPanelTest {
protected:
    // The shown stock button, tile or entry a screen reader hears as `name`
    // (the last of that name: a sheet's over the screen's).
    QQuickItem* control(const QString& name)
    {
        for (const QAccessible::Role role : {QAccessible::Button, QAccessible::PushButton}) {
            QAccessibleInterface* iface = heardLast(role, name);
            if (auto* it = iface ? qobject_cast<QQuickItem*>(iface->object()) : nullptr)
                return it;
        }
        return nullptr;
    }
    // A screen reader's press on the control heard as `name`.
    void pressHeard(const QString& name)
    {
        QQuickItem* it = control(name);
        ASSERT_TRUE(it) << "nothing heard as " << name.toStdString();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(it);
        ASSERT_TRUE(iface && iface->actionInterface()) << name.toStdString();
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(300);
        readerComes();
    }
    // Qt's drawn file or folder panel, while one shows.
    QAccessibleInterface* drawnPanel()
    {
        QAccessibleInterface* found = nullptr;
        forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* iface) {
            QObject* drawn = iface->object() ? iface->object()->parent() : nullptr;
            if (iface->role() == QAccessible::Dialog && drawn
                && (drawn->inherits("QQuickFolderDialogImpl") || drawn->inherits("QQuickFileDialogImpl")))
                found = iface;
        });
        return found;
    }
    // The keys put on the bar's Home, as Tab from the top brings them there.
    void keysOnHome()
    {
        QQuickItem* bar = item("topNav");
        ASSERT_TRUE(bar);
        QQuickItem* first = bar->nextItemInFocusChain(true);
        ASSERT_TRUE(first);
        first->forceActiveFocus(Qt::TabFocusReason);
        settle(50);
        ASSERT_EQ(keysHeard().second, "Home");
    }
    // The first control of the screen showing, as Tab reaches it.
    QQuickItem* firstOfScreen()
    {
        QQuickItem* body = item("screenBody");
        return body ? body->nextItemInFocusChain(true) : nullptr;
    }
    QString nameOf(QQuickItem* it)
    {
        QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<nothing>");
    }
};

} // namespace

TEST_F(KeysBackToOpener, WhatAScreenReadersPressBroughtUpGivesTheKeysToThePressedControl)
{
    PinnedLocale english;
    // A package of one file, and a collection of one note.
    const QString docs = home.home() + "/Documents";
    ASSERT_TRUE(writeFile(docs + "/Harbour bid/section 1.pdf", QByteArray(1500, 'x')));
    ASSERT_TRUE(writeFile(docs + "/trip notes.txt", "some text"));
    const ScannedFile notes = fileEntry(docs + "/trip notes.txt", 1200);
    addFiles({notes});
    const auto trip = openStore().createCollection("Trip");
    ASSERT_TRUE(trip);
    openStore().addToCollection(trip->id, {notes});
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    w->resize(1600, 1000);
    readerComes();

    struct Case {
        const char* what;
        QString screen;
        std::function<void()> prepare; // on the screen, before the keys go to Home
        QString opener; // pressed by the screen reader
        bool hideOpener; // hidden while the panel is up
    };
    BundlesState& bundles = *state->bundles();
    const std::vector<Case> cases{
        {"Sources' Add a folder…", "locations", [] {}, QString::fromUtf8("Add a folder…"), false},
        {"a collection's Copy to cloud drive", "collections",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return !state->fileCollections()->loading(); }));
             state->fileCollections()->selectCollection(trip->id);
             settle(300);
         },
         "Copy to cloud drive", false},
        {"the package's Choose destination & build", "package",
         [&] {
             bundles.setPackageOpen(true);
             settle(300);
             bundles.addPackagePaths({docs + "/Harbour bid"});
             ASSERT_TRUE(waitUntil([&] { return bundles.packageCount() == 1; }));
             settle(300);
         },
         "Choose destination & build", false},
        {"Add a folder… gone from the screen meanwhile", "locations", [] {}, QString::fromUtf8("Add a folder…"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->shell()->goScreen(c.screen);
        settle(600);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        readerComes();
        QQuickItem* opener = control(c.opener);
        ASSERT_TRUE(opener) << c.opener.toStdString();
        // Where the keys were before the press: on the bar's Home (or, in a
        // sheet, on the control they start on).
        if (!bundles.packageOpen())
            ASSERT_NO_FATAL_FAILURE(keysOnHome());
        QQuickItem* before = window()->activeFocusItem();
        ASSERT_NE(before, opener);

        ASSERT_NO_FATAL_FAILURE(pressHeard(c.opener));
        // A drawn folder panel, or the question's card with its Cancel.
        ASSERT_TRUE(drawnPanel() || state->prompts()->pending()) << "nothing came up";
        if (c.hideOpener)
            opener->setVisible(false);
        // Put away by the screen reader too: its press on the Cancel of the
        // panel or the card.
        press(QAccessible::Button, "Cancel");
        settle(300);
        EXPECT_FALSE(drawnPanel());
        EXPECT_FALSE(state->prompts()->pending());
        QQuickItem* at = window()->activeFocusItem();
        if (c.hideOpener)
            EXPECT_EQ(at, firstOfScreen()) << "the keys are on " << nameOf(at).toStdString() << ", not on "
                                           << nameOf(firstOfScreen()).toStdString();
        else
            EXPECT_EQ(at, opener) << "the keys are on " << nameOf(at).toStdString();
        if (c.hideOpener)
            opener->setVisible(true);
        bundles.setPackageOpen(false);
        settle(300);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A sheet a screen puts up by itself as it arrives (the studio's start
// chooser over saved projects, its new-document sheet over a brand alone)
// was opened by no control: closed, it gives the keys to the first control
// of the screen, ringed, not to the bar's "Menu" whose entry brought the
// screen, however the menu was worked (keys, pointer, screen reader) and the
// sheet put away. The same sheet a control asked for still gives them back
// to that control.
TEST_F(KeysBackToOpener, ASheetThatCameWithItsScreenGivesTheKeysToTheScreen)
{
    PinnedLocale english;
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    StudioState& studio = *state->studio();
    w->resize(1180, 800); // narrow enough for the bar's "Menu"
    settle(300);
    readerComes();
    QObject* navMenu = w->findChild<QObject*>("navMenu");
    ASSERT_TRUE(navMenu);
    const QString css = home.root() + "/in/Acme.css";
    ASSERT_TRUE(writeFile(css, "body { color: #1f3a5f; font-family: Inter } h1 { color: #e4572e }"));
    studio.importBrandKitFrom(css);
    settle(200);

    enum class Way { keys, pointer, reader };
    struct Case {
        const char* what;
        bool brandOnly; // no saved project, only a brand: the new-document sheet comes
        Way way; // how the bar's menu is worked
        QString sheet;
        QString closer; // pressed by a screen reader; none: Escape
        bool startNew = false; // the chooser's "Start new" first, by keys: the new-document sheet it asks for is put away
    };
    // (A brand alone first; the saved projects come with the chooser.)
    const std::vector<Case> cases{
        {"the new-document sheet, the menu by keys", true, Way::keys, "studioNewDocSheet", ""},
        {"the new-document sheet, the menu by a screen reader, cancelled by it", true, Way::reader,
         "studioNewDocSheet", "Cancel"},
        {"the start chooser, the menu by keys", false, Way::keys, "studioStartSheet", ""},
        {"the start chooser, the menu by the pointer", false, Way::pointer, "studioStartSheet", ""},
        {"the start chooser, the menu by a screen reader, closed by it", false, Way::reader, "studioStartSheet",
         "Close"},
        {"the new-document sheet the start chooser's Start new asked for", false, Way::keys, "studioStartSheet", "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->shell()->goScreen("home");
        settle(500);
        if (!c.brandOnly && studio.projectList().isEmpty())
            saveProjects({"Board pack"});
        ASSERT_EQ(studio.projectList().isEmpty(), c.brandOnly);
        studio.promptedNewDoc = false;
        ASSERT_NO_FATAL_FAILURE(keysOnHome());
        switch (c.way) {
        case Way::keys:
            pressKey(Qt::Key_Tab);
            ASSERT_EQ(keysName(), "Menu");
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return navMenu->property("opened").toBool(); }));
            for (int i = 0; i < 12 && keysName() != "Studio"; ++i)
                pressKey(Qt::Key_Down);
            ASSERT_EQ(keysName(), "Studio");
            pressKey(Qt::Key_Return);
            break;
        case Way::pointer:
            click(QAccessible::ButtonMenu, "Menu");
            ASSERT_TRUE(waitUntil([&] { return navMenu->property("opened").toBool(); }));
            click(QAccessible::MenuItem, "Studio");
            break;
        case Way::reader:
            press(QAccessible::ButtonMenu, "Menu");
            ASSERT_TRUE(waitUntil([&] { return navMenu->property("opened").toBool(); }));
            readerComes();
            press(QAccessible::MenuItem, "Studio");
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return state->shell()->screen() == AppScreen::studio; }));
        QObject* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = item("studioScreen") ? item("studioScreen")->findChild<QObject*>(c.sheet) : nullptr;
            return sheet && sheet->property("opened").toBool();
        })) << "no sheet came with the screen";
        settle(300);
        readerComes();
        QQuickItem* frame = sheet->property("contentItem").value<QQuickItem*>()->parentItem();
        ASSERT_TRUE(frame && frame->isAncestorOf(window()->activeFocusItem())) << keysName().toStdString();
        if (c.startNew) {
            ASSERT_EQ(keysName(), "Start new");
            pressKey(Qt::Key_Return);
            sheet = item("studioScreen")->findChild<QObject*>("studioNewDocSheet");
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); })) << "no new-document sheet";
            settle(300);
        }

        if (c.closer.isEmpty())
            pressKey(Qt::Key_Escape);
        else
            press(QAccessible::Button, c.closer);
        ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        settle(500);
        QQuickItem* first = firstOfScreen();
        ASSERT_TRUE(first && item("studioScreen")->isAncestorOf(first));
        EXPECT_EQ(window()->activeFocusItem(), first)
            << "the keys are on " << nameOf(window()->activeFocusItem()).toStdString() << ", not on "
            << nameOf(first).toStdString();
        EXPECT_TRUE(keysRinged());
        shot(w, QString("keys-arrival-sheet-%1").arg(c.sheet));
    }

    // On the studio: its page's "New document…", which the sheet's keys go
    // back to as it closes, by keys (Escape) or a screen reader (Cancel).
    for (const bool byReader : {false, true}) {
        SCOPED_TRACE(byReader ? "asked for by a screen reader" : "asked for by keys");
        QQuickItem* button = item("studioNewDocument");
        ASSERT_TRUE(button && button->isVisible());
        QObject* sheet = item("studioScreen")->findChild<QObject*>("studioNewDocSheet");
        ASSERT_TRUE(sheet);
        if (byReader) {
            ASSERT_NO_FATAL_FAILURE(keysOnHome());
            pressHeard(QString::fromUtf8("New document…"));
        } else {
            button->forceActiveFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Space);
        }
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        settle(300);
        readerComes();
        if (byReader)
            press(QAccessible::Button, "Cancel");
        else
            pressKey(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        settle(500);
        EXPECT_EQ(window()->activeFocusItem(), button)
            << "the keys are on " << nameOf(window()->activeFocusItem()).toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// As the launch ends, the keys go to the screen shown: to its main search
// field where it has one (Find, which a search link opened at the start),
// else to its first control (Home's "Find a file", the onboarding's first
// button), unringed as the keyboard did not bring them; the first Tab then
// goes on from there, ringed. Keys a sheet or question holds as the launch
// ends stay there.
TEST_F(KeysBackToOpener, TheKeysAreOnTheScreenAsTheWindowOpens)
{
    struct Case {
        const char* what;
        bool onboarded;
        QString screen; // asked for during the launch; none stays on the first
        QString keys; // the name heard on what has them
        QString afterTab;
    };
    const std::vector<Case> cases{
        {"Home", true, "", "Find a file", "Ask Korvane"},
        {"Find, opened by a link at the start", true, "find", "Search", ""},
        {"the first run", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QQuickWindow* w = open(c.onboarded, "light");
        ASSERT_TRUE(w);
        settle(100);
        EXPECT_TRUE(state->shell()->launching());
        // (The first-run tour over Home takes the keys of its own.)
        state->shell()->setShowWalkthrough(false);
        if (!c.screen.isEmpty())
            state->shell()->goScreen(c.screen);
        settle(300);
        // Nothing under the splash has them (Find puts them in its field
        // as it is made).
        QQuickItem* body = item("screenBody");
        ASSERT_TRUE(body);
        if (c.screen.isEmpty())
            EXPECT_FALSE(body->isAncestorOf(window()->activeFocusItem())) << keysName().toStdString();
        state->shell()->finishLaunch();
        settle(800);
        QQuickItem* at = window()->activeFocusItem();
        ASSERT_TRUE(at && body->isAncestorOf(at)) << "the keys are on " << keysOn().toStdString();
        if (c.keys.isEmpty())
            EXPECT_EQ(at, body->nextItemInFocusChain(true)) << keysName().toStdString();
        else
            EXPECT_EQ(keysName(), c.keys);
        EXPECT_FALSE(keysRinged());
        if (!c.afterTab.isEmpty()) {
            pressKey(Qt::Key_Tab);
            EXPECT_EQ(keysName(), c.afterTab);
            EXPECT_TRUE(keysRinged());
        }
        engine.reset();
        settle(50);
    }

    // A question asked as the window opens keeps the keys as the launch ends.
    QQuickWindow* w = open(true, "light");
    ASSERT_TRUE(w);
    settle(100);
    state->shell()->setShowWalkthrough(false);
    state->fileCollections()->promptNewCollection();
    settle(300);
    ASSERT_TRUE(state->prompts()->pending());
    QQuickItem* asking = window()->activeFocusItem();
    state->shell()->finishLaunch();
    settle(800);
    EXPECT_EQ(window()->activeFocusItem(), asking) << keysOn().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A screen reader's press on a control that goes with its screen (Home's
// card "Open Package & transfer") leaves the keys where they were, on the
// bar; they go to the first control of the screen it opened, ringed, as
// Return on the card takes them there. A press on the bar's own Home, which
// stays, leaves them on the bar, as Return on it does.
TEST_F(KeysBackToOpener, AScreenAScreenReaderOpensFromTheScreenBeforeHasTheKeys)
{
    PinnedLocale english;
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w);
    w->resize(1600, 1000);
    readerComes();
    // Home's card of "Package & transfer", chosen by its page tab.
    press(QAccessible::PageTab, "Package & transfer");
    ASSERT_NO_FATAL_FAILURE(keysOnHome());
    ASSERT_NO_FATAL_FAILURE(pressHeard("Open Package & transfer"));
    settle(600);
    EXPECT_EQ(state->shell()->screen(), AppScreen::package);
    QQuickItem* at = window()->activeFocusItem();
    EXPECT_EQ(at, firstOfScreen()) << "the keys are on " << nameOf(at).toStdString();
    EXPECT_EQ(keysName(), "Export index & settings");
    EXPECT_TRUE(keysRinged());

    ASSERT_NO_FATAL_FAILURE(keysOnHome());
    ASSERT_NO_FATAL_FAILURE(pressHeard("Home"));
    settle(600);
    EXPECT_EQ(state->shell()->screen(), AppScreen::home);
    EXPECT_EQ(keysName(), "Home");

    // The bar's Menu and its entry "Package & transfer", both pressed by the
    // screen reader: the menu gives the keys back to its button, as it does
    // after the keyboard chose the entry. (The bar gathers its screens into
    // Menu at this width.)
    w->resize(1200, 900);
    settle(300);
    readerComes();
    ASSERT_NO_FATAL_FAILURE(press(QAccessible::ButtonMenu, "Menu"));
    readerComes();
    ASSERT_NO_FATAL_FAILURE(press(QAccessible::MenuItem, "Package & transfer"));
    settle(600);
    EXPECT_EQ(state->shell()->screen(), AppScreen::package);
    EXPECT_EQ(keysName(), "Menu");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
