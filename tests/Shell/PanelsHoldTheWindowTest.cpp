// The file and folder panels Qt draws inside the main window hold it while
// they show, as a dialog window would: a click, a screen reader's press and
// Tab reach nothing behind them, and a press beside a panel does not close it
// (dropping what was being chosen). Inside, the pointer, the keys and the
// screen reader answer the panel; once it closes, the screen behind acts
// again. Every control is found in the window's accessibility tree by its
// role and name, clicked at its middle or pressed as Qt's AT-SPI bridge hands
// a press on.
#include "tests/Shell/DrawnPanelFixture.h"

#include "Model/Scanning/SourcesState.h"

#include <QAccessible>
#include <QFileInfo>
#include <QTest>

namespace {

class PanelsHoldTheWindow : public DrawnPanelTest {
protected:
    QString folder(const QString& name) const { return home.home() + "/" + name; }

    void SetUp() override
    {
        DrawnPanelTest::SetUp();
        for (const QString name : {"Photos", "Projects", "Receipts"})
            ASSERT_TRUE(writeFile(folder(name + "/a.txt"), "x"));
    }

    // The main window on `screen`, as a screen reader reads it.
    QQuickWindow* openHeard(const QString& screen, const QString& scheme = "light")
    {
        QQuickWindow* w = openOnScreen(screen, scheme);
        if (!w)
            return nullptr;
        readerComes();
        return w;
    }

    // The panel titled `title`, as a screen reader finds it (null once it
    // is gone); not the app's card of the same title under it.
    QAccessibleInterface* panel(const QString& title)
    {
        QAccessibleInterface* found = nullptr;
        forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* iface) {
            QObject* drawn = iface->object() ? iface->object()->parent() : nullptr;
            if (iface->role() == QAccessible::Dialog && heardName(iface) == title && drawn
                && (drawn->inherits("QQuickFolderDialogImpl") || drawn->inherits("QQuickFileDialogImpl")))
                found = iface;
        });
        return found;
    }
    // Whether the keys are on a control inside that panel.
    bool keysIn(QAccessibleInterface* inside)
    {
        QQuickItem* at = window()->activeFocusItem();
        for (QAccessibleInterface* i = at ? QAccessible::queryAccessibleInterface(at) : nullptr; i; i = i->parent())
            if (i == inside)
                return true;
        return false;
    }

    // With the panel `title` up over `screen` (`open` brings it up there):
    // a screen reader's press and a click on the bar's Home behind it do
    // nothing, and the panel stays; Tab and Shift+Tab go round inside it
    // (`tabbing`: a full round each). Where one of them put the panel away,
    // the next has it brought up again, so each is judged on its own.
    void expectHeld(const QString& title, const QString& screen, const std::function<void()>& open, bool tabbing = true)
    {
        const auto again = [&] {
            if (panel(title))
                return;
            state->shell()->goScreen(screen);
            settle(600);
            open();
            readerComes();
        };
        for (const bool byMouse : {false, true}) {
            SCOPED_TRACE(byMouse ? "a click on Home" : "a screen reader's press on Home");
            again();
            ASSERT_TRUE(panel(title)) << "the panel did not come up";
            if (byMouse)
                click(QAccessible::Button, "Home");
            else
                press(QAccessible::Button, "Home");
            EXPECT_EQ(rawValue(state->shell()->screen()), screen) << "the screen behind the panel acted";
            EXPECT_TRUE(panel(title)) << "the panel went";
        }
        again();
        QAccessibleInterface* up = panel(title);
        ASSERT_TRUE(up);
        EXPECT_TRUE(keysIn(up)) << "the panel came up without the keys, on " << keysOn().toStdString();
        if (!tabbing)
            return;
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
            for (int i = 0; i < 12; ++i) {
                pressKey(Qt::Key_Tab, mods);
                ASSERT_TRUE(keysIn(up)) << (mods ? "Shift+Tab " : "Tab ") << i + 1 << " left the panel for "
                                        << keysOn().toStdString();
            }
    }
    // Once the panel is gone, Home behind it acts (by a screen reader's
    // press, else by a click); the screen is `screen` again after.
    void expectActsAgain(const QString& screen, bool byMouse)
    {
        if (byMouse)
            click(QAccessible::Button, "Home");
        else
            press(QAccessible::Button, "Home");
        EXPECT_EQ(state->shell()->screen(), AppScreen::home) << "Home did not act once the panel was gone";
        state->shell()->goScreen(screen);
        settle(500);
    }

    QStringList chosenRoots()
    {
        QStringList out;
        for (const SuggestedRoot& r : state->sources()->roots())
            if (r.selected)
                out << r.path;
        return out;
    }
};

} // namespace

