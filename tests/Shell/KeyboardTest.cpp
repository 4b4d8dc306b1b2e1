// The main window from the keyboard alone: Tab walks the bar and the screen
// in order and comes round again, the control with the focus shows its ring
// and acts on Return and Space, a prompt keeps Tab inside it and gives the
// focus back when it closes, a menu the keys opened gives them back ringed,
// each sheet takes the keys as it opens, the first-run tour goes on with the
// arrows, Home's feature dots and the rows of tabs are one stop that the
// arrows move, and the results list and the studio's project list move with
// the arrows and open on Return.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Access/IncomingLinks.h"
#include "Model/Access/LinkSharePrompt.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cloud/CloudState.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Engines/AgentTools.h"
#include "Model/Drive/CompressState.h"
#include "Model/FileActions/FileActions.h"
#include "Model/Guide/GuideModels.h"
#include "Model/Guide/HomeState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Preferences/CloudAIState.h"
#include "Model/Preferences/DataEngineState.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Search/PaletteState.h"
#include "Model/Search/FindState.h"
#include "Model/Shell/TrayController.h"
#include "Model/Slack/SlackState.h"
#include "Model/Studio/StudioProjectStore.h"
#include "Model/Vault/VaultFile.h"
#include "Model/Vault/VaultState.h"
#include "Platform/Paths.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/Slack/SlackSamples.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

#include <functional>

#include <sys/stat.h>

namespace {

class KeyboardTest : public ShellWindowTest {
protected:
    QQuickItem* focused() { return window()->activeFocusItem(); }

    // The main window, wide, on the document studio.
    QQuickWindow* openStudio()
    {
        QQuickWindow* w = openOnScreen("find", "light");
        if (!w)
            return nullptr;
        w->resize(1600, 1000);
        state->shell()->goScreen("studio");
        settle(400);
        return w;
    }

    // The focused control as a screen reader has it (null when none has the
    // keys), and its name ("" when it has none).
    QAccessibleInterface* focusedIface()
    {
        QQuickItem* at = focused();
        return at ? QAccessible::queryAccessibleInterface(at) : nullptr;
    }
    QString focusedName()
    {
        QAccessibleInterface* iface = focusedIface();
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // The focused control is a tab, and the selected one.
    bool onTab()
    {
        QAccessibleInterface* iface = focusedIface();
        return iface && iface->role() == QAccessible::PageTab;
    }
    bool onSelected()
    {
        QAccessibleInterface* iface = focusedIface();
        return iface && iface->state().selected;
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window(), k, mods);
        settle(60);
    }

    // Tabs on until the focused control's name starts with `name`.
    bool tabTo(const QString& name, int most = 300)
    {
        for (int i = 0; i < most; ++i) {
            if (focusedName().startsWith(name))
                return true;
            key(Qt::Key_Tab);
        }
        return focusedName().startsWith(name);
    }

    // Down through the open menu to `entry`, then Return on it; false when
    // the arrows never reach it.
    bool chooseEntry(const QString& entry, int most = 6)
    {
        for (int i = 0; i < most && focusedName() != entry; ++i)
            key(Qt::Key_Down);
        if (focusedName() != entry)
            return false;
        key(Qt::Key_Return);
        return true;
    }

    // The names of the next `count` Tab stops (Shift+Tab when `back`).
    QStringList stops(int count, bool back = false)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            key(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            names << focusedName();
        }
        return names;
    }

    // The focus ring of `item`'s control is drawn, and no other is.
    int ringsShown()
    {
        QList<QQuickItem*> rings;
        visibleNamed(window()->contentItem(), "focusRing", rings);
        return int(rings.size());
    }
    // The focus ring drawn on `control` (its child of that name), null when
    // none shows.
    static QQuickItem* visibleRing(QQuickItem* control)
    {
        QQuickItem* ring = nullptr;
        for (QQuickItem* c : control->childItems())
            if (c->objectName() == "focusRing" && c->isVisible())
                ring = c;
        return ring;
    }
    static bool ringOn(QQuickItem* control) { return visibleRing(control) != nullptr; }

    // A stop of a Tab round: the control Tab brought the keys to, its name
    // as a screen reader says it, whether its own ring shows, and how many
    // rings the window shows.
    struct Stop {
        QQuickItem* control;
        QString name;
        bool ringed;
        int rings;
        // The name, or the control's class and object name where it has none.
        QString label() const
        {
            return name.isEmpty() ? QString("<%1 %2>").arg(control->metaObject()->className(), control->objectName()) : name;
        }
    };
    struct Round {
        QList<Stop> stops;
        // The Tab after the last stop brought the keys back to the first.
        bool closed = false;
        QStringList names() const
        {
            QStringList out;
            for (const Stop& s : stops)
                out << s.name;
            return out;
        }
        QString text() const { return names().join(" | "); }
    };

    // One round of Tab from where the keys are: Tab until the keys come to a
    // control already reached (or to none), at most `most` times. `check`
    // looks at each stop as it is reached, while it has the keys.
    Round tabRound(const std::function<void(const Stop&)>& check = {}, int most = 200)
    {
        Round round;
        QList<QQuickItem*> seen;
        for (int i = 0; i < most; ++i) {
            key(Qt::Key_Tab);
            QQuickItem* at = focused();
            if (!at || seen.contains(at))
                break;
            seen << at;
            round.stops << Stop{at, focusedName(), ringOn(at), ringsShown()};
            if (check)
                check(round.stops.last());
        }
        round.closed = !round.stops.isEmpty() && focused() == round.stops.first().control;
        return round;
    }

