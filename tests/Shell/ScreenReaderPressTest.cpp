// A screen reader's press (and toggle) on the stock buttons, through the
// accessibility interface alone, as Qt's AT-SPI bridge hands it on: each kind
// of stock button clicks as a pointer would (a check box ticks and says it
// was toggled, a tab becomes the current one, a menu entry is triggered), a
// disabled one does nothing, and a button with a press handler of its own
// runs that handler alone.
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

namespace {

// Each button counts its clicks, toggles and handler runs in properties of
// those names; the root counts a menu entry's triggers and says which tab
// is current.
const char* const kScene = R"(
import QtQuick
import QtQuick.Controls
Column {
    width: 400; height: 900
    property int triggered: 0
    property alias tab: tabs.currentIndex
    AbstractButton { objectName: "abstract"; text: "Abstract"; width: 80; height: 24
        property int clicks: 0; onClicked: clicks++ }
    Button { objectName: "button"; text: "Go"; property int clicks: 0; onClicked: clicks++ }
    ToolButton { objectName: "tool"; text: "Tool"; property int clicks: 0; onClicked: clicks++ }
    ItemDelegate { objectName: "delegate"; text: "Row"; property int clicks: 0; onClicked: clicks++ }
    MenuItem { objectName: "entry"; text: "Rename"; onTriggered: parent.triggered++ }
    TabBar { id: tabs
        TabButton { objectName: "tab0"; text: "One" }
        TabButton { objectName: "tab1"; text: "Two" }
    }
    CheckBox { objectName: "box"; text: "Keep"
        property int clicks: 0; property int toggles: 0; onClicked: clicks++; onToggled: toggles++ }
    Switch { objectName: "switch"; text: "On"
        property int clicks: 0; property int toggles: 0; onClicked: clicks++; onToggled: toggles++ }
    RadioButton { objectName: "radioA"; text: "A"; checked: true }
    RadioButton { objectName: "radioB"; text: "B"; property int toggles: 0; onToggled: toggles++ }
    AbstractButton { objectName: "later"; text: "Later"; width: 80; height: 24
        property int clicks: 0; property int toggles: 0; onClicked: clicks++; onToggled: toggles++ }
    Button { objectName: "disabled"; text: "Off"; enabled: false; property int clicks: 0; onClicked: clicks++ }
    Button { objectName: "hidden"; text: "Hidden"; visible: false; property int clicks: 0; onClicked: clicks++ }
    Button { objectName: "own"; text: "Own"
        property int clicks: 0; property int handled: 0
        onClicked: clicks++
        Accessible.onPressAction: handled++ }
    CheckBox { objectName: "ownToggle"; text: "Own toggle"
        property int toggles: 0; property int handled: 0
        onToggled: toggles++
        Accessible.onToggleAction: handled++ }
}
)";

// Shows the scene `qml` (written under `home`) in `view`, and turns on what a
// screen reader running turns on: the stock controls say what they are. The
// scene is made before listening starts, whatever an earlier test left on.
void showAsHeard(QQuickView& view, const TempHome& home, const char* qml)
{
    QAccessible::setActive(false);
    settleEvents(10);
    ASSERT_TRUE(showKorvaneScene(view, home.root(), qml));
    settleEvents(50);
    QAccessible::setActive(true);
    settleEvents(50);
}

class ScreenReaderPressTest : public ::testing::Test {
protected:
    void SetUp() override { showAsHeard(view, home, kScene); }

    QQuickItem* button(const char* name)
    {
        QQuickItem* it = findItem(&view, name);
        EXPECT_TRUE(it) << name;
        return it;
    }
    QAccessibleActionInterface* actions(const char* name)
    {
        QQuickItem* it = button(name);
        QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
        EXPECT_TRUE(iface && iface->actionInterface()) << name;
        return iface ? iface->actionInterface() : nullptr;
    }
    void act(const char* name, const QString& action)
    {
        if (QAccessibleActionInterface* a = actions(name))
            a->doAction(action);
        settleEvents(10);
    }
    int count(const char* name, const char* what)
    {
        QQuickItem* it = button(name);
        return it ? it->property(what).toInt() : -1;
    }
    bool checked(const char* name)
    {
        QQuickItem* it = button(name);
        return it && it->property("checked").toBool();
    }
    int root(const char* what) { return view.rootObject()->property(what).toInt(); }

    TempHome home;
    QQuickView view;
};

const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();

} // namespace

