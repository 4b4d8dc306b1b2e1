// While a modal sheet is open, a screen reader's press (toggle, step, value)
// on a control behind it does nothing, as a click there does nothing: only
// the sheet's own controls act, and those of a menu it opened above it; once
// it closes, the controls behind act again. The actions go through the
// accessibility interface alone, as Qt's AT-SPI bridge hands them on.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Scanning/SourcesState.h"
#include "Model/Slack/SlackState.h"
#include "tests/Slack/SlackSamples.h"
#include "tests/support/TempHome.h"

#include <QAccessible>
#include <QQuickView>

#include <functional>

namespace {

const QString kPressIt = QAccessibleActionInterface::pressAction();
const QString kToggleIt = QAccessibleActionInterface::toggleAction();
const QString kStepUp = QAccessibleActionInterface::increaseAction();
const QString kFocusIt = QAccessibleActionInterface::setFocusAction();

// Each kind of control a screen reader can act on, behind a modal Theme
// sheet whose answer and menu entry count what they did; a popup that is
// not modal beside it. The counters are each control's `acted`.
const char* const kUnderSheetScene = R"(
import QtQuick
import QtQuick.Controls
import Korvane.Theme
Item {
    width: 700; height: 600
    Column {
        spacing: 4
        Pressable { objectName: "pressable"; width: 60; height: 24; Accessible.name: "Delete"
            property int acted: 0; onActivated: acted++ }
        Item { width: 60; height: 24
            PressArea { objectName: "area"; anchors.fill: parent; Accessible.name: "Move"
                property int acted: 0; onActivated: acted++ } }
        ChoiceButton { objectName: "choice"; text: "A5"; property int acted: 0; onClicked: acted++ }
        Button { objectName: "button"; text: "Empty Bin"; property int acted: 0; onClicked: acted++ }
        Switch { objectName: "switch"; text: "Sync"; property int acted: 0; onToggled: acted++ }
        Slider { objectName: "slider"; from: 0; to: 10; stepSize: 1; value: 5; Accessible.name: "Size" }
        TextField { objectName: "field"; Accessible.name: "Name"; property int edits: 0; onTextEdited: edits++ }
    }
    Sheet {
        objectName: "sheet"
        title: "Delete 3 files?"
        parent: Overlay.overlay
        modal: true
        x: 300; y: 40; width: 300; height: 200
        contentItem: Column {
            CTA { objectName: "answer"; title: "Keep"; property int acted: 0; onClicked: acted++ }
            Button { objectName: "more"; text: "More"; onClicked: menu.open() }
            BarMenu { id: menu; objectName: "menu"; name: "More"
                MenuEntry { title: "Rename"; property int acted: 0; onTriggered: acted++ } }
        }
    }
    Popup {
        objectName: "note"
        parent: Overlay.overlay
        x: 300; y: 400; width: 120; height: 40
        Text { text: "Saved" }
    }
}
)";

class ScreenReaderUnderModalSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        QAccessible::setActive(false);
        settleEvents(10);
        ASSERT_TRUE(showKorvaneScene(view, home.root(), kUnderSheetScene));
        settleEvents(50);
        // As with a screen reader running.
        QAccessible::setActive(true);
        settleEvents(50);
    }

    QQuickItem* control(const QString& name)
    {
        QQuickItem* it = findItem(&view, name);
        EXPECT_TRUE(it) << name.toStdString();
        return it;
    }
    QAccessibleInterface* heard(const QString& name)
    {
        QQuickItem* it = control(name);
        QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
        EXPECT_TRUE(iface && iface->actionInterface()) << name.toStdString();
        return iface && iface->actionInterface() ? iface : nullptr;
    }
    void act(const QString& name, const QString& action)
    {
        if (QAccessibleInterface* iface = heard(name))
            iface->actionInterface()->doAction(action);
        settleEvents(20);
    }
    int acted(const QString& name)
    {
        QQuickItem* it = control(name);
        return it ? it->property("acted").toInt() : -1;
    }
    // Opens or closes a popup of the scene, and waits for it to be there or gone.
    void show(const char* popup, bool open)
    {
        QObject* p = view.rootObject()->findChild<QObject*>(popup);
        ASSERT_TRUE(p) << popup;
        QMetaObject::invokeMethod(p, open ? "open" : "close");
        settleEvents(300);
        ASSERT_EQ(p->property("visible").toBool(), open) << popup;
    }

    // A screen reader's action on a control of the screen under the sheet,
    // and what it changes there: its count, a step of the slider, the keys.
    struct Behind {
        const char* name;
        QString action;
        std::function<int()> changed; // what the action changes
    };
    std::vector<Behind> behind()
    {
        const auto counted = [this](const char* name) { return [this, name] { return acted(name); }; };
        return {
            {"pressable", kPressIt, counted("pressable")},
            {"area", kPressIt, counted("area")},
            {"choice", kPressIt, counted("choice")},
            {"button", kPressIt, counted("button")},
            {"switch", kToggleIt, counted("switch")},
            {"slider", kStepUp, [this] { return control("slider")->property("value").toInt(); }},
            {"field", kFocusIt, [this] { return control("field")->hasActiveFocus() ? 1 : 0; }},
        };
    }

    // Acts on every control behind the sheet in turn: each changes by one
    // where it `acts`, else not at all.
    void actOnEachBehind(bool acts)
    {
        for (const Behind& c : behind()) {
            SCOPED_TRACE(c.name);
            const int before = c.changed();
            act(c.name, c.action);
            EXPECT_EQ(c.changed(), before + (acts ? 1 : 0)) << (acts ? "it did not act" : "it acted behind the sheet");
        }
    }

    void TearDown() override
    {
        const QStringList problems = qmlProblemsIn(WarningLog::lines());
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    }

    WarningLog log;
    TempHome home;
    QQuickView view;
};

} // namespace

TEST_F(ScreenReaderUnderModalSheet, ControlsBehindAModalSheetDoNothingTillItCloses)
{
    show("sheet", true);
    actOnEachBehind(false);
    // Nor does a value set straight on the slider take.
    QAccessibleInterface* slider = heard("slider");
    ASSERT_TRUE(slider && slider->valueInterface());
    slider->valueInterface()->setCurrentValue(9);
    settleEvents(20);
    EXPECT_EQ(control("slider")->property("value").toInt(), 5);

    show("sheet", false);
    actOnEachBehind(true);
    slider->valueInterface()->setCurrentValue(9);
    settleEvents(20);
    EXPECT_EQ(control("slider")->property("value").toInt(), 9);
}

TEST_F(ScreenReaderUnderModalSheet, TheSheetAndAMenuItOpenedAct)
{
    show("sheet", true);
    act("answer", kPressIt);
    EXPECT_EQ(acted("answer"), 1);

    // The menu opened from the sheet lies above it: its entry acts, and the
    // controls behind the sheet still do not.
    act("more", kPressIt);
    settleEvents(300);
    QObject* menu = view.rootObject()->findChild<QObject*>("menu");
    ASSERT_TRUE(menu && menu->property("visible").toBool());
    act("button", kPressIt);
    EXPECT_EQ(acted("button"), 0);
    // (The menu closes on the choice, its entry leaving the window's items.)
    QQuickItem* entry = control("menuEntry:Rename");
    ASSERT_TRUE(entry);
    act("menuEntry:Rename", kPressIt);
    EXPECT_EQ(entry->property("acted").toInt(), 1);
    EXPECT_FALSE(menu->property("visible").toBool());
}

