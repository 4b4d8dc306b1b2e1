// The AI access screen and the ChatGPT connector sheet inside the main
// window, as a person uses them: the header and its pill, the shared blocks
// paging 60 at a time, list and grid, "Clear all" and the empty state, the
// tool tiles, the permission switches (showing what the marker files really
// say), the rail, the usage card; the sheet with the bridge off and running,
// its masked token copied in full. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "Platform/InstallLayout.h"
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Access/AccessState.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Paths.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineF>
#include <QPointer>
#include <QTest>

namespace {

// The first visible item named `name` under `from`.
QQuickItem* visibleItem(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> all;
    visibleNamedStarting(from, name, all);
    for (QQuickItem* it : all)
        if (it->objectName() == name)
            return it;
    return nullptr;
}

// The first visible item under `from` made from the QML type `type`.
QQuickItem* shownOfType(QQuickItem* from, const char* type)
{
    for (QQuickItem* c : from->childItems()) {
        if (!c->isVisible())
            continue;
        if (QString::fromLatin1(c->metaObject()->className()).startsWith(QLatin1String(type) + QLatin1Char('_')))
            return c;
        if (QQuickItem* found = shownOfType(c, type))
            return found;
    }
    return nullptr;
}

LocalClient tool(const QString& id, const QString& name, LocalClient::Category category, bool installed, bool connected)
{
    LocalClient c;
    c.id = id;
    c.name = name;
    c.blurb = name + " reads korvane-mcp from its own settings.";
    c.category = category;
    c.installed = installed;
    c.connected = connected;
    return c;
}

} // namespace

class AccessScreenTest : public ShellWindowTest {
protected:
    QString docs() const { return home.home() + QStringLiteral("/Documents"); }
    QString projects() const { return home.home() + QStringLiteral("/Projects/Harbour bid"); }