// "Add a folder…" on the Sources screen, answered every way there is: the
// pointer, the keys and a screen reader each choose a folder and cancel.
TEST_F(PanelsHoldTheWindow, TheSourcesFolderPanelHoldsTheScreenTillItIsAnswered)
{
    const QString title = "Choose a folder for Korvane to index";
    const QString accept = "Index This Folder";
    ASSERT_TRUE(openHeard("locations")) << g_shellWarnings.join("\n").toStdString();
    struct Case {
        const char* how;
        std::function<void()> answer;
        QString chosen; // the folder indexed; none for a cancel
    };
    const std::vector<Case> cases{
        {"a click on a folder and on the panel's button",
         [&] {
             click(QAccessible::ListItem, "Receipts");
             click(QAccessible::Button, accept);
         },
         "Receipts"},
        {"a click on a folder and a screen reader's press on the button",
         [&] {
             click(QAccessible::ListItem, "Projects");
             press(QAccessible::Button, accept);
         },
         "Projects"},
        {"Return on the button, reached with Tab",
         [&] {
             click(QAccessible::ListItem, "Photos");
             for (int i = 0; i < 12 && keysHeardName() != accept; ++i)
                 pressKey(Qt::Key_Tab);
             ASSERT_EQ(keysHeardName(), accept);
             pressKey(Qt::Key_Return);
             settle(200);
         },
         "Photos"},
        {"Escape", [&] { pressKey(Qt::Key_Escape); }, ""},
        {"a click on Cancel", [&] { click(QAccessible::Button, "Cancel"); }, ""},
        {"a screen reader's press on Cancel", [&] { press(QAccessible::Button, "Cancel"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QStringList before = chosenRoots();
        const auto open = [&] {
            click(QAccessible::Button, QString::fromUtf8("Add a folder…"));
            readerComes();
        };
        open();
        ASSERT_NO_FATAL_FAILURE(expectHeld(title, "locations", open, &c == &cases.front()));
        EXPECT_EQ(chosenRoots(), before) << "something was chosen while only held";

        c.answer();
        EXPECT_FALSE(panel(title)) << "the panel is still there";
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(chosenRoots(), before);
        } else {
            EXPECT_TRUE(chosenRoots().contains(folder(c.chosen))) << chosenRoots().join(", ").toStdString();
            // The card of the folder being indexed comes up over the screen;
            // put away, the screen is as the panel left it.
            EXPECT_TRUE(state->sources()->indexPopupOpen());
            state->scanner().waitForIdle();
            settle(50);
            timers->advance(500);
            state->sources()->setIndexPopupOpen(false);
            settle(400);
        }
        expectActsAgain("locations", c.chosen.isEmpty());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Every other file or folder question the app asks in such a panel holds
// the window the same way, and Escape puts it away as a cancel.
TEST_F(PanelsHoldTheWindow, EveryFileAndFolderPanelHoldsTheWindow)
{
    struct Case {
        const char* what;
        QString screen;
        QString opener; // the button that asks
        QString title;  // the panel's
    };
    const std::vector<Case> cases{
        {"the files to share", "access", "Add files", "Choose files to share with your assistant (read-only)"},
        {"a folder to share, over the folders card", "access", "Add a folder",
         "Choose folders to share with your assistant (read-only)"},
        {"the on-device model's file", "settings", QString::fromUtf8("Choose model file…"), "Choose a GGUF chat model"},
    };
    ASSERT_TRUE(openHeard("home", "dark"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->shell()->goScreen(c.screen);
        settle(600);
        const auto open = [&] {
            press(QAccessible::Button, c.opener);
            readerComes();
        };
        open();
        ASSERT_NO_FATAL_FAILURE(expectHeld(c.title, c.screen, open));
        pressKey(Qt::Key_Escape);
        settle(200);
        EXPECT_FALSE(panel(c.title)) << "Escape left the panel up";
        // (The folders card goes with its panel, nothing being chosen.)
        expectActsAgain(c.screen, false);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Over the card that gathers several folders, a press beside the panel
// closes neither the panel (as a cancel) nor the card with it: the folders
// chosen stay. The keys come back to the card's answer once a folder is
// chosen, and to "Choose Another Folder…" once one more is not.
TEST_F(PanelsHoldTheWindow, APressBesideThePanelKeepsTheFoldersChosen)
{
    openStore();
    QQuickWindow* w = open(false, "light");
    ASSERT_TRUE(w);
    state->shell()->setLaunching(false);
    settle(300);
    readerComes();
    const QString title = "Choose folders for Korvane to index";
    press(QAccessible::Button, QString::fromUtf8("Choose a different folder…"));
    readerComes();
    ASSERT_TRUE(panel(title));
    // The corner of the window, beside the panel and the card.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() - 8));
    settle(300);
    ASSERT_TRUE(shown("folderPickerCard")) << "the card went with the panel";
    ASSERT_TRUE(panel(title)) << "the panel went";
    click(QAccessible::ListItem, "Projects");
    click(QAccessible::Button, "Choose");
    EXPECT_TRUE(shown("chosenFolder:~/Projects"));
    EXPECT_EQ(w->activeFocusItem(), shown("folderPickerAccept"));

    click(QAccessible::Button, QString::fromUtf8("Choose Another Folder…"));
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() - 8));
    settle(300);
    ASSERT_TRUE(panel(title)) << "the panel went";
    pressKey(Qt::Key_Escape);
    settle(200);
    EXPECT_FALSE(panel(title));
    EXPECT_TRUE(shown("chosenFolder:~/Projects")) << "the folder chosen was dropped";
    EXPECT_EQ(w->activeFocusItem(), shown("chooseAnotherFolder"));
    QMetaObject::invokeMethod(item("onboardScreen")->findChild<QObject*>("folderPicker"), "close");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// In a folder panel, a screen reader hears each row by the name of its
// folder (Qt's rows carry it only in a label inside), and the list shows
// that it has the keys: ringed while no row is marked (as it comes, and at
// each step into a folder), the marked row showing itself once Down marks
// one.
TEST_F(PanelsHoldTheWindow, AFolderPanelsRowsAreNamedAndItsListShowsTheKeys)
{
    for (const QString scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme.toStdString());
        ASSERT_TRUE(openHeard("locations", scheme)) << g_shellWarnings.join("\n").toStdString();
        click(QAccessible::Button, QString::fromUtf8("Add a folder…"));
        readerComes();
        QAccessibleInterface* up = panel("Choose a folder for Korvane to index");
        ASSERT_TRUE(up);
        QStringList rows;
        forEachShownAccessible(up, [&](QAccessibleInterface* iface) {
            if (iface->role() == QAccessible::ListItem)
                rows << iface->text(QAccessible::Name);
        });
        EXPECT_EQ(rows, (QStringList{"Photos", "Projects", "Receipts"}));
        bool goesUp = false;
        forEachShownAccessible(up, [&](QAccessibleInterface* iface) {
            goesUp = goesUp || (iface->role() == QAccessible::Button && iface->text(QAccessible::Name) == "Parent folder");
        });
        EXPECT_TRUE(goesUp) << "no button heard as going up";

        auto* list = qobject_cast<QQuickItem*>(window()->activeFocusItem());
        ASSERT_TRUE(list && list->inherits("QQuickListView")) << keysOn().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
                  "Folders in " + QFileInfo(home.home()).fileName());
        QQuickItem* ring = nullptr;
        for (QQuickItem* c : list->childItems())
            if (c->objectName() == "focusRing")
                ring = c;
        ASSERT_TRUE(ring) << "no ring on the list";
        const auto ringed = [&] { return ring->isVisible() && ring->width() > 0 && ring->height() > 0; };
        EXPECT_TRUE(ringed()) << "the list has the keys and shows nothing";
        shot(window(), "folder-panel-list-keys-" + scheme);
        pressKey(Qt::Key_Down);
        EXPECT_EQ(list->property("currentIndex").toInt(), 0);
        EXPECT_FALSE(ringed()) << "the list is ringed over its marked row";
        // Into Photos (no folder inside): the list has the keys again, no row marked.
        pressKey(Qt::Key_Return);
        settle(300);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), "Folders in Photos");
        EXPECT_EQ(window()->activeFocusItem(), list);
        EXPECT_TRUE(ringed()) << "no ring on the list in the folder gone into";
        // Back up, a row marked, and put away: shown again, the panel has
        // the keys on its list, not on the row marked last time, which a
        // screen reader would name as if it were chosen.
        pressKey(Qt::Key_Up, Qt::AltModifier);
        settle(300);
        pressKey(Qt::Key_Down);
        ASSERT_EQ(list->property("currentIndex").toInt(), 0);
        pressKey(Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(panel("Choose a folder for Korvane to index"));
        click(QAccessible::Button, QString::fromUtf8("Add a folder…"));
        readerComes();
        ASSERT_TRUE(panel("Choose a folder for Korvane to index"));
        EXPECT_EQ(list->property("currentIndex").toInt(), -1);
        EXPECT_EQ(window()->activeFocusItem(), list) << keysOn().toStdString();
        EXPECT_TRUE(ringed()) << "no ring on the list shown again";
        pressKey(Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(panel("Choose a folder for Korvane to index"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// From the keys alone: a folder added on the Sources screen and made
// searchable from the card that follows its indexing ("Prep for AI now",
// then "Prep for AI" on the sheet) opens Prep for AI under the "Just made
// searchable" drawer. Put away (by Escape, or by its close button), the
// drawer leaves the keys on the first control of that screen, ringed: the
// button the chain started from went with Sources.
TEST_F(PanelsHoldTheWindow, TheFeedAFolderMadeSearchableBringsUpLeavesTheKeysOnTheScreen)
{
    ASSERT_TRUE(writeFile(folder("Receipts/march.txt"), "harbour invoice for march"));
    ASSERT_TRUE(writeFile(folder("Projects/plan.txt"), "harbour plan"));
    ASSERT_TRUE(openHeard("locations", "light")) << g_shellWarnings.join("\n").toStdString();
    // Tab until the keys are on the control heard by that name.
    const auto tabToHeard = [&](const QString& name) {
        for (int i = 0; i < 60 && keysHeardName() != name; ++i)
            pressKey(Qt::Key_Tab);
        return keysHeardName() == name;
    };
    const struct {
        const char* how;
        int downs; // to the folder added: Receipts, then Projects
    } cases[] = {{"Escape", 3}, {"the close button", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        state->shell()->goScreen("locations");
        settle(600);
        ASSERT_TRUE(tabToHeard(QString::fromUtf8("Add a folder…"))) << keysOn().toStdString();
        pressKey(Qt::Key_Return);
        readerComes();
        ASSERT_TRUE(panel("Choose a folder for Korvane to index"));
        for (int i = 0; i < c.downs; ++i)
            pressKey(Qt::Key_Down);
        ASSERT_TRUE(tabToHeard("Index This Folder")) << keysOn().toStdString();
        pressKey(Qt::Key_Return);
        settle(200);
        state->scanner().waitForIdle();
        settle(50);
        timers->advance(500);
        settle(300);
        ASSERT_TRUE(state->sources()->indexPopupOpen());
        ASSERT_TRUE(tabToHeard("Prep for AI now")) << keysOn().toStdString();
        pressKey(Qt::Key_Return);
        settle(400);
        ASSERT_TRUE(state->enrichment()->enrichConfigOpen());
        ASSERT_TRUE(tabToHeard("Prep for AI")) << keysOn().toStdString();
        pressKey(Qt::Key_Return);
        settle(500);
        ASSERT_TRUE(state->enrichment()->enrichFeedOpen());
        ASSERT_EQ(keysHeard(), std::make_pair(QAccessible::Dialog, QString("Just made searchable")));
        if (c.how == std::string("Escape")) {
            pressKey(Qt::Key_Escape);
        } else {
            ASSERT_TRUE(tabToHeard("Close")) << keysOn().toStdString();
            pressKey(Qt::Key_Return);
        }
        settle(500);
        EXPECT_FALSE(state->enrichment()->enrichFeedOpen());
        ASSERT_EQ(rawValue(state->shell()->screen()), "enrich");
        QQuickItem* body = item("screenBody");
        QQuickItem* at = window()->activeFocusItem();
        bool onScreen = false;
        for (QQuickItem* p = at; p && !onScreen; p = p->parentItem())
            onScreen = p == body;
        EXPECT_TRUE(onScreen) << "the keys are on " << keysOn().toStdString();
        EXPECT_EQ(at, body ? body->nextItemInFocusChain(true) : nullptr) << "not on the screen's first control";
        EXPECT_FALSE(keysHeardName().isEmpty()) << keysOn().toStdString();
        EXPECT_TRUE(keysRinged()) << keysOn().toStdString();
        state->scanner().waitForIdle();
        settle(300);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