    // What keeps the focus ring on `control` from showing whole, "" when it
    // shows whole: it lies inside the edges of every item that clips it (a
    // menu's list) and of the popup frame it is drawn in, and the window's
    // picture has the accent in the middle of each of its four sides.
    QString ringCut(QQuickItem* control)
    {
        QQuickItem* ring = visibleRing(control);
        if (!ring)
            return "no ring";
        const auto sceneBox = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
        const QRectF box = sceneBox(ring);
        const auto text = [](const QRectF& r) {
            return QString("%1, %2, %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        for (QQuickItem* p = ring->parentItem(); p; p = p->parentItem())
            if ((p->clip() || p->inherits("QQuickPopupItem")) && !sceneBox(p).contains(box))
                return QString("%1 \"%2\" (%3) cuts the ring (%4)")
                    .arg(p->metaObject()->className(), p->objectName(), text(sceneBox(p)), text(box));
        const QImage shot = window()->grabWindow();
        const qreal ratio = window()->effectiveDevicePixelRatio();
        const QColor accent = Vesperin::instance()->aurora();
        // The middle of each side, inside the ring's two-pixel edge.
        const std::vector<std::pair<const char*, QPointF>> sides{
            {"top", {box.center().x(), box.top() + 1}},
            {"bottom", {box.center().x(), box.bottom() - 1.5}},
            {"left", {box.left() + 1, box.center().y()}},
            {"right", {box.right() - 1.5, box.center().y()}},
        };
        QStringList unlit;
        for (const auto& [side, at] : sides) {
            const QColor c = shot.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
            if (std::abs(c.red() - accent.red()) > 8 || std::abs(c.green() - accent.green()) > 8
                || std::abs(c.blue() - accent.blue()) > 8)
                unlit << QString("%1 is %2").arg(side, c.name());
        }
        return unlit.isEmpty() ? QString()
                               : QString("the ring's edge is not drawn (%1; the accent is %2)").arg(unlit.join(", "), accent.name());
    }

    // A coding tool on the PATH that can write, so the assistants' fields
    // are on.
    void installAgent(const QString& executable)
    {
        const QString bin = home.home() + "/.local/bin";
        ASSERT_TRUE(writeFile(bin + "/" + executable, "#!/bin/sh\ncat > /dev/null\necho 'Done.'\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(bin + "/" + executable).constData(), 0755), 0);
        AgentTools::setFixedFoldersForTest(QStringList{});
        AgentTools::clearCacheForTest();
    }

    // `names` indexed in ~/Documents, a chosen source; the folder's path.
    QString indexSource(const QStringList& names)
    {
        indexDocuments(names);
        const QString documents = home.home() + "/Documents";
        Settings().setTextList(SettingsKeys::selectedRoots, {documents});
        return documents;
    }
    // Find's Browse over `folder` in `layout`, wide, light or dark, once its
    // `rows` are listed; null when the window does not open or the rows do
    // not come (g_shellWarnings says why).
    QQuickWindow* browseFolder(const QString& folder, int rows, const char* layout, const char* scheme)
    {
        QQuickWindow* w = openOnScreen("find", scheme);
        if (!w)
            return nullptr;
        g_shellWarnings.clear();
        w->resize(1600, 1000);
        FindState& find = *state->find();
        find.setFindBrowse(true);
        find.chooseLayout(layout);
        find.browseRoot(folder);
        if (!waitUntil([&] { return find.browseRows()->count() == rows; })) {
            g_shellWarnings << QString("%1 rows listed, not %2").arg(find.browseRows()->count()).arg(rows);
            return nullptr;
        }
        settle(400);
        return w;
    }

    // Each shown object of the window's accessibility tree, depth first.
    void eachHeard(const std::function<void(QAccessibleInterface*)>& visit)
    {
        forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), visit);
    }

    // The shown objects of the window's accessibility tree, other than the
    // focused control `at`, that say they have the focus.
    QStringList focusClaims(QQuickItem* at)
    {
        QStringList out;
        eachHeard([&](QAccessibleInterface* iface) {
            if (iface->state().focused && iface->object() != at)
                out << QString("role 0x%1 \"%2\"").arg(int(iface->role()), 0, 16).arg(iface->text(QAccessible::Name));
        });
        return out;
    }

    // The control a screen reader hears as `role` named `name`, or null.
    QQuickItem* heard(QAccessible::Role role, const QString& name)
    {
        QQuickItem* found = nullptr;
        eachHeard([&](QAccessibleInterface* iface) {
            if (!found && iface->role() == role && iface->text(QAccessible::Name) == name)
                found = qobject_cast<QQuickItem*>(iface->object());
        });
        return found;
    }

    static bool inside(QQuickItem* item, QQuickItem* ancestor)
    {
        for (QQuickItem* p = item; p; p = p->parentItem())
            if (p == ancestor)
                return true;
        return false;
    }
};

TEST_F(KeyboardTest, TabWalksTheBarAndTheScreenInOrderAndComesRound)
{
    for (const QString scheme : {"light", "dark"}) {
        QQuickWindow* w = openOnScreen("home", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // What the window of the previous appearance said as it went.
        g_shellWarnings.clear();
        w->resize(1900, 900);
        settle(200);
        EXPECT_EQ(ringsShown(), 0) << "no ring before a key is pressed";

        // One round: every stop is named, the bar comes first in its order,
        // then the page; the round ends where it began.
        const Round walked = tabRound();
        ASSERT_GT(walked.stops.size(), 1) << walked.text().toStdString();
        ASSERT_TRUE(walked.closed) << walked.text().toStdString();
        const QStringList round = walked.names();
        for (const QString& name : round)
            EXPECT_FALSE(name.isEmpty()) << round.join(" | ").toStdString();
        const QStringList inOrder{"Home", "Find", "Refresh", "Ask Korvane", "More", "Find a file"};
        qsizetype at = -1;
        for (const QString& name : inOrder) {
            const qsizetype next = round.indexOf(name, at + 1);
            EXPECT_GT(next, at) << name.toStdString() << " out of order in " << round.join(" | ").toStdString();
            at = std::max(at, next);
        }
        // Shift+Tab walks the same round backwards.
        QStringList back = stops(int(round.size()), true);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, round);

        // The focused control, and it alone, shows its ring.
        ASSERT_TRUE(tabTo("Refresh"));
        EXPECT_TRUE(ringOn(focused()));
        EXPECT_EQ(ringsShown(), 1);
        shot(w, "keyboard-ring-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Home's feature dots are one Tab stop, the dot of the card on show, named
// for its feature. The arrows, Home and End choose another card (round the
// ends) and the keys go with them, ringed; Tab leaves the dots at once, and
// the cards stand still while the keys are among them.
TEST_F(KeyboardTest, HomeFeatureDotsAreOneStopThatTheArrowsMove)
{
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    settle(200);
    HomeState& home = *state->home();
    const int n = home.cards()->count();
    ASSERT_GT(n, 2);
    const auto title = [&](int i) { return home.cards()->rows().at(i).title; };

    QStringList dotStops;
    const Round walked = tabRound([&](const Stop& stop) {
        if (onTab())
            dotStops << stop.name;
    });
    ASSERT_TRUE(walked.closed) << walked.text().toStdString();
    ASSERT_EQ(dotStops.size(), 1) << walked.text().toStdString();

    for (int i = 0; i < 200 && !onTab(); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(onTab());
    const int start = home.cardIndex();
    EXPECT_EQ(focusedName(), title(start));
    EXPECT_FALSE(home.rotating()) << "the cards turn under the keys";

    const struct {
        Qt::Key key;
        int card;
    } moves[] = {
        {Qt::Key_Right, (start + 1) % n},
        {Qt::Key_Left, start},
        {Qt::Key_End, n - 1},
        {Qt::Key_Right, 0},
        {Qt::Key_Left, n - 1},
        {Qt::Key_Home, 0},
    };
    for (const auto& move : moves) {
        key(move.key);
        settle(100);
        SCOPED_TRACE(QTest::toString(QKeySequence(move.key).toString()));
        EXPECT_EQ(home.cardIndex(), move.card);
        EXPECT_TRUE(onTab());
        EXPECT_EQ(focusedName(), title(move.card));
        EXPECT_TRUE(focused() && ringOn(focused()));
        EXPECT_EQ(ringsShown(), 1);
    }
    // The pointer moving over the window sets the cards turning, but not
    // while the keys are on a dot.
    const auto movePointer = [&] {
        for (const QPoint at : {QPoint(300, 700), QPoint(320, 720), QPoint(340, 700)}) {
            QTest::mouseMove(w, at);
            settle(50);
        }
    };
    movePointer();
    EXPECT_FALSE(home.rotating()) << "the pointer set the cards turning under the keys";

    // Tab leaves the dots at once; the pointer sets the cards turning, and
    // Shift+Tab back onto the dots stops them again.
    key(Qt::Key_Tab);
    EXPECT_FALSE(onTab()) << focusedName().toStdString();
    movePointer();
    EXPECT_TRUE(home.rotating());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(onTab());
    EXPECT_EQ(focusedName(), title(home.cardIndex()));
    EXPECT_FALSE(home.rotating()) << "the cards turn under the keys";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A row of tabs is one Tab stop, the chosen tab, read as a selected tab;
// the arrows, Home and End choose another (round the ends), what it shows
// comes up, and the keys go with it, ringed. A screen reader's press on a
// tab chooses it too. The package sheet's modes, and the shared files and
// file search of AI Insights' and the studio's side columns.
TEST_F(KeyboardTest, ARowOfTabsIsOneStopThatTheArrowsMove)
{
    struct Case {
        const char* name;
        const char* screen;
        std::function<void()> open;
        // Each tab's name and the object it shows, in the row's order.
        std::vector<std::pair<QString, QString>> tabs;
    };
    const std::vector<Case> cases{
        {"the package sheet's modes", "home", [&] { state->bundles()->setPackageOpen(true); },
         {{"Transfer", "transferBlock"}, {"Migrate", "migrateBlock"}, {"Import", "importBlock"}}},
        {"AI Insights' side column", "insights", [] {},
         {{"MCP Enabled", "insightsEnabledPane"}, {"Find files", "insightsSearchPane"}}},
        {"the studio's side column", "studio", [] {},
         {{"MCP Enabled", "studioEnabledPane"}, {"Find files", "studioSearchPane"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow* w = openOnScreen(c.screen, "light");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        w->resize(1600, 1000);
        c.open();
        settle(500);
        const int n = int(c.tabs.size());

        QStringList tabStops;
        const Round walked = tabRound([&](const Stop& stop) {
            if (onTab())
                tabStops << stop.name;
        });
        ASSERT_TRUE(walked.closed) << walked.text().toStdString();
        EXPECT_EQ(tabStops, QStringList{c.tabs.front().first}) << walked.text().toStdString();
        for (int i = 0; i < 100 && !onTab(); ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(onTab());
        EXPECT_TRUE(onSelected());

        const struct {
            Qt::Key key;
            int tab;
        } moves[] = {
            {Qt::Key_Right, 1}, {Qt::Key_Right, 2 % n}, {Qt::Key_Left, 1},
            {Qt::Key_Home, 0},  {Qt::Key_Left, n - 1},  {Qt::Key_End, n - 1},
        };
        for (const auto& move : moves) {
            key(move.key);
            settle(100);
            const auto& [name, shows] = c.tabs[move.tab];
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(onTab());
            EXPECT_EQ(focusedName(), name);
            EXPECT_TRUE(onSelected());
            EXPECT_TRUE(focused() && ringOn(focused()));
            EXPECT_TRUE(shown(shows));
        }

        // A screen reader presses the first tab (the last one is chosen).
        QQuickItem* first = focused();
        for (QQuickItem* sibling : focused()->parentItem()->childItems()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sibling);
            if (iface && iface->role() == QAccessible::PageTab && iface->text(QAccessible::Name) == c.tabs.front().first)
                first = sibling;
        }
        QAccessibleInterface* firstTab = QAccessible::queryAccessibleInterface(first);
        ASSERT_TRUE(firstTab && firstTab->actionInterface());
        firstTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(200);
        EXPECT_TRUE(shown(c.tabs.front().second));
        EXPECT_TRUE(firstTab->state().selected);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Studio and AI Insights, from the top bar: Tab reaches each control of the
// screen in order (an empty document's two start buttons, the field and
// Send), rings each, and comes round to the bar. The studio's live page,
// hidden while there is no document, takes no stop; shown, it is one stop
// between the toolbar and the page navigator, named for the document and
// ringed, that Tab leaves again. No object but the focused control tells a
// screen reader it has the focus.
TEST_F(KeyboardTest, StudioAndInsightsTabReachesEachControlAndComesRound)
{
    installAgent("claude");
    struct Case {
        const char* screen;
        const char* field;
        QStringList inOrder;
        // A document opened first, its live page drawn.
        bool document = false;
    };
    const std::vector<Case> cases{
        {"studio", "studioDraft",
         {"Home", "Refresh", "Request", "Send", "Document title", "Projects", "Import style guide…", "New document…"}},
        {"studio", "studioDraft",
         {"Home", "Refresh", "Request", "Send", "Document title", "Version history, v2/2", "Export PDF", "New",
          "Preview of Quarterly brief", "Add a page"},
         true},
        {"insights", "insightsQuestion", {"Home", "Refresh", "Question", "Send"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document ? "with a document" : "");
        QQuickWindow* w = openOnScreen(c.screen, "dark");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1900, 900);
        if (c.document) {
            openADocumentWithTwoVersions();
            ASSERT_TRUE(waitUntil([&] { return livePageInput() != nullptr; }, 30000)) << "no live page";
        }
        // As with a screen reader running, the live page's own tree too.
        QAccessible::setActive(true);
        settle(300);
        QQuickItem* field = shown(c.field);
        ASSERT_TRUE(field) << c.screen;
        ASSERT_TRUE(field->isEnabled()) << c.screen << ": no engine to write with";
        // With a request typed, Send can act.
        field->setProperty("text", "A one-page brief");
        settle(100);

        QStringList unringed;
        const Round walked = tabRound([&](const Stop& stop) {
            if (!stop.ringed || stop.rings != 1)
                unringed << stop.label();
            if (QQuickItem* live = item("studioLivePreview"); live && !live->isVisible())
                EXPECT_FALSE(inside(stop.control, live)) << c.screen << ": the hidden live page took the focus";
            const QStringList claims = focusClaims(stop.control);
            EXPECT_TRUE(claims.isEmpty()) << c.screen << ": with " << stop.name.toStdString()
                                          << " focused, these say they have the focus: "
                                          << claims.join(" | ").toStdString();
        });
        QStringList round;
        for (const Stop& stop : walked.stops)
            round << stop.label();
        ASSERT_FALSE(walked.stops.isEmpty()) << c.screen;
        EXPECT_TRUE(walked.closed) << c.screen << ": the round did not come back to its start: "
                                   << round.join(" | ").toStdString();
        // (A screen may put the focus in its field as it opens: the round
        // is read from the bar's first stop.)
        const qsizetype home = round.indexOf(c.inOrder.first());
        ASSERT_GE(home, 0) << c.screen << ": " << round.join(" | ").toStdString();
        std::rotate(round.begin(), round.begin() + home, round.end());
        for (const QString& name : round)
            EXPECT_FALSE(name.startsWith("<")) << c.screen << ": a Tab stop without a name, " << name.toStdString();
        qsizetype at = -1;
        for (const QString& name : c.inOrder) {
            const qsizetype next = round.indexOf(name, at + 1);
            EXPECT_GT(next, at) << c.screen << ": " << name.toStdString() << " not reached in order: "
                                << round.join(" | ").toStdString();
            at = std::max(at, next);
        }
        EXPECT_TRUE(unringed.isEmpty()) << c.screen << ": no focus ring shows on " << unringed.join(" | ").toStdString();
        if (c.document) {
            // Shift+Tab leaves the page for the control before it, and Tab
            // comes back to it, ringed again.
            ASSERT_TRUE(tabTo("Preview of"));
            key(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(focusedName(), "New");
            key(Qt::Key_Tab);
            EXPECT_EQ(focusedName(), "Preview of Quarterly brief");
            EXPECT_TRUE(ringOn(focused()));
            key(Qt::Key_Tab);
            EXPECT_EQ(focusedName(), "Add a page");
            EXPECT_EQ(ringsShown(), 1);
        }
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Screens taller than a small window: each control Tab reaches is scrolled
// into view whole, inside every area that clips it, down to the last, and
// again on the way back up with Shift+Tab; and each has a name.
TEST_F(KeyboardTest, TabScrollsThePageToEachControlItReaches)
{
    // Where `at` is cut off: the first item that clips it (a scrolling
    // area) and does not hold it whole, or the window; "" when it shows.
    const auto cutBy = [this](QQuickItem* at) -> QString {
        const auto sceneBox = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
        const QRectF box = sceneBox(at).adjusted(0.5, 0.5, -0.5, -0.5);
        for (QQuickItem* p = at->parentItem(); p; p = p->parentItem())
            if (p->clip() && !sceneBox(p).contains(box))
                return QString("%1 \"%2\"").arg(p->metaObject()->className(), p->objectName());
        if (!QRectF(0, 0, window()->width(), window()->height()).contains(box))
            return "the window";
        return "";
    };
    // How far the areas that scroll `at` are scrolled.
    const auto scrolled = [](QQuickItem* at) {
        qreal most = 0;
        for (QQuickItem* p = at->parentItem(); p; p = p->parentItem())
            if (p->inherits("QQuickFlickable"))
                most = std::max({most, p->property("contentY").toReal(), p->property("contentX").toReal()});
        return most;
    };
    // (The screens that are taller than that window with nothing indexed.)
    for (const QString screen : {"guide", "access", "enrich", "encrypt", "cloud", "settings"}) {
        SCOPED_TRACE(screen.toStdString());
        QQuickWindow* w = openOnScreen(screen, "light");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1000, 640);
        settle(300);
        QQuickItem* first = nullptr;
        qreal furthest = 0;
        const Round walked = tabRound([&](const Stop& stop) {
            first = first ? first : stop.control;
            furthest = std::max(furthest, scrolled(stop.control));
            const QString cut = cutBy(stop.control);
            EXPECT_EQ(cut, "") << stop.label().toStdString() << " is out of view";
            EXPECT_FALSE(stop.name.isEmpty()) << stop.label().toStdString() << " has no name a screen reader says";
        });
        ASSERT_GT(walked.stops.size(), 3);
        EXPECT_GT(furthest, 0) << "nothing needed scrolling, the test shows nothing";
        for (int i = 0; i < 200 && focused() != first; ++i) {
            key(Qt::Key_Tab, Qt::ShiftModifier);
            if (QQuickItem* at = focused())
                EXPECT_EQ(cutBy(at), "") << focusedName().toStdString() << " is out of view on the way back";
        }
        EXPECT_EQ(focused(), first);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// The quick search from Ctrl+K: what is typed goes into its field, Tab
// stays inside it, and Escape puts it away with the focus back where it was.
TEST_F(KeyboardTest, TheQuickSearchTakesWhatIsTypedAndGivesTheFocusBack)
{
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    settle(200);
    ASSERT_TRUE(tabTo("Refresh")) << focusedName().toStdString();
    QQuickItem* before = focused();
    key(Qt::Key_K, Qt::ControlModifier);
    settle(300);
    ASSERT_TRUE(state->palette()->paletteOpen());
    QQuickItem* field = shown("paletteField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus()) << focusedName().toStdString();
    for (const char c : std::string("invoice"))
        QTest::keyClick(w, c);
    settle(100);
    EXPECT_EQ(state->palette()->paletteQuery(), "invoice");
    QQuickItem* palette = shown("spotlightPalette");
    ASSERT_TRUE(palette);
    for (const QString& name : stops(3))
        EXPECT_TRUE(inside(focused(), palette)) << name.toStdString() << " is outside the quick search";
    key(Qt::Key_Escape);
    settle(300);
    EXPECT_FALSE(state->palette()->paletteOpen());
    EXPECT_EQ(focused(), before) << focusedName().toStdString() << " " << (focused() ? focused()->metaObject()->className() : "none");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A file the quick search shows in Find (Ctrl+Return) takes the keys with
// it: they are on its row, ringed, and the arrows go on from there, not
// back on the control they were on before the quick search (nor on
// nothing, where that went with its screen).
TEST_F(KeyboardTest, AFileShownFromTheQuickSearchTakesTheKeysWithIt)
{
    QStringList names;
    for (int i = 0; i < 6; ++i)
        names << QString("memo-%1.txt").arg(i, 2, 10, QChar('0'));
    indexSource(names);
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    state->find()->chooseLayout("list");
    settle(200);
    ASSERT_TRUE(tabTo("Refresh")) << focusedName().toStdString();
    key(Qt::Key_K, Qt::ControlModifier);
    settle(300);
    ASSERT_TRUE(state->palette()->paletteOpen());
    for (const char c : std::string("memo-03"))
        QTest::keyClick(w, c);
    ASSERT_TRUE(waitUntil([&] { return state->facts()->ftsReady(); }));
    timers->advance(120); // the quiet period after the last edit
    FindState& find = *state->find();
    const auto selectedName = [&] { return find.selectedFileObj() ? find.selectedFileObj()->name : QString(); };
    ASSERT_TRUE(waitUntil([&] {
        settle(50);
        const std::optional<ScannedFile>& top = state->palette()->paletteTopHit();
        return state->palette()->paletteQuery() == "memo-03" && top && top->name == "memo-03.txt";
    })) << state->palette()->paletteQuery().toStdString() << " | "
        << (state->palette()->paletteTopHit() ? state->palette()->paletteTopHit()->name.toStdString() : "no top hit");
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        settle(50);
        return state->shell()->screen() == AppScreen::find && selectedName() == "memo-03.txt";
    }));
    settle(400);
    EXPECT_FALSE(state->palette()->paletteOpen());
    EXPECT_EQ(keysOn(), "browseRow:memo-03.txt") << focusedName().toStdString() << " "
                                                  << (focused() ? focused()->metaObject()->className() : "none");
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Down);
    EXPECT_EQ(selectedName(), "memo-04.txt");
    EXPECT_EQ(keysOn(), "browseRow:memo-04.txt");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Return, Enter and Space each press the focused tab, as a click does.
TEST_F(KeyboardTest, ReturnEnterAndSpacePressTheFocusedControl)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    settle(200);
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        state->shell()->goScreen("home");
        settle(300);
        ASSERT_TRUE(tabTo("Find")) << focusedName().toStdString();
        EXPECT_EQ(state->shell()->screen(), AppScreen::home);
        key(k);
        settle(300);
        EXPECT_EQ(state->shell()->screen(), AppScreen::find) << int(k);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A failure's toast stays until it is closed: its close button is a Tab stop
// (the one just before the round comes back to the start, so Shift+Tab from
// the first control reaches it), named, ringed, and Return or Space closes
// the toast and gives the keys back to the control they came from, as a note
// that takes the failure's place does.
TEST_F(KeyboardTest, AFailuresCloseButtonIsATabStopThatReturnAndSpaceClose)
{
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    settle(200);
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Space}) {
        state->shell()->flashFailure(QString::fromUtf8("Couldn’t move 3 files: the disk is full"));
        settle(200);
        ASSERT_TRUE(tabTo("Home")) << focusedName().toStdString();
        key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focusedName(), "Dismiss");
        EXPECT_EQ(focusedIface()->role(), QAccessible::Button);
        EXPECT_TRUE(ringOn(focused()));
        EXPECT_EQ(ringsShown(), 1);
        if (k == Qt::Key_Return)
            shot(w, "keyboard-toast-dismiss-dark");
        key(k);
        EXPECT_FALSE(state->shell()->toastMsg().has_value()) << int(k);
        EXPECT_FALSE(item("toast")->isVisible());
        EXPECT_EQ(focusedName(), "Home") << "the keys go back where they came from";
        EXPECT_TRUE(ringOn(focused()));
    }
    // A note in the failure's place takes the close button, and the keys
    // go back too.
    state->shell()->flashFailure(QString::fromUtf8("Couldn’t move 3 files: the disk is full"));
    settle(200);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), "Dismiss");
    state->shell()->flashToast("Moved 3 files to Trash");
    settle(200);
    EXPECT_EQ(focusedName(), "Home");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A menu opened from the keyboard highlights its first entry that can act,
// so Return chooses it and Down moves on from it, and a screen reader is told
// which entry that is; Escape puts the menu away and the focus back on the
// button. The entry's ring shows whole, in light and dark: the menu's edges
// do not cut it. Opened by the pointer, a menu highlights nothing.
TEST_F(KeyboardTest, AMenuOpenedByAKeyStartsAtItsFirstEntry)
{
    for (const QString scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("home", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1180, 800); // narrow enough for the bar's "Menu"
        settle(200);
        QObject* navMenu = w->findChild<QObject*>("navMenu");
        QObject* moreMenu = w->findChild<QObject*>("moreMenu");
        ASSERT_TRUE(navMenu && moreMenu);
        auto opened = [](QObject* menu) { return menu->property("opened").toBool(); };

        struct Case {
            const char* button;
            QObject* menu;
            Qt::Key key;
            const char* first;
        };
        for (const Case& c : {Case{"Menu", navMenu, Qt::Key_Return, "Sources"}, Case{"More", moreMenu, Qt::Key_Space, "Ask Korvane"}}) {
            SCOPED_TRACE(c.button);
            ASSERT_TRUE(tabTo(c.button)) << focusedName().toStdString();
            key(c.key);
            ASSERT_TRUE(waitUntil([&] { return opened(c.menu); }));
            settle(100);
            EXPECT_EQ(focusedName(), c.first);
            EXPECT_EQ(c.menu->property("currentIndex").toInt(), 0);
            // Ringed as the arrows ring an entry, the whole ring in sight.
            ASSERT_TRUE(focused());
            EXPECT_TRUE(ringOn(focused())) << "no focus ring on the first entry";
            EXPECT_EQ(ringCut(focused()), "");
            EXPECT_EQ(ringsShown(), 1);
            shot(w, QString("keyboard-menu-ring-%1-%2").arg(c.button, scheme));
            key(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !opened(c.menu); }));
            settle(100);
            EXPECT_EQ(focusedName(), c.button);
        }
    }
    QQuickWindow* w = window();
    QObject* navMenu = w->findChild<QObject*>("navMenu");
    auto opened = [](QObject* menu) { return menu->property("opened").toBool(); };

    // Return on the entry Down reached goes to its screen.
    ASSERT_TRUE(tabTo("Menu"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return opened(navMenu); }));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "Find");
    settle(50);
    EXPECT_TRUE(ringOn(focused()));
    EXPECT_EQ(ringCut(focused()), "");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !opened(navMenu); }));
    EXPECT_EQ(state->shell()->screen(), AppScreen::find);

    // By the pointer, even on the button the keys left the focus on: nothing
    // is highlighted until the pointer or a key moves.
    state->shell()->goScreen("home");
    settle(300);
    ASSERT_TRUE(tabTo("Menu"));
    QQuickItem* menuButton = item("navMenuButton");
    ASSERT_TRUE(menuButton && menuButton->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, menuButton->mapToScene(QPointF(menuButton->width() / 2, menuButton->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return opened(navMenu); }));
    settle(100);
    EXPECT_EQ(navMenu->property("currentIndex").toInt(), -1);
    key(Qt::Key_Escape);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The collections screen chosen from the bar's menu by the keys starts them
// on its first control, ringed, not on the screen itself (which no one can
// name and Tab leaves for the bar). A collection made from there and opened
// keeps them on a named, ringed control; closed again from its pane's close
// button, which goes with the pane, or deleted from its card's menu, they
// come back to the first control.
TEST_F(KeyboardTest, CollectionsChosenFromTheMenuStartOnTheFirstControlRinged)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1180, 800); // narrow enough for the bar's "Menu"
    settle(200);
    QObject* navMenu = w->findChild<QObject*>("navMenu");
    ASSERT_TRUE(navMenu);
    ASSERT_TRUE(tabTo("Menu")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return navMenu->property("opened").toBool(); }));
    ASSERT_TRUE(chooseEntry("File Collections", 12)) << focusedName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->shell()->screen() == AppScreen::collections; }));
    settle(300);
    const auto onNamedRinged = [&](const QString& name) {
        EXPECT_EQ(focusedName(), name);
        ASSERT_TRUE(focused());
        EXPECT_TRUE(ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
    };
    onNamedRinged("New collection");
    EXPECT_EQ(stops(1), QStringList{"Search collections"});

    // Made with the keys: the name typed into the prompt, Return.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }));
    settle(200);
    for (const char c : std::string("Holiday"))
        QTest::keyClick(w, c);
    key(Qt::Key_Return);
    CollectionsState& collections = *state->fileCollections();
    ASSERT_TRUE(waitUntil([&] { return !collections.loading() && collections.selectedCollection().has_value(); }));
    settle(300);
    onNamedRinged("New collection");

    ASSERT_TRUE(tabTo("Close collection")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !collections.selectedCollection().has_value(); }));
    settle(300);
    onNamedRinged("New collection");

    // Deleted from its card's menu, the card goes with the keys on it.
    ASSERT_TRUE(tabTo("Holiday")) << focusedName().toStdString();
    key(Qt::Key_Menu);
    settle(200);
    ASSERT_TRUE(chooseEntry("Delete Collection")) << focusedName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }));
    settle(200);
    state->prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return !collections.loading() && collections.collections().isEmpty(); }));
    settle(300);
    onNamedRinged("New collection");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A menu the keyboard opened from a stock button, which draws no ring of its