    // A folder of `count` reports, two documents to share one by one and a
    // photo, on disk and in the index.
    void fillLibrary(int count)
    {
        QList<ScannedFile> files;
        const auto put = [&files](const QString& path) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("text");
            files << fileEntry(path, 4);
        };
        for (int i = 1; i <= count; ++i)
            put(projects() + QStringLiteral("/section %1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        put(docs() + "/supplier contract.pdf");
        put(home.home() + "/Notes/trip notes.md");
        addFiles(files);
    }

    void shareFixture()
    {
        state->access()->shareFolders({projects()});
        state->access()->shareFiles({docs() + "/supplier contract.pdf", home.home() + "/Notes/trip notes.md"});
        settle(50);
    }

    // Three clients (linked, installed, not installed) and two agents.
    void fixtureTools()
    {
        // The screen's own detection finishes first; then the fixture stands.
        waitUntil([this] { return !state->access()->localClients().isEmpty(); });
        settle(50);
        state->access()->setLocalClients({tool("claude", "Claude Desktop", LocalClient::Category::client, true, true),
                                tool("cursor", "Cursor", LocalClient::Category::client, true, false),
                                tool("windsurf", "Windsurf", LocalClient::Category::client, false, false),
                                tool("openclaw", "OpenClaw", LocalClient::Category::agent, true, true),
                                tool("nanoclaw", "NanoClaw", LocalClient::Category::agent, true, false)});
        settle(50);
    }

    QQuickItem* screenItem() { return item("aiAccessScreen"); }
    QQuickItem* shown(const QString& name) { return visibleItem(screenItem(), name); }
    QString textOf(const QString& name)
    {
        QQuickItem* it = shown(name);
        return it ? it->property("text").toString() : QStringLiteral("<hidden>");
    }
    int countShown(const QString& prefix)
    {
        QList<QQuickItem*> all;
        visibleNamedStarting(screenItem(), prefix, all);
        return int(all.size());
    }

    void click(QQuickItem* it)
    {
        ASSERT_TRUE(it);
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(120);
    }
    // Buttons further down the page are pressed as a keyboard would.
    void press(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QMetaObject::invokeMethod(it, "clicked");
        settle(60);
    }

    // The screen area `width` wide (the window may go below its usual least width here).
    void setWidth(QQuickWindow* w, int width)
    {
        w->setMinimumWidth(600);
        w->resize(width, 880);
        settle(300);
    }

    void still(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        settle(100);
        w->setMinimumWidth(600);
        w->resize(1320, 880);
        shot(w, name + "-wide");
        w->resize(900, 880);
        shot(w, name + "-narrow");
        w->resize(1320, 880);
        settle(300);
    }
};

TEST_F(AccessScreenTest, SharedBlocksPageBy60AndClearAllLeavesTheEmptyState)
{
    PinnedLocale english;
    fillLibrary(130);
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("access", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(screenItem()) << g_shellWarnings.join("\n").toStdString();
        state->access()->clearNominations();
        settle(50);

        // Nothing shared.
        EXPECT_EQ(textOf("filesTrailing"), "0 GROUPS · 0 FILES");
        EXPECT_TRUE(shown("sharedEmpty"));
        EXPECT_FALSE(shown("clearAll"));
        EXPECT_FALSE(shown("viewChoice"));
        EXPECT_TRUE(shown("addFiles"));
        EXPECT_TRUE(shown("addFolder"));
        EXPECT_EQ(shown("accessTitle")->property("plainText").toString(), "Your assistant can read 0 files");
        EXPECT_EQ(textOf("accessPillText"), "Sharing 0 files, read-only");

        shareFixture();
        fixtureTools();
        const QString id = "dir:" + projects();
        EXPECT_EQ(textOf("filesTrailing"), "1 GROUPS · 132 FILES");
        EXPECT_EQ(shown("accessTitle")->property("plainText").toString(), "Your assistant can read 132 files");
        EXPECT_EQ(textOf("accessPillText"), "Sharing 132 files, read-only");
        EXPECT_FALSE(shown("sharedEmpty"));
        EXPECT_TRUE(shown("clearAll"));
        EXPECT_TRUE(shown("looseRow:supplier contract.pdf"));
        EXPECT_TRUE(shown("looseRow:trip notes.md"));
        ASSERT_TRUE(shown("groupBlock:" + id));
        EXPECT_EQ(countShown("fileRow:"), 0) << "blocks start closed";
        EXPECT_EQ(shown("groupKind:" + id)->property("name").toString(), "folder.fill");
        still(w, "access-shared-" + scheme);

        // Open: the first 60, then 60 more, then the last 10.
        click(shown("groupHeader:" + id));
        EXPECT_EQ(countShown("fileRow:"), 60);
        EXPECT_EQ(shown("showMore:" + id)->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                  "Show 60 more · 70 hidden");
        press("showMore:" + id);
        EXPECT_EQ(countShown("fileRow:"), 120);
        EXPECT_EQ(shown("showMore:" + id)->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                  "Show 10 more · 10 hidden");
        press("showMore:" + id);
        EXPECT_EQ(countShown("fileRow:"), 130);
        EXPECT_FALSE(shown("showMore:" + id));

        // Closing and opening again keeps the page.
        click(shown("groupHeader:" + id));
        EXPECT_EQ(countShown("fileRow:"), 0);
        click(shown("groupHeader:" + id));
        EXPECT_EQ(countShown("fileRow:"), 130);

        // The grid: cells for the block's files and the loose ones, no stop button on a cell.
        click(shown("segGrid"));
        EXPECT_TRUE(state->access()->aiAccessGrid());
        EXPECT_EQ(countShown("fileRow:"), 0);
        EXPECT_EQ(countShown("looseRow:"), 0);
        EXPECT_EQ(countShown("gridCell:"), 132);
        QQuickItem* cell = shown("gridCell:trip notes.md");
        ASSERT_TRUE(cell);
        EXPECT_GE(cell->width(), 140);
        EXPECT_FALSE(visibleItem(cell, "stopFile:trip notes.md"));
        // A file with no picture of its own shows its type tile in the
        // middle of the cell's picture, not in its corner.
        QQuickItem* tile = shownOfType(cell, "V2FileIcon");
        ASSERT_TRUE(tile);
        const QPointF tileMiddle = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
        QQuickItem* picture = tile->parentItem();
        const QPointF pictureMiddle = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2));
        EXPECT_LT(QLineF(tileMiddle, pictureMiddle).length(), 1.0);
        EXPECT_GT(picture->width(), tile->width() * 2);
        still(w, "access-grid-" + scheme);
        click(shown("segList"));
        EXPECT_FALSE(state->access()->aiAccessGrid());