// Text a screen reader sets in a field outright (AT-SPI's SetTextContents)
// is an edit of the field, as typing it is, so that what the field feeds
// takes it; the same text again is no edit. Behind the sheet it is not set.
TEST_F(ScreenReaderUnderModalSheet, TextSetInAFieldIsAnEditThatTheSheetHoldsOff)
{
    QQuickItem* field = control("field");
    ASSERT_TRUE(field);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(iface);
    const auto setText = [&](const QString& text) {
        iface->setText(QAccessible::Value, text);
        settleEvents(20);
    };
    show("sheet", true);
    setText("Trip");
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(field->property("edits").toInt(), 0);

    show("sheet", false);
    const struct {
        const char* text;
        int edits; // the field's edits after it
    } steps[] = {{"Trip", 1}, {"Trip", 1}, {"Trip to Zürich", 2}, {"", 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        setText(QString::fromUtf8(step.text));
        EXPECT_EQ(field->property("text").toString(), QString::fromUtf8(step.text));
        EXPECT_EQ(field->property("edits").toInt(), step.edits);
    }
}

TEST_F(ScreenReaderUnderModalSheet, APopupThatIsNotModalLeavesTheControlsActing)
{
    show("note", true);
    actOnEachBehind(true);
}

namespace {

// The Sources screen with a suggested folder ("Hide Downloads", a stock
// button) and two Slack workspaces ("Settings for …", Theme buttons), under
// a real modal sheet of the window.
class ScreenReaderUnderSheetScreen : public ShellWindowTest {
protected:
    void pressHeard(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* iface = heard(role, name);
        ASSERT_TRUE(iface && iface->actionInterface()) << "no shown " << name.toStdString();
        iface->actionInterface()->doAction(kPressIt);
        settle(300);
    }
    bool downloadsHidden() { return state->sources()->hiddenRootPaths().contains(home.home() + "/Downloads"); }
};

} // namespace

TEST_F(ScreenReaderUnderSheetScreen, AScreenUnderASheetIgnoresPressesTillTheSheetCloses)
{
    ASSERT_TRUE(writeFile(home.home() + "/Downloads/setup.txt", "x"));
    QQuickWindow* w = openOnScreen("locations", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 1000);
    {
        using namespace SlackSamples;
        SlackState& slack = *state->slack();
        SlackWorkspaceSettings acme;
        acme.teamID = "T1";
        acme.teamName = "Acme Corp";
        acme.downloadDestinationPath = home.home() + "/Downloads/Slack";
        SlackWorkspaceSettings beta = acme;
        beta.teamID = "T2";
        beta.teamName = "Beta Labs";
        slack.setConnections({{"T1", connection("T1", "Acme Corp")}, {"T2", connection("T2", "Beta Labs")}});
        slack.setWorkspaces({{"T1", acme}, {"T2", beta}});
        slack.setChannelsByTeam({{"T1", {channel("C1", "general", SlackConversationKind::publicChannel)}}});
    }
    settle(500);
    QAccessible::setActive(true);
    settle(50);

    SlackState& slack = *state->slack();
    std::optional<PromptAnswer> answer;
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<void()> inside; // presses inside it, the last closing it
        std::function<bool()> answered;
    };
    const std::vector<Case> cases{
        {"the Slack channels sheet", [&] { slack.setPickerTeamID("T1"); },
         [&] {
             // A menu it opens lies above it: its entry acts, the screen
             // under the sheet still does not.
             pressHeard(QAccessible::Button, "Auto sync, Off");
             pressHeard(QAccessible::Button, "Hide Downloads");
             EXPECT_FALSE(downloadsHidden()) << "pressed under the sheet and its menu";
             pressHeard(QAccessible::MenuItem, "Daily");
             EXPECT_EQ(slack.workspaces().value("T1").autoSyncFrequency, SlackAutoSyncFrequency::daily);
             pressHeard(QAccessible::Button, "Cancel");
         },
         [&] { return slack.pickerTeamID().isEmpty(); }},
        {"a question of the window", [&] {
             state->prompts()->ask(Prompt::alert(QString::fromUtf8("Delete “Trip”?"), "Its links are removed.",
                                                 {"Delete", "Cancel"}, true),
                                   [&](const PromptAnswer& a) { answer = a; });
         },
         [&] { pressHeard(QAccessible::Button, "Cancel"); },
         [&] { return answer && answer->button == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->sources()->unhideAllRoots();
        settle(300);
        const QString team = slack.pickerTeamID();
        c.open();
        settle(500);
        // Under the sheet: a stock button and a Theme one do nothing.
        pressHeard(QAccessible::Button, "Hide Downloads");
        EXPECT_FALSE(downloadsHidden()) << "pressed under the sheet";
        pressHeard(QAccessible::Button, "Settings for Beta Labs");
        EXPECT_NE(slack.pickerTeamID(), "T2") << "pressed under the sheet";
        // Inside it, its controls act.
        c.inside();
        EXPECT_TRUE(c.answered());
        settle(300);
        // Closed, the screen acts again.
        pressHeard(QAccessible::Button, "Hide Downloads");
        EXPECT_TRUE(downloadsHidden());
        pressHeard(QAccessible::Button, "Settings for Beta Labs");
        EXPECT_EQ(slack.pickerTeamID(), "T2");
        slack.setPickerTeamID(team);
        settle(400);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
