// The screens' stock buttons that have no press handler of their own, pressed
// through the accessibility interface alone, as a screen reader does: each
// does what its click does, seen where a person would see it (a card goes, a
// panel or a tab's pane opens, a drawer slides in, a menu's choice is taken,
// a sheet closes, an item leaves the package). The stock buttons of each kind are pressed in
// ScreenReaderPressTest.cpp.
//
// (Not every stock button of every screen is pressed: a press may do what a
// test must not, such as open ChatGPT's web page in the browser ("Open
// ChatGPT" in its connect sheet), and most go to another screen or bring a
// sheet up over this one, so each would need a fresh screen after it.)
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Access/AccessState.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Slack/SlackState.h"
#include "tests/Slack/SlackSamples.h"

#include <QAccessible>

#include <functional>

namespace {

class ScreenReaderPressScreensTest : public ShellWindowTest {
protected:
    // The first shown stock button named `name` in the window's tree, as a
    // screen reader finds it.
    static QAccessibleInterface* stockButton(QAccessibleInterface* iface, const QString& name, int depth = 0)
    {
        if (!iface || !iface->isValid() || depth > 80)
            return nullptr;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (!child || child->state().invisible)
                continue;
            QObject* o = child->object();
            if (o && o->inherits("QQuickAbstractButton") && child->text(QAccessible::Name) == name)
                return child;
            if (QAccessibleInterface* hit = stockButton(child, name, depth + 1))
                return hit;
        }
        return nullptr;
    }
    QAccessibleInterface* stockButton(const QString& name)
    {
        return stockButton(QAccessible::queryAccessibleInterface(window()), name);
    }
};

} // namespace

TEST_F(ScreenReaderPressScreensTest, PressingAScreensStockButtonDoesWhatItsClickDoes)
{
    // A folder of the home not chosen yet, which Sources suggests on a card
    // with a button to hide it; a file for the package.
    ASSERT_TRUE(writeFile(home.home() + "/Downloads/setup.txt", "x"));
    const QString report = home.home() + "/Documents/report.pdf";
    ASSERT_TRUE(writeFile(report, "%PDF-1.4"));
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);

    BundlesState& bundles = *state->bundles();
    struct Case {
        const char* what;
        QString screen;
        std::function<void()> prepare; // after the screen shows
        QStringList buttons; // pressed in turn: an accessible name, or # and an object's name
        std::function<bool()> done; // false before the presses
        std::function<void()> after = [] {};
    };
    const std::vector<Case> cases{
        {"Sources hides a suggested folder", "locations", [] {}, {"Hide Downloads"},
         [&] {
             return state->sources()->hiddenRootPaths().contains(home.home() + "/Downloads")
                    && !stockButton("Hide Downloads");
         }},
        {"AI access opens its folded permissions", "access", [&] { state->access()->setPermOpen(false); },
         {"Open permissions"}, [&] { return state->access()->permOpen(); }},
        {"the studio opens its projects drawer", "studio", [] {}, {"Projects"},
         [&] { return studioController() && studioController()->showProjects(); }},
        {"the studio's page picker adds a cover page", "studio",
         [&] {
             StudioScreenController* c = studioController();
             ASSERT_TRUE(c);
             state->studio()->startNewDocument("Board pack", StudioPageSpec{794, 1123, "A4"});
             state->studio()->pushVersion(
                 "<!DOCTYPE html><html><body><section class=\"page\"><h1>Board pack</h1></section></body></html>",
                 "First draft");
             c->setShowProjects(false);
             c->setShowStart(false);
             c->setShowNewDoc(false);
             c->setShowTemplates(true);
         },
         {"#studioTemplate:cover"}, [&] { return studioController() && !studioController()->showTemplates(); }},
        {"the Slack channel picker's menu takes a choice", "locations",
         [&] {
             using namespace SlackSamples;
             SlackWorkspaceSettings acme;
             acme.teamID = "T1";
             acme.teamName = "Acme Corp";
             acme.selectedChannelIDs = {"C1"};
             acme.downloadDestinationPath = home.home() + "/Downloads/Slack";
             SlackState& slack = *state->slack();
             slack.setConnections({{"T1", connection("T1", "Acme Corp")}});
             slack.setWorkspaces({{"T1", acme}});
             slack.setChannelsByTeam({{"T1", {channel("C1", "general", SlackConversationKind::publicChannel)}}});
             slack.setPickerTeamID("T1");
         },
         {"Auto sync, Off", "Daily"},
         [&] {
             return state->slack()->workspaces().value("T1").autoSyncFrequency == SlackAutoSyncFrequency::daily;
         },
         [&] { state->slack()->setPickerTeamID(""); }},
        {"the package sheet takes a file out", "package",
         [&] {
             bundles.addPackagePaths({report});
             bundles.setPackageTab(0);
             bundles.setPackageOpen(true);
         },
         {"Remove report.pdf"}, [&] { return bundles.packageOpen() && bundles.packageCount() == 0; }},
        {"the package sheet's Cancel closes it", "package",
         [&] {
             bundles.setPackageTab(1);
             bundles.setPackageOpen(true);
         },
         {"Cancel"}, [&] { return !bundles.packageOpen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->shell()->goScreen(c.screen);
        state->shell()->setShowWalkthrough(false);
        settle(500);
        c.prepare();
        settle(300);
        // As with a screen reader running: the stock controls say what they are.
        QAccessible::setActive(true);
        settle(50);
        ASSERT_FALSE(c.done());
        for (const QString& name : c.buttons) {
            QQuickItem* named = name.startsWith('#') ? shown(name.mid(1)) : nullptr;
            QAccessibleInterface* button = named ? QAccessible::queryAccessibleInterface(named) : stockButton(name);
            // (A press that did nothing may leave the next button unshown.)
            if (!button || !button->actionInterface()) {
                ADD_FAILURE() << "no shown stock button " << name.toStdString();
                break;
            }
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            settle(300);
        }
        EXPECT_TRUE(c.done());
        c.after();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