        // Stopping one loose file.
        press("stopFile:trip notes.md");
        EXPECT_FALSE(shown("looseRow:trip notes.md"));
        EXPECT_EQ(textOf("filesTrailing"), "1 GROUPS · 131 FILES");

        // Clear all: at once, every block closed, the empty state back.
        press("clearAll");
        EXPECT_TRUE(state->access()->nominated().isEmpty());
        EXPECT_TRUE(shown("sharedEmpty"));
        EXPECT_FALSE(shown("clearAll"));
        EXPECT_EQ(textOf("filesTrailing"), "0 GROUPS · 0 FILES");
        shareFixture();
        EXPECT_EQ(countShown("fileRow:"), 0) << "Clear all closed the block";
        state->access()->clearNominations();
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A folder indexed as a scan writes it, with a row of its own: sharing it
// shares seven files, and every count on the screen says seven.
TEST_F(AccessScreenTest, ASharedFolderCountsItsFilesAndNotItsOwnRow)
{
    PinnedLocale english;
    const QString tax = home.home() + "/Tax";
    QList<ScannedFile> rows{fileEntry(tax, 0, true), fileEntry(tax + "/2024", 0, true)};
    for (int i = 1; i <= 7; ++i) {
        const QString path = tax + QString(i <= 3 ? "/receipt %1.pdf" : "/2024/receipt %1.pdf").arg(i);
        ASSERT_TRUE(writeFile(path, "text"));
        rows << fileEntry(path, 4);
    }
    addFiles(rows);
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("access", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        state->access()->clearNominations();
        state->access()->shareFolders({tax});
        settle(50);
        EXPECT_EQ(state->shell()->toastMsg(), QString("Shared 7 files with your assistant"));
        EXPECT_EQ(state->access()->nominated().size(), 9) << "the folders' rows are shared with their files";
        EXPECT_EQ(shown("accessTitle")->property("plainText").toString(), "Your assistant can read 7 files");
        EXPECT_EQ(textOf("accessPillText"), "Sharing 7 files, read-only");
        EXPECT_EQ(textOf("filesTrailing"), "1 GROUPS · 7 FILES");
        EXPECT_EQ(state->access()->nominatedCount(), 7);
        // The folder's block lists its seven files, not the folders' rows.
        const QString id = "dir:" + tax;
        ASSERT_TRUE(shown("groupBlock:" + id));
        EXPECT_EQ(shown("groupBlock:" + id)->property("fileCount").toInt(), 7);
        click(shown("groupHeader:" + id));
        EXPECT_EQ(countShown("fileRow:"), 7);
        shot(w, "access-shared-folder-" + scheme);
        // Stopping the block stops the folders' rows too: nothing stays shared.
        press("removeGroup:" + id);
        EXPECT_TRUE(state->access()->nominated().isEmpty());
        EXPECT_EQ(dbText("SELECT COUNT(*) FROM mcp_exposure"), "0");
        EXPECT_TRUE(shown("sharedEmpty"));
        state->access()->clearNominations();
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(AccessScreenTest, TheLayoutTurnsWideAt980AndTheRailOpensThePermissions)
{
    fillLibrary(3);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();

    setWidth(w, 979);
    EXPECT_FALSE(screenItem()->property("wide").toBool());
    // Narrow: the permissions in full, with their caption and no collapse button or rail.
    EXPECT_TRUE(shown("permissionsColumn"));
    EXPECT_TRUE(shown("permCaption"));
    EXPECT_FALSE(shown("permCollapse"));
    EXPECT_FALSE(shown("permRail"));

    setWidth(w, 980);
    EXPECT_TRUE(screenItem()->property("wide").toBool());
    // Wide, first time: the rail.
    ASSERT_TRUE(shown("permRail"));
    EXPECT_FALSE(shown("permissionsColumn"));

    click(shown("permRail"));
    settle(300);
    EXPECT_TRUE(Settings().boolValue(SettingsKeys::aiAccessPermOpen));
    EXPECT_TRUE(shown("permissionsColumn"));
    EXPECT_TRUE(shown("permCollapse"));
    EXPECT_FALSE(shown("permCaption"));
    EXPECT_FALSE(shown("permRail"));

    // In the narrowest window, beside the open permissions, the shared
    // files' counts show whole, one under the other.
    shareFixture();
    setWidth(w, 1180);
    ASSERT_TRUE(shown("filesTrailing"));
    EXPECT_EQ(textOf("filesTrailing"), "1 GROUPS\n5 FILES");
    EXPECT_FALSE(shown("filesTrailing")->property("truncated").toBool());
    EXPECT_EQ(shown("filesTrailing")->property("lineCount").toInt(), 2);
    EXPECT_TRUE(shown("clearAll"));

    // The content block stays 1320 wide and centred in a wider area.
    setWidth(w, 1600);
    QQuickItem* page = item("accessPage");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width(), 1320);
    EXPECT_EQ(page->x(), 140);

    // The choice holds across a new screen and a restart of the state object.
    setWidth(w, 1320);
    engine.reset();
    stop();
    w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem());
    EXPECT_TRUE(shown("permissionsColumn"));
    click(shown("permCollapse"));
    settle(300);
    EXPECT_FALSE(Settings().boolValue(SettingsKeys::aiAccessPermOpen, true));
    EXPECT_TRUE(shown("permRail"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The rail and the open column take turns: the keys on the one that goes
// (by the keyboard) land on the one that comes, ringed, so Tab goes on from
// there; a pointer's click leaves the keys where they were.
TEST_F(AccessScreenTest, TheKeysGoBetweenTheRailAndTheOpenPermissions)
{
    fillLibrary(3);
    Settings().setBool(SettingsKeys::aiAccessPermOpen, false);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();
    setWidth(w, 1320);
    ASSERT_TRUE(shown("permRail"));

    shown("permRail")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Space);
    settle(300);
    ASSERT_TRUE(state->access()->permOpen());
    ASSERT_FALSE(shown("permRail"));
    QQuickItem* collapse = shown("permCollapse");
    ASSERT_TRUE(collapse);
    EXPECT_EQ(w->activeFocusItem(), collapse);
    EXPECT_TRUE(collapse->property("visualFocus").toBool()) << "ringed as a keyboard focus";

    QTest::keyClick(w, Qt::Key_Space);
    settle(300);
    ASSERT_FALSE(state->access()->permOpen());
    ASSERT_FALSE(shown("permissionsColumn"));
    QQuickItem* rail = shown("permRail");
    ASSERT_TRUE(rail);
    EXPECT_EQ(w->activeFocusItem(), rail);
    EXPECT_TRUE(rail->property("visualFocus").toBool()) << "ringed as a keyboard focus";
    // Tab goes on from the rail, not from the folded column.
    QTest::keyClick(w, Qt::Key_Backtab);
    QQuickItem* before = w->activeFocusItem();
    EXPECT_TRUE(before && before->isVisible() && before->objectName().startsWith("toolAction:"))
        << (before ? before->objectName().toStdString() : "nothing");

    // By the pointer: the keys are on a control shown, without a ring.
    for (const char* button : {"permRail", "permCollapse"}) {
        SCOPED_TRACE(button);
        click(shown(button));
        settle(300);
        QQuickItem* focused = w->activeFocusItem();
        EXPECT_TRUE(focused && focused->isVisible()) << (focused ? focused->objectName().toStdString() : "nothing");
        EXPECT_FALSE(focused && focused->property("visualFocus").toBool());
    }
    EXPECT_FALSE(state->access()->permOpen());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(AccessScreenTest, TheSwitchesShowWhatTheMarkersSay)
{
    fillLibrary(3);
    Settings().setBool(SettingsKeys::aiAccessPermOpen, true);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();
    const QString disabled = BridgeState::mcpSentinel();

    // Off by a click: the marker is written and the screen says so everywhere.
    ASSERT_TRUE(state->bridge()->mcpEnabled());
    click(shown("accessSwitch"));
    EXPECT_TRUE(QFileInfo::exists(disabled));
    EXPECT_FALSE(state->bridge()->mcpEnabled());
    EXPECT_FALSE(shown("accessSwitch")->property("on").toBool());
    EXPECT_EQ(textOf("accessPillText"), "Access paused");
    EXPECT_EQ(textOf("accessStateText"),
              "Turned off — assistants can't read your files until you switch this back on.");
    EXPECT_EQ(state->shell()->toastMsg(), QString("AI access off — assistants can't read your files until you turn it back on"));

    // Whole-library discovery on while access is off: shown off, disabled, faded.
    state->bridge()->setLibraryMeta(true);
    settle(50);
    QQuickItem* library = shown("librarySwitch");
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->property("on").toBool());
    EXPECT_FALSE(library->isEnabled());
    EXPECT_DOUBLE_EQ(library->opacity(), 0.4);
    EXPECT_EQ(library->property("tip").toString(), "Turn on korvane-mcp first");

    // On again: the library switch comes back on by itself.
    click(shown("accessSwitch"));
    EXPECT_FALSE(QFileInfo::exists(disabled));
    EXPECT_TRUE(shown("accessSwitch")->property("on").toBool());
    EXPECT_TRUE(shown("librarySwitch")->property("on").toBool());
    EXPECT_TRUE(shown("librarySwitch")->isEnabled());
    EXPECT_EQ(shown("librarySwitch")->property("tip").toString(),
              "Whole-library metadata discovery (content stays nomination-gated)");

    // A marker that cannot be removed (a folder in its place with a file in
    // it): the switch stays off, as the file system has it, and a toast says why.
    QDir().mkpath(disabled);
    QFile stuck(disabled + "/keep");
    ASSERT_TRUE(stuck.open(QIODevice::WriteOnly));
    stuck.close();
    state->bridge()->loadMCPEnabled();
    settle(50);
    ASSERT_FALSE(shown("accessSwitch")->property("on").toBool());
    click(shown("accessSwitch"));
    EXPECT_FALSE(state->bridge()->mcpEnabled());
    EXPECT_FALSE(shown("accessSwitch")->property("on").toBool());
    EXPECT_EQ(textOf("accessPillText"), "Access paused");
    EXPECT_TRUE(state->shell()->toastMsg().value_or("").startsWith("Couldn't turn AI access on"));
    QDir(disabled).removeRecursively();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Linking a client publishes the list again and makes every tile anew: the
// button pressed from the keyboard keeps the focus on its client's new tile,
// and a focus the user moved on meanwhile stays where it went.
TEST_F(AccessScreenTest, ATilesButtonPressedFromTheKeyboardKeepsTheFocus)
{
    Settings().setBool(SettingsKeys::aiAccessPermOpen, true);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "focus moved on" : "focus stays");
        fixtureTools();
        const QPointer<QQuickItem> pressed = shown("toolAction:cursor");
        ASSERT_TRUE(pressed);
        pressed->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Space);
        QQuickItem* elsewhere = shown("usageHeader");
        ASSERT_TRUE(elsewhere);
        if (movedOn)
            elsewhere->forceActiveFocus(Qt::TabFocusReason);
        // The press linked Cursor and looked for the clients again.
        ASSERT_TRUE(waitUntil([&] { return state->access()->localClients().size() != 5; }));
        settle(80);
        EXPECT_FALSE(pressed) << "the tile was made anew";
        QQuickItem* focused = w->activeFocusItem();
        if (movedOn) {
            EXPECT_EQ(focused, elsewhere);
        } else {
            EXPECT_EQ(focused, shown("toolAction:cursor"));
            EXPECT_TRUE(focused && focused->property("visualFocus").toBool()) << "ringed as a keyboard focus";
        }
    }

    // By the pointer, an agent's "Copy config" and then a client's "Connect":
    // when the clients are looked for again, no tile takes the keys.
    w->resize(1600, 1600);
    fixtureTools();
    click(shown("toolAction:openclaw"));
    click(shown("toolAction:windsurf"));
    ASSERT_TRUE(waitUntil([&] { return state->access()->localClients().size() != 5; }));
    settle(80);
    QQuickItem* focused = w->activeFocusItem();
    EXPECT_FALSE(focused && focused->objectName().startsWith("toolAction:"))
        << focused->objectName().toStdString() << " took the keys";
    EXPECT_FALSE(focused && focused->property("visualFocus").toBool()) << "a ring after the pointer's clicks";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(AccessScreenTest, ToolTilesAndTheUsageCard)
{
    fillLibrary(3);
    Settings().setBool(SettingsKeys::aiAccessPermOpen, true);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();
    fixtureTools();

    EXPECT_EQ(textOf("toolsTrailing"), "1 OF 3 LINKED");
    struct Tile {
        const char* id;
        const char* status; // a pill's text, or the plain status text
        bool pill;
        const char* action;
        bool dot;
    };
    for (const Tile& t : {Tile{"claude", "Linked", true, "Re-link", true}, Tile{"cursor", "Installed", true, "Connect", false},
                          Tile{"windsurf", "Not installed", false, "Connect", false},
                          Tile{"openclaw", "Linked", true, "Copy config", true},
                          Tile{"nanoclaw", "Agent", false, "Copy config", false}}) {
        const QString id = QString::fromLatin1(t.id);
        ASSERT_TRUE(shown("toolTile:" + id)) << t.id;
        EXPECT_EQ(textOf((t.pill ? "toolPill:" : "toolStatusText:") + id), t.status) << t.id;
        EXPECT_FALSE(shown((t.pill ? "toolStatusText:" : "toolPill:") + id)) << t.id;
        QQuickItem* action = shown("toolAction:" + id);
        EXPECT_EQ(action->property("contentItem").value<QQuickItem*>()->childItems().first()->property("text").toString(),
                  t.action)
            << t.id;
        EXPECT_EQ(!!shown("toolLinkedDot:" + id), t.dot) << t.id;
    }
    EXPECT_TRUE(shown("agentsSection"));

    // An agent's button copies the one snippet and names the agent.
    press("toolAction:nanoclaw");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), BridgeState::mcpConfigText(InstallLayout::mcpServerPath()));
    EXPECT_EQ(state->shell()->toastMsg(), QString("MCP config copied for NanoClaw"));