// own (the studio's brand menu, a project's menu in the projects drawer, a
// source card's hide button with its menu key), gives the keys back to that
// button ringed, as the keyboard had left it: put away with Escape, or
// through an entry that asked a question put away in its turn. The menu's
// first entry, which has the keys, shows its whole ring. Opened by the
// pointer, the menu leaves no ring behind.
TEST_F(KeyboardTest, AMenuTheKeysOpenedGivesThemBackRinged)
{
    // A folder of the home not chosen yet: Sources suggests it on a card.
    ASSERT_TRUE(writeFile(home.home() + "/Downloads/setup.txt", "x"));
    QQuickWindow* w = openOnScreen("studio", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    const QString css = home.root() + "/in/Acme.css";
    ASSERT_TRUE(writeFile(css, "body { color: #1f3a5f; font-family: Inter } h1 { color: #e4572e }"));
    state->studio()->importBrandKitFrom(css);
    settle(300);
    const auto go = [&](const char* screen) {
        state->shell()->goScreen(screen);
        settle(500);
    };
    const auto openMenu = [&](const char* button, Qt::Key k, Qt::KeyboardModifiers mods) {
        ASSERT_TRUE(tabTo(button)) << focusedName().toStdString();
        ASSERT_TRUE(ringOn(focused())) << "no ring on " << button << " before its menu";
        key(k, mods);
        settle(200);
    };
    const auto choose = [&](const char* entry) {
        for (int i = 0; i < 8 && focusedName() != entry; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(focusedName(), entry);
        key(Qt::Key_Return);
        settle(300);
    };

    // Whether the open popup `name` declared in `owner` holds the keys.
    const auto popupHoldsKeys = [&](QQuickItem* owner, const char* name) {
        QObject* popup = owner ? owner->findChild<QObject*>(name) : nullptr;
        QQuickItem* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return popup && popup->property("opened").toBool() && content && inside(focused(), content->parentItem());
    };
    struct Case {
        const char* name;
        const char* screen;
        const char* button;
        Qt::Key opens;
        Qt::KeyboardModifiers mods;
        // The entry chosen, whose question Escape then puts away (none:
        // Escape puts the menu away), and that question holding the keys.
        const char* entry;
        std::function<bool()> asks;
        // Done on the screen before the keys go to the button.
        std::function<void()> before = {};
    };
    // Two saved projects in the studio's projects drawer, each row with its
    // menu button.
    const auto twoProjectsInTheDrawer = [&] {
        saveProjects({"Board pack", "Field notes"});
        ASSERT_TRUE(studioController());
        studioController()->setShowProjects(true);
        settle(300);
    };
    const std::vector<Case> cases{
        {"the brand menu put away", "studio", "Brand menu", Qt::Key_Space, Qt::NoModifier, nullptr, {}},
        {"a project's menu in the drawer put away", "studio", "More for Field notes", Qt::Key_Space, Qt::NoModifier,
         nullptr, {}, twoProjectsInTheDrawer},
        {"the brand menu's Rename… put away", "studio", "Brand menu", Qt::Key_Return, Qt::NoModifier, "Rename…",
         [&] { return focusedName() == "Brand name"; }},
        {"a source card's menu put away", "locations", "Hide Downloads", Qt::Key_F10, Qt::ShiftModifier, nullptr, {}},
        {"a source card's Share with AI put away", "locations", "Hide Downloads", Qt::Key_Menu, Qt::NoModifier,
         "Share with AI",
         [&] { return popupHoldsKeys(item("sourceCard:" + home.home() + "/Downloads"), "shareConfirm"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each from a screen made anew, with the keys at its start.
        go("home");
        go(c.screen);
        [&] {
            if (c.before)
                c.before();
            openMenu(c.button, c.opens, c.mods);
            ASSERT_TRUE(focused());
            ASSERT_NE(focusedName(), c.button) << "the menu did not take the keys";
            EXPECT_EQ(ringCut(focused()), "") << "on the menu's first entry, " << focusedName().toStdString();
            if (c.entry) {
                choose(c.entry);
                ASSERT_TRUE(waitUntil(c.asks)) << "no question took the keys: " << focusedName().toStdString();
            }
            key(Qt::Key_Escape);
            settle(300);
            EXPECT_EQ(focusedName(), c.button) << "the keys did not come back to the button";
            EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
            EXPECT_EQ(ringsShown(), 1);
        }();
    }

    // By the pointer: the brand menu's button clicked, the menu put away.
    go("studio");
    QQuickItem* button = shown("brandMenu:Acme");
    ASSERT_TRUE(button);
    QTest::mouseClick(w, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    settle(300);
    EXPECT_NE(focusedName(), "Brand menu") << "the menu did not open";
    key(Qt::Key_Escape);
    settle(300);
    EXPECT_EQ(focusedName(), "Brand menu");
    EXPECT_EQ(ringsShown(), 0) << "a ring after the pointer's menu";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A file shared with assistants, on AI access, is a stop of its own named by
// its file, as a row and as a grid cell: the menu key or Return opens its
// menu at its first entry, Escape gives the keys back to it ringed, and the
// menu's "Stop sharing" (the only way to stop sharing a cell) acts.
TEST_F(KeyboardTest, ASharedFilesMenuOpensFromTheKeysAsARowAndAsACell)
{
    indexDocuments({"tender.pdf"});
    QQuickWindow* w = openOnScreen("access", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    g_shellWarnings.clear();
    w->resize(1600, 1000);
    state->access()->shareFiles({home.home() + "/Documents/tender.pdf"});
    settle(300);
    QQuickItem* column = item("filesColumn");
    ASSERT_TRUE(column);
    QObject* menu = column->findChild<QObject*>("sharedFileMenu");
    ASSERT_TRUE(menu);
    const auto opened = [&] { return menu->property("opened").toBool(); };

    struct Case {
        const char* name;
        bool grid;
        Qt::Key opens;
    };
    for (const Case& c : {Case{"a row", false, Qt::Key_Menu}, Case{"a cell", true, Qt::Key_Return}}) {
        SCOPED_TRACE(c.name);
        state->access()->setAiAccessGrid(c.grid);
        settle(200);
        ASSERT_TRUE(tabTo("tender.pdf")) << focusedName().toStdString();
        EXPECT_TRUE(ringOn(focused()));
        key(c.opens);
        ASSERT_TRUE(waitUntil(opened));
        settle(100);
        EXPECT_EQ(focusedName(), "Copy prompt");
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !opened(); }));
        settle(100);
        EXPECT_EQ(focusedName(), "tender.pdf");
        EXPECT_TRUE(focused() && ringOn(focused()));
    }

    // The cell's menu stops sharing the file.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil(opened));
    for (int i = 0; i < 6 && focusedName() != "Stop sharing"; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), "Stop sharing");
    key(Qt::Key_Return);
    settle(200);
    EXPECT_EQ(state->access()->nominatedCount(), 0);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Stopping the sharing of what the keys are on takes it off AI access: the
// keys go on, ringed, to the control that came next (the next file, the
// first file after a block, "Add files" once nothing follows), whether a
// row's stop button, its menu's "Stop sharing", a block's stop button or
// "Clear all" did it.
TEST_F(KeyboardTest, StoppingSharingFromTheKeysLeavesThemOnTheNextControl)
{
    QList<ScannedFile> files;
    for (const char* path : {"/A/alpha.pdf", "/B/beta.pdf", "/C/gamma.pdf", "/D/one.txt", "/D/two.txt"}) {
        ASSERT_TRUE(writeFile(home.home() + path, "x"));
        files << fileEntry(home.home() + path, 1);
    }
    addFiles(files);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    g_shellWarnings.clear();
    w->resize(1600, 1000);
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    // Three files by themselves, after the block of folder D.
    state->access()->shareFiles(paths);
    settle(300);

    struct Case {
        const char* name;
        const char* stop;      // the stop Tab goes to
        bool byMenu;           // its menu's "Stop sharing" rather than a press
        const char* keysAfter; // where the keys are then
        int sharedAfter;
    };
    const std::vector<Case> cases{
        {"a row's stop button", "Stop sharing alpha.pdf", false, "beta.pdf", 4},
        {"a row's menu", "beta.pdf", true, "gamma.pdf", 3},
        {"a block's stop button", "Stop sharing D", false, "gamma.pdf", 1},
        {"the last row's stop button", "Stop sharing gamma.pdf", false, "Add files", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tabTo(c.stop)) << focusedName().toStdString();
        if (c.byMenu) {
            key(Qt::Key_Menu);
            for (int i = 0; i < 6 && focusedName() != "Stop sharing"; ++i)
                key(Qt::Key_Down);
            ASSERT_EQ(focusedName(), "Stop sharing");
        }
        key(Qt::Key_Return);
        settle(300);
        EXPECT_EQ(state->access()->nominatedCount(), c.sharedAfter);
        EXPECT_EQ(focusedName(), QString(c.keysAfter));
        EXPECT_TRUE(focused() && ringOn(focused()));
    }

    // "Clear all", which goes with everything shared.
    state->access()->shareFiles(paths);
    settle(300);
    ASSERT_TRUE(tabTo("Clear all")) << focusedName().toStdString();
    key(Qt::Key_Space);
    settle(300);
    EXPECT_EQ(state->access()->nominatedCount(), 0);
    EXPECT_EQ(focusedName(), "Add files");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A Settings button that goes as it acts leaves the keys, ringed, on the
// control in its place, not dropped for Tab to start again at the top bar:
// the cloud AI's "Remove" on its "Set up…", the Python environment's
// "Remove" on "Set up Python environment", the Mapbox token's "Remove" on
// the token's field.
TEST_F(KeyboardTest, ASettingsButtonThatGoesLeavesTheKeysOnTheOneInItsPlace)
{
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->items[CloudAIState::keyService + "|" + CloudAIState::keyAccount] = "sk-saved";
    adjustServices = [secrets](AppServices& s) { s.secrets = secrets; };
    Settings().setText(SettingsKeys::cloudLLMModel, "gpt-4o-mini");
    QQuickWindow* w = openOnScreen("settings", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    DataEngineState* engine = state->preferences()->dataEngine();
    ASSERT_TRUE(engine->saveToken("pk.saved"));
    state->preferences()->cloudAI()->reload();
    ASSERT_TRUE(state->preferences()->cloudAI()->configured());
    settle(200);
    ASSERT_TRUE(tabTo("Set up data engine")) << focusedName().toStdString();
    key(Qt::Key_Return);
    // The editor reads the environment as it opens: one set up, as if made.
    engine->setHasPython(true);
    engine->setReady(true);
    settle(200);

    QQuickItem* tokenBox = item("mapboxToken");
    ASSERT_TRUE(tokenBox);
    struct Case {
        const char* button;
        std::function<bool()> keysInPlace;
    };
    const Case cases[] = {
        {"Remove cloud AI", [&] { return focusedName() == QString::fromUtf8("Set up cloud AI…"); }},
        {"Remove Python environment", [&] { return focusedName() == "Set up Python environment"; }},
        {"Remove Mapbox token", [&] { return focused() == tokenBox->property("field").value<QQuickItem*>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(tabTo(c.button)) << focusedName().toStdString();
        key(Qt::Key_Return);
        settle(300);
        EXPECT_TRUE(c.keysInPlace()) << "the keys are on " << focusedName().toStdString();
        EXPECT_TRUE(focused() && ringOn(focused()));
    }
    EXPECT_FALSE(state->preferences()->cloudAI()->configured());
    EXPECT_FALSE(engine->ready());
    EXPECT_FALSE(engine->tokenSaved());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Return in the document's title commits it and gives the keys on, ringed,
// to the control after the field, as Tab would: they went to nothing, and the
// next Tab started again at the top of the window.
TEST_F(KeyboardTest, ReturnInTheDocumentTitleCommitsItAndGoesOn)
{
    QQuickWindow* w = openOnScreen("studio", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    openADocumentWithTwoVersions();
    settle(300);
    ASSERT_TRUE(tabTo("Document title")) << focusedName().toStdString();
    QQuickItem* field = focused();
    key(Qt::Key_Tab);
    const QString after = focusedName();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), field);
    field->setProperty("text", QString());
    for (const char c : std::string("Harbour brief"))
        QTest::keyClick(w, c);
    key(Qt::Key_Return);
    settle(200);
    EXPECT_EQ(focusedName(), after);
    EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on " << focusedName().toStdString();
    EXPECT_EQ(state->studio()->docName(), "Harbour brief");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A button that opens another screen goes with its own: the keys it had go
// to the first control of the screen it opened, ringed, and Tab goes on from
// there, not from the top of the window.
TEST_F(KeyboardTest, AButtonThatOpensAnotherScreenLeavesTheKeysOnIt)
{
    struct Case {
        const char* button;
        AppScreen opens;
    };
    // No assistant app either (an earlier test may have found one): the
    // insights screen offers to set up an engine.
    AgentTools::setFixedFoldersForTest(QStringList{});
    AgentTools::clearCacheForTest();
    const Case cases[] = {
        {"Set up in Settings", AppScreen::settings},
        {"Open AI access", AppScreen::access},
    };
    QQuickWindow* w = openOnScreen("insights", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        state->shell()->goScreen("insights");
        settle(300);
        ASSERT_TRUE(tabTo(c.button)) << focusedName().toStdString();
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return state->shell()->screen() == c.opens; }));
        settle(300);
        QQuickItem* body = item("screenBody");
        ASSERT_TRUE(body);
        ASSERT_TRUE(focused()) << "the keys went with the button";
        EXPECT_TRUE(body->isAncestorOf(focused())) << "the keys are on " << focusedName().toStdString();
        EXPECT_TRUE(ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
        EXPECT_FALSE(focusedName().isEmpty());
        const QString first = focusedName();
        key(Qt::Key_Tab);
        EXPECT_TRUE(focused() && body->isAncestorOf(focused()))
            << "Tab went from \"" << first.toStdString() << "\" to " << focusedName().toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A source's menu opened by the keys: "Clean up / Optimise" opens another
// screen, where the keys go on to its first control, ringed; "Add to Glacier
// Archive…" starts its sheet on the ticked destination, ringed, and Escape
// gives them back to the button the menu was opened from.
TEST_F(KeyboardTest, ASourcesMenuEntryLeavesTheKeysOnWhatItOpened)
{
    indexDocuments({"notes.txt"});
    QQuickWindow* w = openOnScreen("locations", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    SuggestedRoot docs;
    docs.name = "Documents";
    docs.path = home.home() + "/Documents";
    docs.selected = true;
    state->sources()->setRoots({docs});
    settle(300);
    struct Case {
        const char* entry;
        std::function<void()> lands;
    };
    const Case cases[] = {
        {"Clean up / Optimise",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return state->shell()->screen() == AppScreen::library; }));
             settle(400);
             QQuickItem* body = item("screenBody");
             ASSERT_TRUE(body);
             ASSERT_TRUE(focused()) << "the keys went with the menu";
             EXPECT_TRUE(body->isAncestorOf(focused()))
                 << "the keys are on " << focused()->metaObject()->className() << " "
                 << focused()->objectName().toStdString() << " \"" << focusedName().toStdString() << "\"";
             EXPECT_TRUE(ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
         }},
        {"Add to Glacier Archive…",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return state->compression()->archiveSheetOpen(); }));
             settle(300);
             EXPECT_EQ(focusedName(), "Glacier Archive (default)");
             EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
             key(Qt::Key_Escape);
             settle(300);
             EXPECT_FALSE(state->compression()->archiveSheetOpen());
             EXPECT_EQ(focusedName(), "Browse Documents") << "the keys did not come back to the button";
             EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        state->shell()->goScreen("home");
        settle(300);
        state->shell()->goScreen("locations");
        settle(500);
        ASSERT_TRUE(tabTo("Browse Documents")) << focusedName().toStdString();
        key(Qt::Key_Menu);
        settle(200);
        ASSERT_TRUE(chooseEntry(QString::fromUtf8(c.entry), 12)) << focusedName().toStdString();
        c.lands();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The Bin, from its card to "Empty the Bin?" and back out with Cancel or
// Escape: nothing is deleted, Tab never leaves the prompt, and the focus
// comes back to the button that asked.
TEST_F(KeyboardTest, TheBinPromptKeepsTabInsideAndGivesTheFocusBack)
{
    const QString trash = home.dataHome() + "/Trash";
    ASSERT_TRUE(writeFile(trash + "/files/old-invoice-scan.pdf", QByteArray(180'000, 'p')));
    ASSERT_TRUE(writeFile(trash + "/info/old-invoice-scan.pdf.trashinfo",
                          "[Trash Info]\nPath=/home/u/old-invoice-scan.pdf\nDeletionDate=2026-11-02T10:15:00\n"));
    QQuickWindow* w = openOnScreen("cleanup", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    CleanupState& cleanup = *state->cleanup();
    ASSERT_TRUE(waitUntil([&] { return !cleanup.trashLoading() && cleanup.trashEntries().size() == 1; }, 10000));
    settle(100);

    ASSERT_TRUE(tabTo("Bin")) << focusedName().toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !cleanup.trashLoading() && shown("cleanupBinSection"); }, 10000));
    ASSERT_TRUE(tabTo("Empty Bin")) << focusedName().toStdString();
    QQuickItem* opener = focused();

    // Cancel pressed with Return or Space, or the prompt put away with Escape.
    const std::vector<std::pair<const char*, Qt::Key>> ways{
        {"Return on Cancel", Qt::Key_Return},
        {"Space on Cancel", Qt::Key_Space},
        {"Escape", Qt::Key_Escape},
    };
    for (const auto& [way, last] : ways) {
        key(Qt::Key_Return);
        QQuickItem* card = shown("promptCard");
        ASSERT_TRUE(card) << way;
        EXPECT_EQ(shownText("promptTitle"), "Empty the Bin?");
        // Round and round inside the prompt, both ways.
        for (const QString& name : stops(5) + stops(5, true)) {
            EXPECT_TRUE(name.startsWith("Empty Bin") || name == "Cancel") << way << ": " << name.toStdString();
            EXPECT_TRUE(inside(focused(), card)) << way;
        }
        ASSERT_TRUE(tabTo("Cancel", 4)) << way;
        key(last);
        settle(300);
        EXPECT_FALSE(shown("promptCard")) << way;
        EXPECT_TRUE(QFileInfo::exists(trash + "/files/old-invoice-scan.pdf")) << way;
        EXPECT_EQ(focused(), opener) << way << ": " << focusedName().toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Each kind of question opens with the keys on where it is answered, ringed
// as Tab would leave them: an alert's confirming button, or its "Cancel"
// when it warns (Return then answers without undoing anything), a name's
// field, the pop-up, the panel's button. Return then presses that button.
TEST_F(KeyboardTest, APromptOpensWithTheKeysOnItsAnswer)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // A ring shows on `control`: its own, or the stock controls' one.
    const auto ringedWhole = [this](QQuickItem* control) {
        QList<QQuickItem*> rings;
        visibleNamed(window()->contentItem(), "focusRing", rings);
        const QRectF box = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        // (Drawn a gap outside its edges, or inside them where it would be cut.)
        for (QQuickItem* r : rings) {
            const QRectF ring = r->mapRectToScene(QRectF(0, 0, r->width(), r->height()));
            if (std::abs(ring.left() - box.left()) <= 5 && std::abs(ring.right() - box.right()) <= 5
                && std::abs(ring.top() - box.top()) <= 5 && std::abs(ring.bottom() - box.bottom()) <= 5)
                return true;
        }
        return false;
    };
    struct Case {
        const char* what;
        Prompt prompt;
        const char* keysOn;  // the object name of the control with the keys
        bool ring;           // a field shows its caret instead
        int returnAnswers;   // the button Return answers with; -2: not pressed
    };
    const std::vector<Case> cases{
        {"an alert", Prompt::alert("Switch on the assistant bridge?", "It listens on 127.0.0.1 only.", {"Switch On", "Cancel"}),
         "promptButton:0", true, 0},
        {"a warning", Prompt::alert(QString::fromUtf8("Delete “Tax 2026”?"), "Its files stay.", {"Delete", "Cancel"}, true),
         "promptButton:1", true, 1},
        {"a warning of three", Prompt::alert("Replace the archive?", "", {"Replace", "Cancel", "Keep Both"}, true),
         "promptButton:1", true, 1},
        {"a warning without Cancel", Prompt::alert("The drive is gone", "", {"Retry", "Stop"}, true),
         "promptButton:1", true, 1},
        {"one button", Prompt::alert("Done", "", {"OK"}), "promptButton:0", true, 0},
        {"a name", Prompt::text("New File Collection", "", "Trip", "Create"), "promptField", false, 0},
        {"a choice", Prompt::popUp("Add to File Collection", "", {"Trip", "Work"}, "Add"), "promptChoice", true, -2},
        {"files", Prompt::open("Add Indexed Files", "", Prompt::Pick::filesAndFolders, true), "promptPickFiles", true, -2},
        {"a folder", Prompt::open("Choose a Cloud Folder", "", Prompt::Pick::folders, false), "promptPickFolder", true, -2},
        {"a place to save", Prompt::save("Export the list", "Where should the list go?", "list.csv", "Export"),
         "promptPickSave", true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PromptAnswer> answer;
        state->prompts()->ask(c.prompt, [&answer](const PromptAnswer& a) { answer = a; });
        settle(300);
        QQuickItem* card = shown("promptCard");
        ASSERT_TRUE(card);
        QQuickItem* at = focused();
        ASSERT_TRUE(at);
        EXPECT_EQ(at->objectName().toStdString(), c.keysOn) << focusedName().toStdString();
        EXPECT_TRUE(inside(at, card));
        if (c.ring)
            EXPECT_TRUE(ringedWhole(at)) << "no ring on " << focusedName().toStdString();
        if (c.returnAnswers != -2) {
            key(Qt::Key_Return);
            settle(200);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->button, c.returnAnswers);
            if (c.prompt.kind == Prompt::Kind::text)
                EXPECT_EQ(answer->text, "Trip");
        } else {
            state->prompts()->dismiss();
            settle(200);
        }
        EXPECT_FALSE(shown("promptCard"));
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The tour: as it opens (also from the More menu's "Replay walkthrough") and
// as each step shows, the keys are on its main button ("Next"), ringed, so
// Return presses what shows it has them. Right and Return go on, Left goes
// back, Tab reaches the card's other buttons and stays on the card, Escape
// puts it away.
TEST_F(KeyboardTest, TheWalkthroughGoesOnWithTheKeysAndKeepsTheFocus)
{
    for (const QString scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        state->shell()->setLaunching(false);
        state->shell()->goScreen("home");
        state->shell()->setShowWalkthrough(true);
        settle(600);
        QQuickItem* overlay = shown("walkthroughOverlay");
        ASSERT_TRUE(overlay);
        const auto step = [&] { return state->shell()->property("walkthroughStep").toInt(); };
        // What is wrong with the keys' place on the step shown, "" when they
        // are on its main button, which alone is ringed.
        const auto onNext = [&]() -> std::string {
            QQuickItem* at = focused();
            if (!at || at->objectName() != "walkthroughNext")
                return "the keys are on \"" + focusedName().toStdString() + "\" ("
                       + (at ? at->metaObject()->className() : "nothing") + ")";
            if (!ringOn(at))
                return "no ring on " + focusedName().toStdString();
            if (ringsShown() != 1)
                return std::to_string(ringsShown()) + " rings show";
            return "";
        };
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(onNext(), "") << "as the tour opens";
        EXPECT_EQ(focusedName(), "Next");
        shot(w, "keyboard-tour-" + scheme);
        key(Qt::Key_Return);
        EXPECT_EQ(step(), 1);
        EXPECT_EQ(onNext(), "") << "on the second step";
        key(Qt::Key_Right);
        EXPECT_EQ(step(), 2);
        EXPECT_EQ(onNext(), "") << "on the third step";
        key(Qt::Key_Left);
        EXPECT_EQ(step(), 1);
        EXPECT_EQ(onNext(), "") << "back on the second step";
        // Tab goes round the card's buttons, each ringed, and stays on it.
        const Round round = tabRound(
            [&](const Stop& stop) {
                EXPECT_TRUE(inside(stop.control, overlay)) << stop.name.toStdString();
                EXPECT_FALSE(stop.name.isEmpty());
                EXPECT_TRUE(stop.ringed) << "no ring on " << stop.name.toStdString();
            },
            8);
        EXPECT_TRUE(round.closed) << "the round did not come back to its start: " << round.text().toStdString();
        for (const char* button : {"Skip tour", "Back", "Next"})
            EXPECT_TRUE(round.names().contains(button)) << button << " not reached: " << round.text().toStdString();
        // Return on Back goes back to the first step, which has no Back: the
        // keys are on Next again.
        ASSERT_TRUE(tabTo("Back", 8)) << focusedName().toStdString();
        key(Qt::Key_Return);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(onNext(), "") << "after Back";
        // "Take me there" from the keys: the feature's screen comes up behind
        // the tour (Find, whose search field is made with the focus), and
        // the tour goes on above it with the keys on its next step's Next.
        key(Qt::Key_Return);
        EXPECT_EQ(step(), 1);
        ASSERT_TRUE(tabTo("Take me there", 8)) << focusedName().toStdString();
        key(Qt::Key_Return);
        settle(300);
        EXPECT_EQ(state->shell()->screen(), AppScreen::find);
        EXPECT_EQ(step(), 2);
        EXPECT_EQ(onNext(), "") << "after Take me there";
        key(Qt::Key_Left);
        EXPECT_EQ(step(), 1);
        key(Qt::Key_Left);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(onNext(), "") << "back at the welcome";
        key(Qt::Key_Space);
        EXPECT_EQ(step(), 1);
        key(Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(state->shell()->showWalkthrough());
        EXPECT_FALSE(shown("walkthroughOverlay"));
        // The keys are on the first control of the screen showing, ringed
        // (the control they were on as the tour came up went with the
        // screen it was on), and the window below is within reach again.
        EXPECT_TRUE(focused() && inside(focused(), item("screenBody"))) << [&] {
            std::string chain;
            for (QQuickItem* p = focused(); p; p = p->parentItem())
                chain += std::string(p->metaObject()->className()) + ":" + p->objectName().toStdString() + " < ";
            return chain;
        }();
        EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on " << focusedName().toStdString();
        EXPECT_TRUE(tabTo("Home", 80)) << focusedName().toStdString();

        // Asked for again through the More menu's "Replay walkthrough": the
        // menu, closing, hands the keys to the tour, on Next. However the
        // tour is put away (Escape, "Skip tour", or gone through to its
        // end), the keys go back to the More button, ringed, where the
        // keyboard opened the menu (the entry went with the menu).
        const std::vector<std::pair<const char*, std::function<void()>>> ways{
            {"Escape", [&] { key(Qt::Key_Escape); }},
            {"Skip tour",
             [&] {
                 ASSERT_TRUE(tabTo("Skip tour", 8)) << focusedName().toStdString();
                 key(Qt::Key_Return);
             }},
            {"to its end",
             [&] {
                 for (int i = 0; i < 40 && state->shell()->showWalkthrough(); ++i)
                     key(Qt::Key_Return);
             }},
        };
        for (const auto& [way, putAway] : ways) {
            SCOPED_TRACE(way);
            ASSERT_TRUE(tabTo("More", 80)) << focusedName().toStdString();
            key(Qt::Key_Return);
            settle(200);
            for (int i = 0; i < 8 && focusedName() != "Replay walkthrough"; ++i)
                key(Qt::Key_Down);
            ASSERT_EQ(focusedName(), "Replay walkthrough");
            key(Qt::Key_Return);
            settle(600);
            ASSERT_TRUE(shown("walkthroughOverlay"));
            EXPECT_EQ(step(), 0);
            EXPECT_EQ(onNext(), "") << "replayed from the menu";
            key(Qt::Key_Return);
            EXPECT_EQ(step(), 1);
            putAway();
            settle(300);
            EXPECT_FALSE(state->shell()->showWalkthrough());
            EXPECT_EQ(focusedName(), "More");
            EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on " << focusedName().toStdString();
            EXPECT_EQ(ringsShown(), 1);
            // Tab goes on from there, not from the bar's start.
            key(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_NE(focusedName(), "More");
            key(Qt::Key_Tab);
            EXPECT_EQ(focusedName(), "More");
        }
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// A row of a list that clips its rows, reached by the keys, shows its whole
// ring (drawn inside the row's edges, where the list cannot cut it), in light
// and dark: the stock ring of the files shared with assistants in the
// studio's sidebar and in AI Insights' sidebar, and the rows' own ring in
// Find's type sidebar (a group's disclosure among them), Find's results and
// Browse's list (Tab reaches the first, Down the others). Each list's first,
// middle and last row.
TEST_F(KeyboardTest, ARowOfAClippingListShowsItsWholeRing)
{
    QStringList paths;
    for (int i = 1; i <= 3; ++i)
        paths << indexDocuments({QString("report-%1.txt").arg(i)}).first().path;
    // Documents of two extensions (a group with a disclosure) and a PDF.
    indexDocuments({"report-4.md", "report-5.pdf"});
    const QString documents = home.home() + "/Documents";
    Settings().setTextList(SettingsKeys::selectedRoots, {documents});
    // (Each case opens a window over a new state.)
    const auto searched = [&](const QString& text) {
        FindState& find = *state->find();
        find.setSearchText(text);
        QMetaObject::invokeMethod(item("searchField"), "accepted");
        return waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find.submittedQuery() == text && QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
    };
    struct Case {
        const char* what;
        const char* screen;
        std::function<void()> show;
        const char* list;
        // The rows Tab reaches, in order; with `arrows`, Tab reaches the
        // first and Down (once or more) each next row.
        QStringList rows;
        bool arrows = false;
    };
    const std::vector<Case> cases{
        {"the studio's shared files", "studio", [] {}, "studioSharedList",
         {"report-1.txt", "report-2.txt", "report-3.txt"}},
        {"AI Insights' shared files", "insights", [] {}, "insightsSharedList",
         {"report-1.txt", "report-2.txt", "report-3.txt"}},
        {"Find's type sidebar", "find", [&] { ASSERT_TRUE(searched("report")); }, "typeSidebarList",
         {"All types", "Documents", "Show matching file types", "PDF"}},
        {"Find's results", "find", [&] { ASSERT_TRUE(searched("report")); }, "resultsList",
         {"report-", "report-", "report-"}, true},
        {"Browse's list", "find",
         [&] {
             FindState& find = *state->find();
             find.setFindBrowse(true);
             find.chooseLayout("list");
             find.browseRoot(documents);
         },
         "browseList", {"report-1.txt", "report-3.txt", "report-5.pdf"}, true},
    };
    for (const QString scheme : {"light", "dark"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((scheme + " " + c.what).toStdString());
            QQuickWindow* w = openOnScreen("home", scheme);
            ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
            g_shellWarnings.clear();
            w->resize(1600, 1000);
            // Shared with assistants before the screen shows them.
            state->access()->nominatePaths(paths);
            state->shell()->goScreen(c.screen);
            settle(400);
            c.show();
            settle(600);
            QQuickItem* list = shown(c.list);
            ASSERT_TRUE(list) << "no list " << c.list;
            for (int i = 0; i < c.rows.size(); ++i) {
                const QString row = c.rows[i];
                if (c.arrows && i > 0)
                    for (int down = 0; down == 0 || (down < 10 && !focusedName().startsWith(row)); ++down)
                        key(Qt::Key_Down);
                else
                    ASSERT_TRUE(tabTo(row, 80)) << row.toStdString() << ": " << focusedName().toStdString();
                EXPECT_TRUE(focusedName().startsWith(row)) << focusedName().toStdString();
                EXPECT_TRUE(inside(focused(), list)) << row.toStdString();
                EXPECT_EQ(ringsShown(), 1) << row.toStdString();
                EXPECT_EQ(ringCut(focused()), "") << focusedName().toStdString();
                if (i == 1)
                    shot(w, QString("keyboard-list-ring-%1-%2").arg(c.list, scheme));
            }
            EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        }
    }
}

// Find: Tab leaves the field for the results, which are one stop; Down
// moves the selection (and that stop) and Return opens the selected file. A
// click on a result gives it the keys, ringless, and the arrows go on from it.
TEST_F(KeyboardTest, FindResultsMoveWithTheArrowsAndOpenOnReturn)
{
    QList<ScannedFile> files;
    for (int i = 0; i < 3; ++i) {
        const QString path = QString("%1/Documents/invoice-%2.pdf").arg(home.home()).arg(i);
        ASSERT_TRUE(writeFile(path, "%PDF-1.4\n"));
        files << fileEntry(path, 1000 + i);
    }
    for (ScannedFile& f : files)
        f.group = TypeGroups::group(f.ext);
    addFiles(files);
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QStringList opened;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    FindState& find = *state->find();
    ASSERT_TRUE(tabTo("Search")) << focusedName().toStdString();
    for (const char c : std::string("invoice"))
        QTest::keyClick(w, c);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return find.submittedQuery() == "invoice" && QThreadPool::globalInstance()->activeThreadCount() == 0;
    }));
    settle(600);
    // Tab goes on from the field to the list, which hands the focus to a
    // row (and selects it); Down moves the focus and the selection together.
    ASSERT_TRUE(tabTo("invoice-", 60)) << focusedName().toStdString();
    const auto selectedName = [&] { return find.selectedFileObj() ? find.selectedFileObj()->name : QString(); };
    EXPECT_EQ(selectedName(), focusedName());
    const QString first = focusedName();
    key(Qt::Key_Down);
    EXPECT_NE(selectedName(), first);
    EXPECT_EQ(focusedName(), selectedName());
    // The ring is on that row, and on no other control.
    EXPECT_TRUE(ringOn(focused()));
    EXPECT_EQ(ringsShown(), 1);
    key(Qt::Key_Return);
    settle(200);
    EXPECT_EQ(opened, QStringList{find.selectedFileObj()->path});
    // The row Down left is no stop: Shift+Tab from the selected row goes on
    // past the results.
    const QString chosen = selectedName();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(focusedName().startsWith("invoice-")) << focusedName().toStdString();
    EXPECT_EQ(selectedName(), chosen);

    // A click on a result gives it the keys, with no ring, as a click shows
    // none; Down goes on from it to the next result, ringed.
    QQuickItem* firstRow = nullptr;
    for (int i = 0; i < 3 && !firstRow; ++i) {
        QQuickItem* r = item(QString("resultRow:%1").arg(i));
        if (r && r->isVisible() && r->property("name").toString() == first)
            firstRow = r;
    }
    ASSERT_TRUE(firstRow);
    QTest::mouseClick(w, Qt::LeftButton, {}, firstRow->mapToScene({firstRow->width() / 2, firstRow->height() / 2}).toPoint());
    settle(200);
    EXPECT_EQ(focused(), firstRow) << focusedName().toStdString();
    EXPECT_EQ(selectedName(), first);
    EXPECT_EQ(ringsShown(), 0);
    key(Qt::Key_Down);
    EXPECT_NE(selectedName(), first);
    EXPECT_EQ(focusedName(), selectedName());
    EXPECT_TRUE(ringOn(focused()));
    EXPECT_EQ(ringsShown(), 1);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Find with results, light and dark: one round of Tab over the screen stops
// only on controls that show, have a name and are ringed whole (a container
// that hands the focus on, or a control hidden from view, is no stop), and
// each result's tick and Share button ring themselves alone, not the row
// they are on as well.
TEST_F(KeyboardTest, FindWithResultsStopsOnlyOnShownNamedRingedControls)
{
    indexDocuments({"paper-1.txt", "paper-2.txt", "paper-3.pdf"});
    Settings().setTextList(SettingsKeys::selectedRoots, {home.home() + "/Documents"});
    for (const QString scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1600, 1000);
        FindState& find = *state->find();
        ASSERT_TRUE(searchFind("paper"));
        QQuickItem* screen = shown("findScreen");
        ASSERT_TRUE(screen);
        // Where a stop is in the window: its class and the names of the
        // items it sits in.
        const auto where = [](QQuickItem* at) {
            QStringList chain;
            for (QQuickItem* p = at; p && chain.size() < 8; p = p->parentItem())
                chain << QString("%1 \"%2\"").arg(p->metaObject()->className(), p->objectName());
            return chain.join(" < ");
        };
        QStringList faults;
        const Round walked = tabRound([&](const Stop& stop) {
            // (The bar's own rings are the round test's.)
            const QString cut = inside(stop.control, screen) ? ringCut(stop.control) : QString();
            if (!stop.control->isVisible() || stop.name.isEmpty() || !stop.ringed || stop.rings != 1 || cut != "")
                faults << QString("\"%1\" (%2): %3 rings shown; %4").arg(stop.name, where(stop.control)).arg(stop.rings).arg(cut);
        });
        const QStringList round = walked.names();
        ASSERT_FALSE(walked.stops.isEmpty());
        EXPECT_TRUE(walked.closed) << "the round did not come back: " << round.join(" | ").toStdString();
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        // The results are one stop: the round passes the selected result
        // with its tick and Share button, no other result, and the type
        // sidebar's rows.
        ASSERT_TRUE(find.selectedFileObj().has_value());
        const QString chosen = find.selectedFileObj()->name;
        for (const QString name : {chosen, "Select " + chosen, "Share " + chosen, QString("All types, 3"),
                                   QString("Documents, 2"), QString("PDF, 1")})
            EXPECT_TRUE(round.contains(name)) << name.toStdString() << " not reached: " << round.join(" | ").toStdString();
        for (const QString name : {"paper-1.txt", "paper-2.txt", "paper-3.pdf"})
            if (name != chosen)
                for (const QString stop : {name, "Select " + name, "Share " + name})
                    EXPECT_FALSE(round.contains(stop)) << stop.toStdString() << " is a stop: " << round.join(" | ").toStdString();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Results scrolled far from the selected one: Tab from the
// search box still comes to the selected result, scrolled back into view
// and ringed, then to its tick and Share button, and never to a row out of
// view or one kept aside for reuse.
TEST_F(KeyboardTest, ScrolledResultsAreOneStopThatComesIntoView)
{
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names << QString("memo-%1.txt").arg(i, 3, 10, QChar('0'));
    indexDocuments(names);
    Settings().setTextList(SettingsKeys::selectedRoots, {home.home() + "/Documents"});
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    g_shellWarnings.clear();
    w->resize(1600, 1000);
    FindState& find = *state->find();
    ASSERT_TRUE(searchFind("memo"));
    QQuickItem* list = item("resultsList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(find.selectedFileObj().has_value());
    const QString chosen = find.selectedFileObj()->name;
    // Scrolled far down (as the wheel leaves it), in steps, so that rows
    // leave the view and are kept aside for reuse.
    const qreal bottom = list->property("contentHeight").toReal() - list->height();
    for (qreal y = 0; y < bottom; y += 300) {
        list->setProperty("contentY", y);
        settle(10);
    }
    list->setProperty("contentY", bottom);
    settle(400);
    ASSERT_GT(list->property("contentY").toReal(), 2000) << "the results did not scroll";

    ASSERT_TRUE(tabTo("Smart", 40)) << focusedName().toStdString();
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QStringList expected{chosen, "Select " + chosen, "Share " + chosen};
    for (const QString& name : expected) {
        key(Qt::Key_Tab);
        settle(300);
        QQuickItem* at = focused();
        ASSERT_TRUE(at);
        EXPECT_EQ(focusedName(), name);
        const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        EXPECT_TRUE(view.contains(box)) << name.toStdString() << " is out of view at " << box.y() << " (the list shows "
                                        << view.top() << "-" << view.bottom() << ")";
        EXPECT_EQ(ringCut(at), "") << name.toStdString();
    }
    // The next stop is past the results.
    key(Qt::Key_Tab);
    settle(200);
    EXPECT_FALSE(focusedName().startsWith("memo-") || focusedName().startsWith("Select memo-")
                 || focusedName().startsWith("Share memo-"))
        << focusedName().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Browse's list and grid over a folder of many files, scrolled far from the
// selected one: Tab from the filter field comes to the selected row (or
// card), scrolled back into view and ringed, and to no other; the arrows
// move it (in the grid to the card beside, above or below), as do End,
// Home, Page Down and Page Up, and the rows they leave are no stops: the
// next stop is the row's tick (scrolled into view as well), the one after
// it past the files, and Shift+Tab from the row leaves them too.
TEST_F(KeyboardTest, BrowsedFilesAreOneStopThatComesIntoView)
{
    QStringList names;
    for (int i = 0; i < 160; ++i)
        names << QString("memo-%1.txt").arg(i, 3, 10, QChar('0'));
    indexDocuments(names);
    const QString documents = home.home() + "/Documents";
    Settings().setTextList(SettingsKeys::selectedRoots, {documents});
    struct Case {
        const char* layout;
        const char* scheme;
        const char* view;
    };
    for (const Case& c : {Case{"list", "light", "browseList"}, Case{"grid", "dark", "browseGrid"}}) {
        SCOPED_TRACE(c.layout);
        QQuickWindow* w = openOnScreen("find", c.scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1600, 1000);
        FindState& find = *state->find();
        find.setFindBrowse(true);
        find.chooseLayout(c.layout);
        find.browseRoot(documents);
        ASSERT_TRUE(waitUntil([&] { return find.browseRows()->count() == names.size(); }));
        settle(400);
        QQuickItem* view = shown(c.view);
        ASSERT_TRUE(view);
        const int across = QString(c.layout) == "grid" ? view->property("columns").toInt() : 1;
        ASSERT_GT(across, QString(c.layout) == "grid" ? 2 : 0);
        const auto selectedName = [&] { return find.selectedFileObj() ? find.selectedFileObj()->name : QString(); };
        find.selectBrowseRow(find.browseRows()->rowOf(documents + "/memo-005.txt"));
        settle(100);
        // Scrolled far down (as the wheel leaves it), in steps, so that the
        // rows near the top are let go.
        const auto scrollAway = [&] {
            const qreal bottom = view->property("contentHeight").toReal() - view->height();
            for (qreal y = 0; y < bottom; y += 300) {
                view->setProperty("contentY", y);
                settle(10);
            }
            view->setProperty("contentY", bottom);
            settle(300);
            ASSERT_GT(view->property("contentY").toReal(), 1500) << "the files did not scroll";
        };
        scrollAway();
        const QRectF shownBox = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        // The control with the keys is `name`, in view and ringed alone.
        const auto holds = [&](const QString& name) {
            QQuickItem* at = focused();
            ASSERT_TRUE(at);
            EXPECT_EQ(focusedName(), name);
            EXPECT_TRUE(inside(at, view)) << name.toStdString();
            const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
            EXPECT_TRUE(shownBox.contains(box)) << name.toStdString() << " is out of view at " << box.y()
                                                << " (the files show " << shownBox.top() << "-" << shownBox.bottom() << ")";
            EXPECT_EQ(ringsShown(), 1) << name.toStdString();
            EXPECT_EQ(ringCut(at), "") << name.toStdString();
        };

        ASSERT_TRUE(tabTo("Filter these files", 60)) << focusedName().toStdString();
        for (int i = 0; i < 30 && !focusedName().contains("memo-"); ++i)
            key(Qt::Key_Tab);
        settle(300);
        holds("memo-005.txt");
        // The arrows move the selection and the keys with it.
        const auto moves = [&](Qt::Key k, int to) {
            key(k);
            settle(200);
            const QString name = names[to];
            EXPECT_EQ(selectedName(), name) << "after key " << k;
            holds(name);
        };
        if (across == 1) {
            moves(Qt::Key_Down, 6);
            moves(Qt::Key_Up, 5);
        } else {
            moves(Qt::Key_Right, 6);
            moves(Qt::Key_Down, 6 + across);
            moves(Qt::Key_Left, 5 + across);
            moves(Qt::Key_Up, 5);
        }
        // Nothing lies past the last row or before the first.
        moves(Qt::Key_End, names.size() - 1);
        moves(Qt::Key_Down, names.size() - 1);
        moves(Qt::Key_Home, 0);
        moves(Qt::Key_Up, 0);
        // Page Down and Page Up move by the lines the view holds.
        const qreal line = across == 1 ? focused()->height() : view->property("cellHeight").toReal();
        const int page = across * std::max(1, int(view->height() / line));
        ASSERT_GT(page, across);
        moves(Qt::Key_PageDown, page);
        moves(Qt::Key_PageUp, 0);
        if (c.scheme == QString("light"))
            shot(w, QString("keyboard-browse-%1-first").arg(c.layout));
        // The rows the keys have left are no stops: Tab goes on from the row
        // to its tick and past the files, Shift+Tab back and past them.
        const auto leaves = [&](const char* way) {
            EXPECT_FALSE(inside(focused(), view)) << way << ": " << focusedName().toStdString();
        };
        key(Qt::Key_Tab);
        holds("Select memo-000.txt");
        key(Qt::Key_Tab);
        leaves("Tab");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        holds("Select memo-000.txt");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        holds("memo-000.txt");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        leaves("Shift+Tab");
        key(Qt::Key_Tab);
        holds("memo-000.txt");
        // Scrolled away again: the tick comes back into view with the keys.
        scrollAway();
        key(Qt::Key_Tab);
        settle(300);
        holds("Select memo-000.txt");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Browse's list and grid, light and dark, shown again with another
// layout: the file selected in the one shown before is the one stop of the
// one shown now, which Tab from the filter field comes to and keeps.
TEST_F(KeyboardTest, ALayoutShownAgainKeepsTheSelectedFileItsStop)
{
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QString("memo-%1.txt").arg(i, 2, 10, QChar('0'));
    const QString documents = indexSource(names);
    struct Case {
        const char* from;
        const char* to;
        const char* scheme;
    };
    for (const Case& c : {Case{"list", "grid", "light"}, Case{"grid", "list", "dark"}}) {
        SCOPED_TRACE(QString("%1 to %2").arg(c.from, c.to).toStdString());
        QQuickWindow* w = browseFolder(documents, names.size(), c.from, c.scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        FindState& find = *state->find();
        find.selectBrowseRow(find.browseRows()->rowOf(documents + "/memo-41.txt"));
        settle(200);
        find.chooseLayout(c.to);
        settle(400);
        ASSERT_TRUE(tabTo("Filter these files", 60)) << focusedName().toStdString();
        for (int i = 0; i < 30 && !focusedName().startsWith("memo-"); ++i)
            key(Qt::Key_Tab);
        EXPECT_EQ(focusedName(), "memo-41.txt");
        ASSERT_TRUE(find.selectedFileObj());
        EXPECT_EQ(find.selectedFileObj()->name, "memo-41.txt");
        EXPECT_TRUE(keysRinged());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Browse's list and grid by the pointer, light and dark: a click on a file
// gives its row (or card) the keys, with no ring, as a click shows none, so
// that the arrows and Tab go on from it: Down in the list and Right in the
// grid move the selection and the keys to the next file, ringed now that the
// keys moved them; clicked again, Tab goes on to its tick, and Shift+Tab
// brings the keys back to it ringed.
TEST_F(KeyboardTest, AClickedBrowsedFileHoldsTheKeysTheArrowsGoOnFrom)
{
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QString("memo-%1.txt").arg(i, 2, 10, QChar('0'));
    const QString documents = indexSource(names);
    struct Case {
        const char* layout;
        const char* scheme;
        const char* rowPrefix;
        Qt::Key next;
    };
    for (const Case& c : {Case{"list", "light", "browseRow:", Qt::Key_Down}, Case{"grid", "dark", "browseCard:", Qt::Key_Right}}) {
        SCOPED_TRACE(c.layout);
        QQuickWindow* w = browseFolder(documents, names.size(), c.layout, c.scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        FindState& find = *state->find();
        const auto selectedName = [&] { return find.selectedFileObj() ? find.selectedFileObj()->name : QString(); };
        QQuickItem* file = heard(QAccessible::ListItem, "memo-03.txt");
        ASSERT_TRUE(file);
        QTest::mouseClick(w, Qt::LeftButton, {}, file->mapToScene(QPointF(file->width() / 2, file->height() / 2)).toPoint());
        settle(300);
        EXPECT_EQ(selectedName(), "memo-03.txt");
        EXPECT_EQ(keysOn(), QString(c.rowPrefix) + "memo-03.txt");
        EXPECT_FALSE(keysRinged());
        EXPECT_EQ(ringsShown(), 0);
        pressKey(c.next);
        EXPECT_EQ(selectedName(), "memo-04.txt");
        EXPECT_EQ(keysOn(), QString(c.rowPrefix) + "memo-04.txt");
        EXPECT_TRUE(keysRinged());
        EXPECT_EQ(ringsShown(), 1);

        // (The details the click opened would lie over the file.)
        state->detail()->closeDetail();
        settle(300);
        QTest::mouseClick(w, Qt::LeftButton, {}, file->mapToScene(QPointF(file->width() / 2, file->height() / 2)).toPoint());
        settle(300);
        EXPECT_EQ(keysOn(), QString(c.rowPrefix) + "memo-03.txt");
        EXPECT_FALSE(keysRinged());
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(focusedName(), "Select memo-03.txt");
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(keysOn(), QString(c.rowPrefix) + "memo-03.txt");
        EXPECT_TRUE(keysRinged());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// Browse's sidebar from the keys, light and dark: Tab goes from "All files"
// to each source in the user's order, named and ringed whole, and on to the
// types; Return or Space on a source picks it, and on "All files" all of
// them again.
TEST_F(KeyboardTest, BrowseSidebarReachesAndPicksEachSource)
{
    QList<ScannedFile> files;
    QStringList roots;
    for (const QString folder : {"Papers", "Notes"}) {
        roots << home.home() + "/" + folder;
        for (int i = 0; i < 2; ++i) {
            const QString path = QString("%1/%2-%3.txt").arg(roots.last(), folder.toLower()).arg(i);
            ASSERT_TRUE(writeFile(path, "x"));
            files << fileEntry(path, 1000 + i);
            files.last().group = TypeGroups::group(files.last().ext);
        }
    }
    addFiles(files);
    Settings().setTextList(SettingsKeys::selectedRoots, roots);
    for (const QString scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        w->resize(1600, 1000);
        FindState& find = *state->find();
        find.setFindBrowse(true);
        settle(600);
        QQuickItem* sidebar = shown("browseSidebar");
        ASSERT_TRUE(sidebar);
        ASSERT_TRUE(tabTo("All files", 80)) << focusedName().toStdString();
        const auto ringed = [&](const QString& name) {
            EXPECT_TRUE(focusedName().startsWith(name)) << focusedName().toStdString();
            EXPECT_TRUE(inside(focused(), sidebar)) << focusedName().toStdString();
            EXPECT_EQ(ringsShown(), 1) << focusedName().toStdString();
            EXPECT_EQ(ringCut(focused()), "") << focusedName().toStdString();
        };
        key(Qt::Key_Tab);
        ringed("Source Papers, 2");
        shot(w, "keyboard-browse-source-" + scheme);
        key(Qt::Key_Return);
        EXPECT_EQ(find.sourceScope(), roots[0]);
        key(Qt::Key_Tab);
        ringed("Source Notes, 2");
        key(Qt::Key_Space);
        EXPECT_EQ(find.sourceScope(), roots[1]);
        EXPECT_EQ(find.browsePath(), roots[1]);
        key(Qt::Key_Tab);
        ringed("New type group");
        // Back to "All files", which lets the source go.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        ringed("All files");
        key(Qt::Key_Return);
        EXPECT_EQ(find.sourceScope(), std::nullopt);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

} // namespace

// Each sheet that opens over the window takes the keys as it opens: the focus
// is inside it (on the control the sheet starts on, where it has one), Tab
// and Shift+Tab go round inside it, and Escape puts it away (however it was
// asked for: a link, a screen's model, a menu entry).
TEST_F(KeyboardTest, EverySheetTakesTheKeysAsItOpensAndEscapePutsItAway)
{
    const QList<ScannedFile> files = indexDocuments({"invoice-0.pdf", "invoice-1.pdf"});
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1600, 1000);
    FindState& search = *state->find();
    const auto go = [&](const char* screen) {
        state->shell()->goScreen(screen);
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(400);
    };

    struct Sheet {
        const char* name;
        const char* popup; // the Popup's object name
        std::function<void()> open;
        const char* back = nullptr; // the control the keys come back to
        // A proposed name is selected: what is typed replaces it.
        std::function<QString()> typedInto = {};
        const char* first = nullptr; // the control the keys start on
    };
    const std::vector<Sheet> sheets{
        {"a share link's question", "linkShareSheet",
         [&] { state->links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(files.first().path)); },
         nullptr, {}, "Cancel"},
        // Views that take the keys as they come or go beneath a question
        // that is up keep off it: a screen made, the tour put away.
        {"a share link's question over a screen made beneath it", "linkShareSheet",
         [&] {
             state->links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(files.first().path));
             settle(400);
             state->shell()->goScreen("insights");
         }},
        {"a share link's question over the tour put away beneath it", "linkShareSheet",
         [&] {
             go("find");
             state->shell()->setShowWalkthrough(true);
             settle(400);
             state->links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(files.last().path));
             settle(400);
             state->shell()->setShowWalkthrough(false);
         }},
        {"the zip package sheet", "packageSheet",
         [&] {
             go("find");
             search.setSearchText("invoice");
             QMetaObject::invokeMethod(item("searchField"), "accepted");
             ASSERT_TRUE(waitUntil([&] {
                 QThreadPool::globalInstance()->waitForDone();
                 QCoreApplication::processEvents();
                 return search.submittedQuery() == "invoice" && !search.displayResults().isEmpty();
             }));
             search.toggleResultSelection(search.displayResults().first().id);
             state->fileActions()->zipResultSelection();
         }},
        {"the new type group sheet", "addTypePopup",
         [&] {
             go("find");
             ASSERT_TRUE(screenView());
             screenView()->setProperty("showAddType", true);
         },
         nullptr, {}, "Name"},
        {"the package sheet", "sheet:bundles.packageOpen", [&] { state->bundles()->setPackageOpen(true); }},
        {"the Slack channel picker", "slackPickerSheet",
         [&] {
             using namespace SlackSamples;
             go("locations");
             SlackWorkspaceSettings acme;
             acme.teamID = "T1";
             acme.teamName = "Acme Corp";
             SlackState& slack = *state->slack();
             slack.setConnections({{"T1", connection("T1", "Acme Corp")}});
             slack.setWorkspaces({{"T1", acme}});
             slack.setChannelsByTeam({{"T1", {channel("C1", "general", SlackConversationKind::publicChannel)}}});
             slack.setPickerTeamID("T1");
         }},
        // A source's "Share with AI…", which asks first: the keys start on
        // "Share".
        {"a source's share question", "shareConfirm",
         [&] {
             go("locations");
             QQuickItem* card = item("sourceCard:" + home.home() + "/Documents");
             ASSERT_TRUE(card);
             ASSERT_TRUE(QMetaObject::invokeMethod(card, "shareWithAI"));
         },
         nullptr, {}, "Share"},
        // From the keyboard alone: Tab to a vault's "Unlock…", Space. The
        // keys start in the first password, to be typed at once.
        {"a vault's unlock sheet", "sheet:vault.unlockVaultPath",
         [&] {
             const QString parent = home.root() + "/sealed";
             ASSERT_TRUE(writeFile(parent + "/q3.txt", "q3"));
             const VidaverEraru::Method threePasswords{VidaverEraru::Method::Kind::passwords, {"one", "two", "three"}};
             ASSERT_TRUE(QDir().mkpath(Paths::dataFolder() + "/Vaults"));
             ASSERT_TRUE(VidaverEraru::seal(parent, {"q3.txt"}, Paths::dataFolder() + "/Vaults/Taxes.korvanevault",
                                            threePasswords, "Taxes", {}));
             go("encrypt");
             ASSERT_TRUE(tabTo(QString::fromUtf8("Unlock Taxes…"))) << focusedName().toStdString();
             key(Qt::Key_Space);
         },
         "Unlock Taxes…", [&] { return state->vault()->unlockPasswords().value(0); }, "Password 1"},
        {"the cloud drive sheet", "cloudAddPopup",
         [&] {
             go("cloud");
             state->cloud()->startAddConnection("s3");
         },
         nullptr, [&] { return state->cloud()->cloudAddName(); }},
        {"the studio's new-document sheet", "studioNewDocSheet",
         [&] {
             go("studio");
             ASSERT_TRUE(studioController());
             studioController()->setShowNewDoc(true);
         },
         nullptr, {}, "Name"},
        {"the studio's project rename sheet", "studioRenameProject", [&] { askToRenameASavedProject(); }, nullptr, {},
         "Project name"},
        // From the keyboard alone: Tab to a brand's menu, Space, Down to
        // "Rename…", Return.
        {"the studio's brand rename sheet", "studioRenameBrand",
         [&] {
             studioController()->setShowProjects(false);
             go("studio");
             const QString css = home.root() + "/in/Acme.css";
             ASSERT_TRUE(writeFile(css, "body { color: #1f3a5f; font-family: Inter } h1 { color: #e4572e }"));
             state->studio()->importBrandKitFrom(css);
             settle(300);
             ASSERT_TRUE(tabTo("Brand menu")) << focusedName().toStdString();
             key(Qt::Key_Space);
             settle(200);
             ASSERT_TRUE(chooseEntry("Rename…")) << focusedName().toStdString();
         },
         "Brand menu", [&] { return shownText("studioRenameBrandField"); }, "Brand name"},
        // With saved projects, the studio's greeting: the keys start on its
        // first choice.
        {"the studio's start chooser", "studioStartSheet",
         [&] {
             go("studio");
             ASSERT_TRUE(studioController());
             studioController()->setShowStart(true);
         },
         nullptr, {}, "Start new"},
        // From the keyboard alone: Tab to the toolbar's version label, Space.
        // The keys start on the row of the version on show.
        {"the studio's version history", "studioVersionsPopup",
         [&] {
             openADocumentWithTwoVersions();
             ASSERT_TRUE(tabTo("Version history")) << focusedName().toStdString();
             key(Qt::Key_Space);
         },
         "Version history, v2/2", {}, "v2"},
        // Tab to the navigator's "Add a page", Space: the keys start on the
        // first page offered.
        {"the studio's page-template picker", "studioTemplatePopup",
         [&] {
             ASSERT_TRUE(tabTo("Add a page")) << focusedName().toStdString();
             key(Qt::Key_Space);
         },
         "Add a page", {}, "Cover"},
    };

    // The open Popup of that name, wherever it was declared (a screen left
    // is deleted later, with its popups).
    const std::function<void(QQuickItem*, const QString&, QList<QObject*>&)> popupsIn =
        [&](QQuickItem* from, const QString& name, QList<QObject*>& out) {
            out << from->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly);
            for (QQuickItem* c : from->childItems())
                popupsIn(c, name, out);
        };
    const auto popupNamed = [&](const QString& name) -> QObject* {
        QList<QObject*> all;
        if (name.startsWith("sheet:"))
            all << sheet(name.mid(6));
        all << w->findChildren<QObject*>(name);
        popupsIn(w->contentItem(), name, all);
        for (QObject* p : all)
            if (p && p->property("opened").toBool())
                return p;
        return nullptr;
    };

    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        s.open();
        QObject* popup = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            popup = popupNamed(s.popup);
            return popup != nullptr;
        })) << "not open";
        settle(300);
        QQuickItem* content = popup->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(content);
        QQuickItem* frame = content->parentItem();
        EXPECT_TRUE(inside(focused(), frame)) << "the keys are on \"" << focusedName().toStdString() << "\", "
                                              << (focused() ? focused()->metaObject()->className() : "nothing");
        if (s.first) {
            EXPECT_EQ(focusedName(), s.first) << "the keys did not start on the sheet's first control";
            // A field shows its caret; any other control its ring.
            if (focused() && !focused()->inherits("QQuickTextInput"))
                EXPECT_TRUE(ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
        }
        if (s.typedInto) {
            for (const char c : std::string("work"))
                QTest::keyClick(w, c);
            settle(100);
            EXPECT_EQ(s.typedInto(), "work");
        }
        for (const QString& stop : stops(4) + stops(2, true))
            EXPECT_TRUE(inside(focused(), frame)) << "Tab reached \"" << stop.toStdString() << "\" outside";
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 3000)) << "Escape left it open";
        settle(300);
        if (s.back) {
            EXPECT_EQ(focusedName(), s.back) << "the keys did not come back to the control that asked";
            settle(100);
            // Ringed, as the keyboard had brought them there (through a
            // menu too, which handed them on to the sheet).
            EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
        }
    }
    EXPECT_FALSE(state->linkShare()->linkShareOpen());
    EXPECT_TRUE(state->cloud()->cloudAddProviderType().isEmpty());
    EXPECT_TRUE(state->slack()->pickerTeamID().isEmpty());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The studio's start chooser keeps the keys as "Open existing" turns it into
// the project browser (they go to its search) and as Back turns it back
// (they go to "Open existing", ringed), instead of losing them with the
// control that hid.
TEST_F(KeyboardTest, TheStartChooserKeepsTheKeysAsItTurnsIntoTheBrowserAndBack)
{
    QQuickWindow* w = openStudio();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    StudioState& studio = *state->studio();
    studio.startNewDocument("Board pack", StudioPageSpec{794, 1123, "A4"});
    studio.pushVersion("<!DOCTYPE html><html><body><section class=\"page\"><h1>Board pack</h1></section></body></html>",
                       "First draft");
    studio.clear();
    ASSERT_TRUE(studioController());
    studioController()->setShowStart(true);
    settle(400);
    ASSERT_EQ(focusedName(), "Start new");
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "Open existing");
    key(Qt::Key_Space);
    settle(200);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "projectSearch");
    for (int i = 0; i < 4 && focusedName() != "Back"; ++i)
        key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), "Back");
    key(Qt::Key_Space);
    settle(200);
    EXPECT_EQ(focusedName(), "Open existing");
    EXPECT_TRUE(focused() && ringOn(focused()));
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !studioController()->showStart(); }, 3000));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A document made from the keys: "New document…" goes with the empty page it
// stood on, so the keys land on what comes next (the request, or with no
// engine that can write, adding a page, ringed), not on nothing.
TEST_F(KeyboardTest, ADocumentMadeFromTheKeysLeavesThemOnTheNextStep)
{
    QQuickWindow* w = openStudio();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(tabTo(QString::fromUtf8("New document…"))) << focusedName().toStdString();
    key(Qt::Key_Space);
    settle(300);
    ASSERT_EQ(focusedName(), "Name");
    for (const char c : {'P', 'l', 'a', 'n'})
        QTest::keyClick(w, c);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !studioController()->showNewDoc(); }, 3000));
    settle(300);
    EXPECT_EQ(state->studio()->docName(), "Plan");
    // The request where an engine can write (an earlier case may have made
    // one), else a page to add.
    QQuickItem* request = item("studioDraft");
    ASSERT_TRUE(request);
    EXPECT_EQ(focusedName(), request->isEnabled() ? "Request" : "Add a page");
    EXPECT_TRUE(focused() && (request->isEnabled() || ringOn(focused())));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The studio's project browser from the keyboard: its list of saved projects,
// longer than it shows, is one stop. Each row the arrows (and Home and End)
// bring the keys to, from the first to the last, shows whole with its ring
// whole: inside the list's edges, clear of the group headings (the one above
// a group's first row, the one pinned at the top as the list scrolls), and
// the only ring shown. Return opens the row's project; Tab goes on out.
TEST_F(KeyboardTest, TheProjectBrowserRingsEachRowWholeFromTheFirstToTheLast)
{
    // A template and eleven projects: two groups, more rows than show.
    const qint64 at = QDateTime::currentSecsSinceEpoch();
    QStringList names{"Monthly newsletter"};
    for (int i = 1; i <= 11; ++i)
        names << QString("Report %1").arg(i, 2, 10, QChar('0'));
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject manifest{{"name", names[i]}, {"updatedAt", double(at - 3600 * (i + 1))}, {"isTemplate", i == 0}};
        const QString folder = StudioProjectStore::root() + QString("/P%1").arg(i);
        ASSERT_TRUE(writeFile(folder + "/manifest.json", QJsonDocument(manifest).toJson()));
        ASSERT_TRUE(writeFile(folder + "/" + StudioProjectStore::versionFileName(1), "<p>1</p>"));
    }
    QQuickWindow* w = openStudio();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    StudioState& studio = *state->studio();
    studio.prepare();
    ASSERT_EQ(studio.projectList().size(), names.size());
    ASSERT_TRUE(studioController());
    studioController()->setShowStart(true);
    settle(400);
    ASSERT_EQ(focusedName(), "Start new");
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    settle(300);
    QQuickItem* list = shown("projectList");
    ASSERT_TRUE(list);
    ASSERT_GT(list->property("contentHeight").toReal(), list->height() + 100) << "the list does not scroll";

    // What is wrong with the ring of the focused row, "" when it shows whole.
    const auto ringFault = [&]() -> QString {
        QQuickItem* row = focused();
        if (!row || !row->objectName().startsWith("projectRow:"))
            return "the keys are not on a row";
        QQuickItem* ring = visibleRing(row);
        if (!ring)
            return "no ring on the row";
        if (ringsShown() != 1)
            return QString("%1 rings show").arg(ringsShown());
        const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        if (!view.contains(box))
            return QString("the list's edges cut the ring (%1, %2, %3 × %4 in %5, %6, %7 × %8)")
                .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                .arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height());
        QList<QQuickItem*> headings;
        visibleNamedStarting(list, "groupHeader:", headings);
        for (QQuickItem* h : headings) {
            const QRectF heading = h->mapRectToScene(QRectF(0, 0, h->width(), h->height())).intersected(view);
            if (heading.intersects(box))
                return h->objectName() + " covers the ring";
        }
        return {};
    };

    // Tab: from the search and the periods to the list, on its first row.
    for (int i = 0; i < 8 && !focusedName().startsWith("New from"); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "New from Monthly newsletter");
    EXPECT_EQ(ringFault(), "");
    // Down to the last row, and back up to the first.
    QStringList walked{focusedName()};
    for (int i = 1; i < names.size(); ++i) {
        key(Qt::Key_Down);
        walked << focusedName();
        EXPECT_EQ(ringFault(), "") << focusedName().toStdString();
    }
    EXPECT_EQ(walked.last(), "Report 11") << walked.join(" | ").toStdString();
    EXPECT_EQ(walked.size(), QSet<QString>(walked.begin(), walked.end()).size()) << walked.join(" | ").toStdString();
    for (int i = 1; i < names.size(); ++i) {
        key(Qt::Key_Up);
        EXPECT_EQ(ringFault(), "") << focusedName().toStdString();
    }
    EXPECT_EQ(focusedName(), "New from Monthly newsletter");
    key(Qt::Key_End);
    EXPECT_EQ(focusedName(), "Report 11");
    EXPECT_EQ(ringFault(), "");
    key(Qt::Key_Home);
    EXPECT_EQ(focusedName(), "New from Monthly newsletter");
    EXPECT_EQ(ringFault(), "");

    // Tab leaves the list at once; Shift+Tab comes back to the row.
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_FALSE(inside(focused(), list)) << focusedName().toStdString();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "Report 01");
    // Return opens that row's project and puts the sheet away.
    key(Qt::Key_Return);
    settle(300);
    EXPECT_FALSE(studioController()->showStart());
    EXPECT_EQ(studio.projectID(), QStringLiteral("P1"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The tray's quick-search panel (the global shortcut's window) put away by
// Escape, from its field or from a button of it, gives the keys back to the
// main window, which had them as it showed: to the control that had them,
// ringed as before, or, where none had them (the window as it starts), to
// the first control of its screen, ringed.
TEST_F(KeyboardTest, TheTrayPanelPutAwayByEscapeGivesTheKeysBackToTheWindow)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->requestActivate();
    settle(200);
    ASSERT_TRUE(w->isActive());
    TrayController tray(*state, *engine, korvaneView("TrayPanel"));
    const struct {
        const char* what;
        bool keysOnMenu; // else on nothing (the screen's control that had them gone)
        bool fromButton; // Escape on "Open in Korvane", else in the field
    } cases[] = {{"the keys on nothing, Escape in the field", false, false},
                 {"the keys on Menu, Escape on the panel's button", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.keysOnMenu)
            ASSERT_TRUE(tabTo("Menu")) << focusedName().toStdString();
        else if (QQuickItem* had = focused())
            had->setFocus(false);
        if (!c.keysOnMenu)
            ASSERT_TRUE(!focused() || focused() == w->contentItem() || focused()->inherits("QQuickContentItem")
                        || focused() == item("screenBody"))
                << keysOn().toStdString();
        QQuickItem* before = c.keysOnMenu ? focused() : nullptr;
        tray.toggle();
        settle(200);
        ASSERT_TRUE(tray.panelVisible());
        QQuickWindow* panel = tray.panel();
        ASSERT_TRUE(panel->isActive());
        ASSERT_FALSE(w->isActive());
        if (c.fromButton) {
            for (int i = 0; i < 4 && panel->activeFocusItem() != findItem(panel, "openInKorvane"); ++i)
                QTest::keyClick(panel, Qt::Key_Tab);
            ASSERT_EQ(panel->activeFocusItem(), findItem(panel, "openInKorvane"));
        }
        QTest::keyClick(panel, Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(tray.panelVisible());
        EXPECT_TRUE(w->isActive()) << "the main window was left inactive";
        if (before) {
            EXPECT_EQ(focused(), before) << focusedName().toStdString();
        } else {
            QQuickItem* body = item("screenBody");
            ASSERT_TRUE(body);
            EXPECT_EQ(focused(), body->nextItemInFocusChain(true)) << "not on the screen's first control: "
                                                                    << focusedName().toStdString();
        }
        EXPECT_FALSE(focusedName().isEmpty());
        EXPECT_TRUE(focused() && ringOn(focused())) << "no ring on \"" << focusedName().toStdString() << "\"";
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