TEST_F(ScreenReaderPressTest, EachStockButtonClicksOnPress)
{
    struct Case {
        const char* name;
        const char* counter; // a property of the button
        int after; // its value after one press
    };
    for (const Case& c : {Case{"abstract", "clicks", 1}, Case{"button", "clicks", 1}, Case{"tool", "clicks", 1},
                          Case{"delegate", "clicks", 1}, Case{"box", "toggles", 1}, Case{"switch", "toggles", 1},
                          Case{"disabled", "clicks", 0}, Case{"hidden", "clicks", 0}}) {
        SCOPED_TRACE(c.name);
        // The press is one of the actions offered (a screen reader offers
        // only those), on a row, a menu entry and a tab too.
        QAccessibleActionInterface* a = actions(c.name);
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->actionNames().contains(kPress)) << a->actionNames().join(",").toStdString();
        act(c.name, kPress);
        EXPECT_EQ(count(c.name, c.counter), c.after);
    }
    // A ticked box says it was clicked, once.
    EXPECT_TRUE(checked("box"));
    EXPECT_EQ(count("box", "clicks"), 1);

    // A menu entry is triggered; a tab becomes the bar's current one.
    for (const char* offersPress : {"entry", "tab1"})
        EXPECT_TRUE(actions(offersPress)->actionNames().contains(kPress)) << offersPress;
    act("entry", kPress);
    EXPECT_EQ(root("triggered"), 1);
    act("tab1", kPress);
    EXPECT_EQ(root("tab"), 1);
    EXPECT_TRUE(checked("tab1"));
    EXPECT_FALSE(checked("tab0"));

    // The second of two radio buttons takes the choice from the first.
    act("radioB", kPress);
    EXPECT_TRUE(checked("radioB"));
    EXPECT_FALSE(checked("radioA"));
    EXPECT_EQ(count("radioB", "toggles"), 1);
}

TEST_F(ScreenReaderPressTest, ToggleClicksWhatCanBeChecked)
{
    // Toggling a check box or a switch is a click: it says it was toggled.
    for (const char* name : {"box", "switch"}) {
        SCOPED_TRACE(name);
        act(name, kToggle);
        EXPECT_TRUE(checked(name));
        EXPECT_EQ(count(name, "toggles"), 1);
        act(name, kToggle);
        EXPECT_FALSE(checked(name));
        EXPECT_EQ(count(name, "toggles"), 2);
    }

    // A plain button offers no toggle; made checkable, it does, and its
    // toggle is a click.
    EXPECT_FALSE(actions("later")->actionNames().contains(kToggle));
    button("later")->setProperty("checkable", true);
    EXPECT_TRUE(actions("later")->actionNames().contains(kToggle));
    act("later", kToggle);
    EXPECT_TRUE(checked("later"));
    EXPECT_EQ(count("later", "toggles"), 1);
    EXPECT_EQ(count("later", "clicks"), 1);
    // Made plain again, a toggle does not click it.
    button("later")->setProperty("checkable", false);
    act("later", kToggle);
    EXPECT_EQ(count("later", "clicks"), 1);
}

TEST_F(ScreenReaderPressTest, AButtonsOwnHandlerAnswersAlone)
{
    // The handler runs, once; the button is not clicked besides.
    act("own", kPress);
    act("own", kPress);
    EXPECT_EQ(count("own", "handled"), 2);
    EXPECT_EQ(count("own", "clicks"), 0);

    // The same for a toggle: the box is left as its handler leaves it.
    act("ownToggle", kToggle);
    EXPECT_EQ(count("ownToggle", "handled"), 1);
    EXPECT_FALSE(checked("ownToggle"));
    EXPECT_EQ(count("ownToggle", "toggles"), 0);
}

namespace {

// A stock button and Theme controls, each of which can be turned off.
const char* const kOffScene = R"(
import QtQuick
import QtQuick.Controls
import Korvane.Theme
Column {
    width: 400; height: 300
    Button { objectName: "stock"; text: "Go" }
    CTA { objectName: "cta"; title: "Encrypt vault" }
    Pressable { objectName: "pressable"; width: 80; height: 24; Accessible.name: "Row" }
    PressArea { objectName: "pressArea"; width: 15; height: 15; Accessible.name: "Select notes.txt"; Accessible.role: Accessible.CheckBox }
    TextField { objectName: "field"; Accessible.name: "Request" }
    ComboBox { objectName: "combo"; model: ["A4", "A5"]; Accessible.name: "Page size" }
}
)";

} // namespace