    // The usage card opens to its text, three prompts and the footnote.
    EXPECT_EQ(shown("usageChevron")->property("name").toString(), "chevron.down");
    EXPECT_FALSE(shown("usageBody"));
    press("usageHeader");
    EXPECT_EQ(shown("usageChevron")->property("name").toString(), "chevron.up");
    EXPECT_TRUE(shown("usageBody"));
    const QString second = QString::fromUtf8("Read “<file name>” via Korvane and summarise it");
    QGuiApplication::clipboard()->setText("something else");
    press("copyPrompt:" + second);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), second);
    EXPECT_EQ(state->shell()->toastMsg(), QString("Prompt copied"));
    still(w, "access-tools-light");
    press("usageHeader");
    EXPECT_FALSE(shown("usageBody"));

    // Only clients count; with agents alone the section still shows.
    state->access()->setLocalClients({tool("openclaw", "OpenClaw", LocalClient::Category::agent, true, true)});
    settle(50);
    EXPECT_EQ(textOf("toolsTrailing"), "0 OF 0 LINKED");
    EXPECT_TRUE(shown("agentsSection"));
    EXPECT_EQ(countShown("toolTile:"), 1);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

class ConnectSheetTest : public AccessScreenTest {
protected:
    QQuickItem* sheetItem()
    {
        QObject* popup = sheet("bridge.chatGPTGuideOpen");
        auto* loader = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* inSheet(const QString& name) { return visibleItem(sheetItem(), name); }
    QString sheetText(const QString& name)
    {
        QQuickItem* it = inSheet(name);
        return it ? it->property("text").toString() : QStringLiteral("<hidden>");
    }
    void pressInSheet(const QString& name)
    {
        QQuickItem* it = inSheet(name);
        ASSERT_TRUE(it) << name.toStdString();
        QMetaObject::invokeMethod(it, "clicked");
        settle(60);
    }
};

TEST_F(ConnectSheetTest, TheTokenIsShownMaskedAndCopiedInFull)
{
    const QString ellipses(4, QChar(0x2026));
    const QString token = "3f9a1c07d2e84b6a9c0f1e2d3c4b5a69";
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("access", scheme);
        ASSERT_TRUE(w && screenItem()) << g_shellWarnings.join("\n").toStdString();
        // The tools column opens the sheet.
        press("openConnectSheet");
        settle(300);
        EXPECT_TRUE(state->bridge()->chatGPTGuideOpen());
        ASSERT_TRUE(sheetItem()) << g_shellWarnings.join("\n").toStdString();

        // The bridge off: the default address and a token-less header.
        EXPECT_EQ(sheetText("bridgeTitle"), "Bridge is off");
        EXPECT_TRUE(inSheet("bridgeStart"));
        EXPECT_EQ(sheetText("fieldValue:name"), "Korvane");
        EXPECT_EQ(sheetText("fieldValue:mcp server url"), "http://127.0.0.1:11456/mcp");
        EXPECT_EQ(sheetText("fieldValue:authorization header"), "Bearer " + ellipses);
        EXPECT_EQ(sheetText("tunnelCommand"), "cloudflared tunnel --url http://127.0.0.1:11456/mcp");
        pressInSheet("copy:authorization header");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bearer ");

        // Running: the live card, the count of shared files, the token masked
        // on screen and whole on the clipboard.
        state->bridge()->setHttpURL("http://127.0.0.1:11456/mcp");
        state->bridge()->setHttpToken(token);
        state->bridge()->setHttpRunning(true);
        state->access()->setNominated({7});
        settle(50);
        EXPECT_EQ(sheetText("bridgeTitle"), "Loopback bridge is live");
        EXPECT_EQ(sheetText("bridgeDetail"), "Bound to 127.0.0.1 · bearer-token auth · 1 file exposed");
        EXPECT_FALSE(inSheet("bridgeStart"));
        EXPECT_EQ(sheetText("fieldValue:authorization header"), "Bearer 3f9a1c0" + ellipses);
        pressInSheet("copy:authorization header");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bearer " + token);
        EXPECT_EQ(sheetText("copiedText"), "Copied authorization header");

        // The name's copy, then the confirmation goes 1.8 s after the last press.
        pressInSheet("copy:name");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Korvane");
        EXPECT_EQ(sheetText("copiedText"), "Copied name");
        settle(1000);
        EXPECT_EQ(sheetText("copiedText"), "Copied name") << "the first key's reset leaves the second";
        settle(1100);
        EXPECT_FALSE(inSheet("copiedNote"));
        shot(w, "chatgpt-sheet-running-" + scheme);

        // Open ChatGPT keeps the sheet; Done closes it.
        QList<QUrl> opened;
        state->bridge()->openExternalURL = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        pressInSheet("openChatGPT");
        EXPECT_EQ(opened, QList<QUrl>{QUrl("https://chatgpt.com/")});
        EXPECT_TRUE(state->bridge()->chatGPTGuideOpen());
        pressInSheet("sheetDone");
        EXPECT_FALSE(state->bridge()->chatGPTGuideOpen());
        settle(300);

        // Closed during a confirmation and opened again: none left over.
        state->bridge()->setChatGPTGuideOpen(true);
        settle(300);
        pressInSheet("copy:name");
        EXPECT_TRUE(inSheet("copiedNote"));
        state->bridge()->setChatGPTGuideOpen(false);
        settle(300);
        state->bridge()->setChatGPTGuideOpen(true);
        settle(300);
        EXPECT_FALSE(inSheet("copiedNote"));
        state->bridge()->setChatGPTGuideOpen(false);
        state->bridge()->setHttpRunning(false);
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// "Add a folder" opens the picker of several folders: each one chosen joins
// its card, and "Share" shares them all.
TEST_F(AccessScreenTest, AddAFolderSharesSeveralFoldersAtOnce)
{
    fillLibrary(3);
    QQuickWindow* w = openOnScreen("access", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->access()->clearNominations();
    settle(50);
    QQuickItem* addFolder = shown("addFolder");
    click(addFolder);
    // The picker belongs to the files column whose tile was clicked.
    QObject* picker = nullptr;
    for (QQuickItem* p = addFolder; p && !picker; p = p->parentItem())
        picker = p->findChild<QObject*>("shareFoldersPicker", Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->property("visible").toBool());
    EXPECT_EQ(picker->property("title").toString(), "Choose folders to share with your assistant (read-only)");
    QObject* dialog = picker->findChild<QObject*>("folderPickerDialog");
    ASSERT_TRUE(dialog);
    const auto choose = [&](const QString& folder) {
        ASSERT_TRUE(picker->property("dialogOpen").toBool()) << folder.toStdString();
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QMetaObject::invokeMethod(dialog, "accept");
        settle(100);
    };
    choose(projects());
    QQuickItem* another = nullptr;
    for (QQuickItem* it : picker->findChildren<QQuickItem*>("chooseAnotherFolder"))
        if (it->isVisible())
            another = it;
    ASSERT_TRUE(another);
    QMetaObject::invokeMethod(another, "clicked");
    settle(100);
    choose(home.home() + "/Notes");
    EXPECT_EQ(picker->property("chosen").toList().size(), 2);
    shot(w, "access-add-folders-light");
    QQuickItem* accept = nullptr;
    for (QQuickItem* it : picker->findChildren<QQuickItem*>("folderPickerAccept"))
        if (it->isVisible())
            accept = it;
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->property("title").toString(), "Share");
    click(accept);
    ASSERT_TRUE(waitUntil([&] { return state->access()->nominatedCount() == 4; }))
        << "three reports and the trip notes: " << state->access()->nominatedCount();
    EXPECT_FALSE(picker->property("visible").toBool());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A file shared for its name only (a transfer brought the share in so, or an
// assistant's share was undone) and a link (never followed) say that nothing
// of them leaves, on their rows and grid cells, to the eye and to a screen
// reader; the files shared with their content say nothing.
TEST_F(AccessScreenTest, ANamesOnlyShareAndALinkSayNothingOfThemLeaves)
{
    fillLibrary(3);
    const QString contract = docs() + "/supplier contract.pdf";
    const QString section = projects() + "/section 002.pdf";
    const QString link = home.home() + "/Links/diary link.md";
    QDir().mkpath(home.home() + "/Links");
    ASSERT_TRUE(writeFile(home.home() + "/Private/diary.md", "private"));
    ASSERT_TRUE(QFile::link(home.home() + "/Private/diary.md", link));
    addFiles({fileEntry(link, 7)});
    const auto description = [&](const QString& name) {
        QQuickItem* it = shown(name);
        QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
        return iface ? iface->text(QAccessible::Description) : QStringLiteral("<none>");
    };
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("access", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        state->access()->clearNominations();
        state->access()->setAiAccessGrid(false);
        shareFixture();
        state->access()->shareFiles({link});
        state->store().setExposure(contract, false);
        state->store().setExposure(section, false);
        state->access()->prepareScreen();
        settle(50);

        EXPECT_TRUE(shown("shareNote:supplier contract.pdf"));
        EXPECT_EQ(textOf("shareNote:supplier contract.pdf"), "Names only — content not shared");
        EXPECT_FALSE(shown("shareNote:trip notes.md"));
        EXPECT_EQ(description("looseRow:supplier contract.pdf"), "~/Documents · Names only — content not shared");
        EXPECT_EQ(description("looseRow:trip notes.md"), "~/Notes");
        EXPECT_EQ(textOf("shareNote:diary link.md"), "A link — never followed, nothing of it is shared");
        EXPECT_EQ(description("looseRow:diary link.md"), "~/Links · A link — never followed, nothing of it is shared");
        click(shown("groupHeader:dir:" + projects()));
        EXPECT_TRUE(shown("shareNote:section 002.pdf"));
        EXPECT_FALSE(shown("shareNote:section 001.pdf"));
        shot(w, "access-names-only-" + scheme);

        state->access()->setAiAccessGrid(true);
        settle(50);
        EXPECT_TRUE(shown("shareNote:supplier contract.pdf"));
        EXPECT_FALSE(shown("shareNote:trip notes.md"));
        EXPECT_EQ(description("gridCell:supplier contract.pdf"), "~/Documents · Names only — content not shared");
        ASSERT_TRUE(shown("shareNote:diary link.md"));
        EXPECT_EQ(shown("shareNote:diary link.md")->childItems().at(0)->property("text").toString(), "Link");
        EXPECT_TRUE(shown("shareNote:section 002.pdf"));
        shot(w, "access-names-only-grid-" + scheme);

        // Shared again with its content, it says nothing more.
        state->access()->shareFiles({contract});
        settle(50);
        EXPECT_FALSE(shown("shareNote:supplier contract.pdf"));
        state->access()->setAiAccessGrid(false);
        state->access()->clearNominations();
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