// A control that cannot act is heard as unavailable and out of the keys'
// way (a screen reader says it is dimmed), and as available again once it
// can act: stock controls turned off (a button, a field, a list of
// choices), the Theme's controls that cannot act, and a Theme pointer area
// turned off (the tick box of a collection's unavailable link). (The change is told to listeners as it happens; offscreen, Qt drops
// such news, so this reads the state a screen reader asks for.)
TEST(ScreenReaderHearsWhatIsOff, AControlThatCannotActIsHeardAsUnavailable)
{
    TempHome home;
    QQuickView view;
    showAsHeard(view, home, kOffScene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    struct Case {
        const char* name;
        const char* off; // the property that turns it off
        bool offValue;
    };
    for (const Case& c : {Case{"stock", "enabled", false}, Case{"cta", "disabled", true},
                          Case{"pressable", "acts", false}, Case{"pressArea", "enabled", false},
                          Case{"field", "enabled", false},
                          Case{"combo", "enabled", false}}) {
        SCOPED_TRACE(c.name);
        QQuickItem* item = findItem(&view, c.name);
        ASSERT_TRUE(item);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(iface);
        EXPECT_FALSE(iface->state().disabled);
        EXPECT_TRUE(iface->state().focusable);
        item->setProperty(c.off, c.offValue);
        settleEvents(10);
        EXPECT_TRUE(iface->state().disabled);
        EXPECT_FALSE(iface->state().focusable);
        item->setProperty(c.off, !c.offValue);
        settleEvents(10);
        EXPECT_FALSE(iface->state().disabled);
        EXPECT_TRUE(iface->state().focusable);
    }
}

// Each control offers a screen reader its press once (Qt lists the press a
// control answers in QML beside the one its role brings).
TEST(ScreenReaderHearsWhatIsOff, EachActionIsOfferedOnce)
{
    TempHome home;
    QQuickView view;
    showAsHeard(view, home, kOffScene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const char* name : {"stock", "cta", "pressable"}) {
        SCOPED_TRACE(name);
        QQuickItem* item = findItem(&view, name);
        ASSERT_TRUE(item);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(iface && iface->actionInterface());
        const QStringList names = iface->actionInterface()->actionNames();
        EXPECT_EQ(names.count(QAccessibleActionInterface::pressAction()), 1) << names.join(u',').toStdString();
        QStringList once = names;
        once.removeDuplicates();
        EXPECT_EQ(once, names);
    }
}

namespace {

// Words said between controls, and a stock button drawn with words of its
// own, made before a screen reader listens.
const char* const kWordsScene = R"(
import QtQuick
import QtQuick.Controls
Column {
    width: 400; height: 200
    Text { text: "3 files shared" }
    AbstractButton {
        objectName: "clearAll"
        Accessible.name: "Clear all"
        contentItem: Text { text: "Clear all" }
    }
}
)";

} // namespace

// A screen reader that starts listening after the window was made hears the
// words between its controls, and a stock button's words once, by its name.
TEST(ScreenReaderHearsTexts, WordsMadeBeforeListeningAreHeardAndAButtonsWordsOnce)
{
    TempHome home;
    QQuickView view;
    showAsHeard(view, home, kWordsScene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    settleEvents(50);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(window);
    QStringList labels;
    QList<QAccessibleInterface*> todo{window};
    while (!todo.isEmpty()) {
        QAccessibleInterface* at = todo.takeFirst();
        if (at->role() == QAccessible::StaticText)
            labels << at->text(QAccessible::Name);
        for (int i = 0; i < at->childCount(); ++i)
            if (QAccessibleInterface* c = at->child(i))
                todo << c;
    }
    EXPECT_EQ(labels, QStringList{"3 files shared"});
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(findItem(&view, "clearAll"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->childCount(), 0);
}

// Korvane's own controls act on a screen reader's press only while shown and
// able to act, as the stock ones do: a screen reader may still press a
// control that is hidden (a download's Cancel with no download running
// cancelled it).
TEST(ScreenReaderPressOwnControls, AHiddenOrOffControlDoesNothingOnAPress)
{
    const char* const scene = R"(
import QtQuick
import Korvane.Theme
Column {
    width: 400; height: 300
    property bool shown: true
    Item { width: 200; height: 100; visible: parent.shown
        Column {
            CTA { objectName: "cta"; title: "Cancel"; property int clicks: 0; onClicked: clicks++ }
            Pressable { objectName: "pressable"; width: 40; height: 20; Accessible.name: "Press"
                property int clicks: 0; onActivated: clicks++ }
            Item { width: 40; height: 20
                PressArea { objectName: "area"; anchors.fill: parent; Accessible.name: "Area"
                    property int clicks: 0; onActivated: clicks++ } }
        }
    }
    Pressable { objectName: "off"; width: 40; height: 20; acts: false; Accessible.name: "Off"
        property int clicks: 0; onActivated: clicks++ }
    Item { width: 40; height: 20
        PressArea { objectName: "offArea"; anchors.fill: parent; enabled: false; Accessible.name: "Off area"
            property int clicks: 0; onActivated: clicks++ } }
}
)";
    TempHome home;
    QQuickView view;
    showAsHeard(view, home, scene);
    const auto press = [&](const char* name) {
        QQuickItem* it = findItem(&view, name);
        EXPECT_TRUE(it) << name;
        QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
        if (iface && iface->actionInterface())
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settleEvents(10);
        return it ? it->property("clicks").toInt() : -1;
    };
    for (const char* name : {"cta", "pressable", "area"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(press(name), 1) << "shown, it acts";
    }
    view.rootObject()->setProperty("shown", false);
    settleEvents(10);
    for (const char* name : {"cta", "pressable", "area"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(press(name), 1) << "hidden, it acted";
    }
    for (const char* name : {"off", "offArea"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(press(name), 0) << "off, it acted";
    }
}
