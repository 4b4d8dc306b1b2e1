// The main window as assistive technologies read it: the accessibility tree
// of the window (what Qt's AT-SPI bridge hands a screen reader), walked from
// the window down. The top bar, the home page and Find name their buttons,
// tabs, field, lists and rows, with the roles a screen reader announces, and
// a button's press action does what its click does.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Access/AccessState.h"
#include "Model/Access/IncomingLinks.h"
#include "Model/Access/LinkSharePrompt.h"
#include "Model/Assistant/AssistantState.h"
#include "Model/Assistant/InsightsState.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cloud/CloudState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Drive/CompressState.h"
#include "Model/Drive/DriveList.h"
#include "Model/Drive/DriveState.h"
#include "Model/Engines/AgentTools.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/FileActions/FileActions.h"
#include "Model/Preferences/SettingsState.h"
#include "Model/Search/PaletteState.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/FindState.h"
#include "Model/Slack/SlackState.h"
#include "Model/Studio/StudioScreenController.h"
#include "Model/Studio/StudioState.h"
#include "Model/Vault/VaultState.h"
#include "tests/Slack/SlackSamples.h"

#include <algorithm>

#include <QAccessible>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

namespace {

// One object of the tree: its role and name, and where it sits.
struct AccessibleEntry {
    QAccessible::Role role;
    QString name;
    QString description;
    bool invisible;
    QAccessibleInterface* iface;
};

// What a listener hears an object called. A dialog's frame is named by the
// dialog's title, which Qt hands the frame once a screen reader is running
// (the tests' offscreen windows have none): it is read from there.
QString readName(QAccessibleInterface* iface)
{
    const QString name = iface->text(QAccessible::Name);
    QObject* o = iface->object();
    if (!name.isEmpty() || iface->role() != QAccessible::Dialog || !o || !o->inherits("QQuickPopupItem"))
        return name;
    for (QObject* p = o->parent(); p; p = p->parent())
        if (p->inherits("QQuickDialog"))
            return p->property("title").toString();
    return name;
}

void collectAccessible(QAccessibleInterface* iface, QList<AccessibleEntry>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 80)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child)
            continue;
        out << AccessibleEntry{child->role(), readName(child), child->text(QAccessible::Description),
                               bool(child->state().invisible), child};
        collectAccessible(child, out, depth + 1);
    }
}

// The roles of the objects a person acts on.
bool actedOn(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QString roleText(QAccessible::Role role) { return QString("role 0x%1").arg(int(role), 0, 16); }

// What a listener hears it called. (Qt gives a password field no name, so
// that what is typed is never read out: it is known by its description.)
bool unnamed(QAccessibleInterface* iface)
{
    if (!iface->text(QAccessible::Name).trimmed().isEmpty())
        return false;
    return !(iface->state().passwordEdit && !iface->text(QAccessible::Description).isEmpty());
}

// The QML object behind `iface`, for messages.
QString objectText(QAccessibleInterface* iface)
{
    QObject* o = iface->object();
    return o ? QString("%1 \"%2\"").arg(o->metaObject()->className(), o->objectName()) : QString();
}

// What a listener could not use in the shown tree under `iface`: an object
// to act on without a name, and two siblings of one role and name (and
// description) that cannot be told apart.
void treeFaults(QAccessibleInterface* iface, QStringList& out, const QString& where, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 80)
        return;
    QMap<QString, int> seen;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        const QString name = readName(child);
        const QString inside = where + " > " + readName(iface);
        // A dialog is announced by its name as the focus enters it.
        if (child->role() == QAccessible::Dialog && name.trimmed().isEmpty())
            out << QString("a dialog without a name in %1: %2").arg(where + " > " + iface->text(QAccessible::Name), objectText(child));
        if (actedOn(child->role())) {
            if (unnamed(child))
                out << QString("%1 without a name in %2: %3").arg(roleText(child->role()), inside, objectText(child));
            else if (name.contains("&&"))
                out << QString("%1 \"%2\" reads its ampersand twice, in %3").arg(roleText(child->role()), name, inside);
            else if (++seen[roleText(child->role()) + " \"" + name + "\" " + child->text(QAccessible::Description)] == 2)
                out << QString("two %1 \"%2\" side by side in %3").arg(roleText(child->role()), name, inside);
        }
        treeFaults(child, out, where, depth + 1);
    }
}

// What is wrong with the window's Tab order: each stop must be an object a
// screen reader announces by role and name. The stops, in order, go to `stops`.
void tabFaults(QQuickWindow* w, QStringList& out, QStringList& stops)
{
    QQuickItem* start = w->contentItem();
    QQuickItem* at = start;
    QSet<QQuickItem*> visited;
    for (int guard = 0; guard < 3000; ++guard) {
        at = at->nextItemInFocusChain(true);
        if (!at || at == start || visited.contains(at))
            break;
        visited.insert(at);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(at);
        const QString what = QString("%1 \"%2\"").arg(at->metaObject()->className(), at->objectName());
        if (!iface) {
            out << "a Tab stop a screen reader does not see: " + what;
            continue;
        }
        const QString name = iface->text(QAccessible::Name);
        stops << roleText(iface->role()) + " " + name;
        if (unnamed(iface))
            out << QString("a Tab stop without a name: %1 %2").arg(roleText(iface->role()), what);
    }
}

// The shown pointer areas of `from` that offer a click (a pointing hand),
// and the shown fields that take typing, that are neither a Tab stop nor
// inside one: a control the keyboard cannot reach.
void unreachable(QQuickItem* from, QStringList& out, bool insideStop = false)
{
    if (!from || !from->isVisible() || !from->isEnabled())
        return;
    // A row of a list (or a card of a grid) whose current row is its one
    // Tab stop: the arrows make any row the current one.
    const auto rovingRow = [](QQuickItem* row) {
        QQuickItem* content = row->parentItem();
        QQuickItem* view = content ? content->parentItem() : nullptr;
        if (!view || !view->inherits("QQuickItemView"))
            return false;
        const auto current = view->property("currentItem").value<QQuickItem*>();
        return current && current->activeFocusOnTab();
    };
    // A tab of a tab list, or a radio button of a row of them, whose chosen
    // one is the row's one Tab stop: the arrows choose any of them.
    const auto rovingTab = [](QQuickItem* tab) {
        const auto role = [](QQuickItem* item) {
            QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            return iface ? iface->role() : QAccessible::NoRole;
        };
        QQuickItem* list = tab->parentItem();
        const bool inTabs = role(tab) == QAccessible::PageTab && role(list) == QAccessible::PageTabList;
        if (!inTabs && (role(tab) != QAccessible::RadioButton || !list))
            return false;
        const QList<QQuickItem*> tabs = list->childItems();
        return std::any_of(tabs.begin(), tabs.end(), [](QQuickItem* t) { return t->isVisible() && t->activeFocusOnTab(); });
    };
    insideStop = insideStop || from->activeFocusOnTab() || rovingRow(from) || rovingTab(from);
    // (A MouseArea's own `enabled` turns its clicks off, not the item.)
    if (!insideStop && from->inherits("QQuickMouseArea") && from->property("enabled").toBool()
        && from->cursor().shape() == Qt::PointingHandCursor && from->width() > 0 && from->height() > 0) {
        QQuickItem* p = from->parentItem();
        QString label;
        for (QQuickItem* q = p; q && label.isEmpty(); q = q->parentItem())
            label = q->objectName();
        out << QString("a pointer-only control in %1 (%2)").arg(label, p ? p->metaObject()->className() : "");
    }
    // A field that takes typing but that Tab never reaches.
    if (!insideStop && (from->inherits("QQuickTextInput") || from->inherits("QQuickTextEdit"))
        && !from->property("readOnly").toBool() && from->width() > 0 && from->height() > 0) {
        QString label = from->objectName();
        for (QQuickItem* q = from->parentItem(); q && label.isEmpty(); q = q->parentItem())
            label = q->objectName();
        out << QString("a field Tab does not reach: %1 (%2)").arg(label, from->metaObject()->className());
    }
    for (QQuickItem* c : from->childItems())
        unreachable(c, out, insideStop);
}

class AccessibleTreeTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
        ShellWindowTest::TearDown();
    }

    // The shown objects of the window's tree.
    QList<AccessibleEntry> tree()
    {
        QList<AccessibleEntry> all;
        collectAccessible(QAccessible::queryAccessibleInterface(window()), all);
        QList<AccessibleEntry> out;
        for (const AccessibleEntry& e : all)
            if (!e.invisible)
                out << e;
        return out;
    }

    // The first shown object of `role` named `name`, or null.
    QAccessibleInterface* entry(QAccessible::Role role, const QString& name)
    {
        for (const AccessibleEntry& e : tree())
            if (e.role == role && e.name == name)
                return e.iface;
        return nullptr;
    }

    // Everything a listener or a keyboard user could not use in the window
    // as it is now (the stock controls asked to say what they are first, as
    // they do with a screen reader running).
    QStringList viewFaults(QQuickWindow* w, const QString& view)
    {
        QAccessible::setActive(true);
        settle(50);
        QStringList faults;
        treeFaults(QAccessible::queryAccessibleInterface(w), faults, view);
        QStringList stops;
        tabFaults(w, faults, stops);
        unreachable(w->contentItem(), faults);
        if (!faults.isEmpty())
            faults << "Tab stops: " + stops.join(" | ");
        return faults;
    }

    static QString describe(const QList<AccessibleEntry>& entries)
    {
        QStringList lines;
        for (const AccessibleEntry& e : entries)
            lines << QString("%1 \"%2\"").arg(int(e.role), 0, 16).arg(e.name);
        return lines.join("\n");
    }
};

TEST_F(AccessibleTreeTest, HomeNamesTheBarsTabsAndButtons)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // Narrower, the bar folds its tabs into a "Menu" button, which says so.
    EXPECT_TRUE(entry(QAccessible::ButtonMenu, "Menu")) << describe(tree()).toStdString();
    // Wide enough for the bar's whole strip of tabs.
    w->resize(1900, 900);
    settle(300);
    const QList<AccessibleEntry> all = tree();
    const std::vector<std::pair<QAccessible::Role, QString>> wanted{
        {QAccessible::ToolBar, "Navigation"},
        {QAccessible::Button, "Home"},
        {QAccessible::PageTabList, "Screens"},
        {QAccessible::PageTab, "Find"},
        {QAccessible::Button, "Refresh"},
        {QAccessible::Button, "Ask Korvane"},
        {QAccessible::ButtonMenu, "More"},
        {QAccessible::Button, "Find a file"},
        {QAccessible::PageTabList, "Features"},
    };
    for (const auto& [role, name] : wanted)
        EXPECT_TRUE(entry(role, name)) << name.toStdString() << "\n" << describe(all).toStdString();

    // Every button and tab shown has a name to read out.
    for (const AccessibleEntry& e : all)
        if (e.role == QAccessible::Button || e.role == QAccessible::PageTab || e.role == QAccessible::ButtonMenu)
            EXPECT_FALSE(e.name.isEmpty()) << "a nameless " << int(e.role) << "\n" << describe(all).toStdString();
    // The refresh button, which shows only a symbol, says what it does.
    QAccessibleInterface* refresh = entry(QAccessible::Button, "Refresh");
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->text(QAccessible::Description).isEmpty());

    // The tab of the screen shown is the selected one; pressing Find's tab
    // goes there, as a click does.
    QAccessibleInterface* findTab = entry(QAccessible::PageTab, "Find");
    ASSERT_TRUE(findTab);
    EXPECT_FALSE(findTab->state().selected);
    QAccessibleActionInterface* press = findTab->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    settle(300);
    EXPECT_EQ(state->shell()->screen(), AppScreen::find);
    findTab = entry(QAccessible::PageTab, "Find");
    ASSERT_TRUE(findTab);
    EXPECT_TRUE(findTab->state().selected);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(AccessibleTreeTest, FindNamesItsFieldResultRowsAndTypeRows)
{
    QList<ScannedFile> files;
    for (int i = 0; i < 3; ++i)
        files << fileEntry(QString("%1/Documents/invoice-%2.pdf").arg(home.home()).arg(i), 1000 + i);
    files << fileEntry(home.home() + "/Documents/invoice notes.txt", 300);
    for (ScannedFile& f : files)
        f.group = TypeGroups::group(f.ext);
    addFiles(files);

    QQuickWindow* w = openOnScreen("find", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QAccessibleInterface* field = entry(QAccessible::EditableText, "Search");
    ASSERT_TRUE(field) << describe(tree()).toStdString();

    ASSERT_TRUE(searchFind("invoice"));

    const QList<AccessibleEntry> all = tree();
    EXPECT_TRUE(entry(QAccessible::List, "Results")) << describe(all).toStdString();
    // Each result is a row named by its file, with a tick box and a share button.
    for (const QString name : {"invoice-0.pdf", "invoice-1.pdf", "invoice-2.pdf", "invoice notes.txt"}) {
        QAccessibleInterface* row = entry(QAccessible::ListItem, name);
        ASSERT_TRUE(row) << name.toStdString() << "\n" << describe(all).toStdString();
        EXPECT_TRUE(row->text(QAccessible::Description).endsWith("/Documents/" + name));
        EXPECT_TRUE(entry(QAccessible::CheckBox, "Select " + name)) << name.toStdString();
        EXPECT_TRUE(entry(QAccessible::Button, "Share " + name)) << name.toStdString();
    }
    // The type rows read their count (the PDFs' group has three); pressing
    // one narrows the results.
    EXPECT_TRUE(entry(QAccessible::List, "Filter by type")) << describe(all).toStdString();
    QAccessibleInterface* pdfs = nullptr;
    for (const AccessibleEntry& e : all)
        if (!pdfs && e.role == QAccessible::ListItem && e.name.endsWith(", 3"))
            pdfs = e.iface;
    ASSERT_TRUE(pdfs) << describe(all).toStdString();
    pdfs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return !entry(QAccessible::ListItem, "invoice notes.txt");
    }));
    EXPECT_TRUE(entry(QAccessible::ListItem, "invoice-0.pdf"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A sheet and a prompt are dialogs named by their titles, holding their
// buttons and field.
// A toast (most of what the app says of an operation's end or failure) is an
// alert a screen reader hears, saying its message, while it shows.
TEST_F(AccessibleTreeTest, AToastIsAnAlertThatSaysItsMessage)
{
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QAccessible::setActive(true);
    const QString message = QString::fromUtf8("Couldn’t write the bundle to “ReadOnly”.");
    EXPECT_FALSE(entry(QAccessible::AlertMessage, message));
    state->shell()->flashToast(message);
    settle(200);
    EXPECT_TRUE(entry(QAccessible::AlertMessage, message)) << describe(tree()).toStdString();
    // The next message in its place is said in turn.
    state->shell()->flashToast("Package saved to Downloads");
    settle(200);
    EXPECT_TRUE(entry(QAccessible::AlertMessage, "Package saved to Downloads"));
    EXPECT_FALSE(entry(QAccessible::AlertMessage, message));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A menu is heard by the name of what opened it as it opens, and holds
// only its entries (each named) and its dividers: the bar's two menus as a
// screen reader presses their buttons, the collections' sort menu, and a
// result's file menu opened by the Menu key.
TEST_F(AccessibleTreeTest, AMenuIsNamedAfterWhatOpenedIt)
{
    indexDocuments({"invoice-0.pdf"});
    QQuickWindow* w = openOnScreen("find", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QAccessible::setActive(true);
    const auto menus = [&] {
        QList<AccessibleEntry> out;
        for (const AccessibleEntry& e : tree())
            if (e.role == QAccessible::PopupMenu)
                out << e;
        return out;
    };
    const auto press = [&](QAccessible::Role role, const QString& name) {
        QAccessibleInterface* it = entry(role, name);
        ASSERT_TRUE(it) << name.toStdString() << "\n" << describe(tree()).toStdString();
        it->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(300);
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        QString name;
    };
    const std::vector<Case> cases{
        {"the bar's Menu", [&] { press(QAccessible::ButtonMenu, "Menu"); }, "Menu"},
        {"the bar's More", [&] { press(QAccessible::ButtonMenu, "More"); }, "More"},
        {"the collections' sort",
         [&] {
             state->shell()->goScreen("collections");
             settle(500);
             press(QAccessible::ButtonMenu, "Sort collections");
         },
         "Sort collections"},
        {"a result's file menu",
         [&] {
             state->shell()->goScreen("find");
             settle(500);
             ASSERT_TRUE(searchFind("invoice"));
             pressKey(Qt::Key_Down);
             pressKey(Qt::Key_Menu);
         },
         "Actions for invoice-0.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(menus().isEmpty()) << describe(tree()).toStdString();
        c.open();
        const QList<AccessibleEntry> shown = menus();
        ASSERT_EQ(shown.size(), 1) << describe(tree()).toStdString();
        EXPECT_EQ(shown.first().name, c.name);
        QAccessibleInterface* menu = shown.first().iface;
        int entries = 0;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface* child = menu->child(i);
            if (!child || child->state().invisible || child->role() == QAccessible::Separator)
                continue;
            EXPECT_EQ(child->role(), QAccessible::MenuItem) << objectText(child).toStdString();
            EXPECT_FALSE(unnamed(child)) << objectText(child).toStdString();
            ++entries;
        }
        EXPECT_GT(entries, 0);
        pressKey(Qt::Key_Escape);
        settle(300);
        EXPECT_TRUE(menus().isEmpty()) << describe(tree()).toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// What a screen says between its controls reaches a screen reader: each
// shown Text is a label saying its words, those of a prompt that comes up
// later too, and a label follows its Text's words as they change. Words a
// control says itself (a button's title) are not said again inside it.
TEST_F(AccessibleTreeTest, TheWordsOfAScreenAreHeardAsLabels)
{
    indexDocuments({"invoice-0.pdf", "notes.txt"});
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // No button says its words twice, whether it was made before the
    // screen reader listened (Home's) or while it listens.
    const auto buttonsSayTheirWordsOnce = [&](const char* where) {
        for (const AccessibleEntry& e : tree()) {
            if (e.role != QAccessible::Button && e.role != QAccessible::ButtonMenu)
                continue;
            QList<AccessibleEntry> inside;
            collectAccessible(e.iface, inside);
            for (const AccessibleEntry& i : inside)
                EXPECT_NE(i.role, QAccessible::StaticText) << where << ": \"" << i.name.toStdString()
                                                           << "\" inside the button \"" << e.name.toStdString() << "\"";
        }
    };
    QAccessible::setActive(true);
    settle(100);
    EXPECT_TRUE(entry(QAccessible::StaticText, "File Search & Storage Manager")) << describe(tree()).toStdString();
    buttonsSayTheirWordsOnce("home");
    // A screen made while the screen reader listens.
    state->shell()->goScreen("library");
    settle(400);
    for (const QString words : {"Library health", "across your watched folders", "Find space to reclaim"})
        EXPECT_TRUE(entry(QAccessible::StaticText, words)) << words.toStdString() << "\n" << describe(tree()).toStdString();
    ASSERT_TRUE(entry(QAccessible::Button, "Open clean up")) << describe(tree()).toStdString();
    buttonsSayTheirWordsOnce("library health");

    // Nor the words under a press area laid over them.
    state->shell()->goScreen("guide");
    settle(400);
    EXPECT_TRUE(entry(QAccessible::Button, "Replay the 60-second tour")) << describe(tree()).toStdString();
    EXPECT_FALSE(entry(QAccessible::StaticText, "Replay the 60-second tour")) << describe(tree()).toStdString();
    EXPECT_TRUE(entry(QAccessible::StaticText, "User guide")) << describe(tree()).toStdString();

    Prompt question = Prompt::alert("Remove “Papers” from Korvane?", "Its files stay where they are on disk.",
                                    {"Remove", "Cancel"}, true);
    state->prompts()->ask(question, [](const PromptAnswer&) {});
    settle(400);
    EXPECT_TRUE(entry(QAccessible::StaticText, "Its files stay where they are on disk."))
        << describe(tree()).toStdString();
    for (const QString button : {"Remove", "Cancel"})
        EXPECT_TRUE(entry(QAccessible::Button, button)) << button.toStdString() << "\n" << describe(tree()).toStdString();
    buttonsSayTheirWordsOnce("a prompt");
    state->prompts()->dismiss();
    settle(200);
    question.message = "Nothing is deleted.";
    state->prompts()->ask(question, [](const PromptAnswer&) {});
    settle(400);
    EXPECT_TRUE(entry(QAccessible::StaticText, "Nothing is deleted.")) << describe(tree()).toStdString();
    EXPECT_FALSE(entry(QAccessible::StaticText, "Its files stay where they are on disk."));
    state->prompts()->dismiss();
    settle(200);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(AccessibleTreeTest, SheetsAndPromptsAreNamedDialogs)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const QString path = home.home() + "/Documents/ledger.csv";
    ASSERT_TRUE(writeFile(path, "2026-01-01,groceries,12.40\n"));
    state->compression()->openCompressSheetFor(QVariantList{path});
    settle(400);
    const auto inside = [](QAccessibleInterface* dialog, QAccessible::Role role, const QString& name) {
        QList<AccessibleEntry> all;
        collectAccessible(dialog, all);
        for (const AccessibleEntry& e : all)
            if (!e.invisible && e.role == role && e.name == name)
                return true;
        return false;
    };
    QAccessibleInterface* sheet = entry(QAccessible::Dialog, "Compress 1 file");
    ASSERT_TRUE(sheet) << describe(tree()).toStdString();
    EXPECT_TRUE(inside(sheet, QAccessible::Button, "Cancel"));
    EXPECT_TRUE(inside(sheet, QAccessible::Button, "Close"));
    EXPECT_TRUE(inside(sheet, QAccessible::Button, "Compress files"));
    state->compression()->setProperty("compressSheetOpen", false);
    settle(300);

    // Named as its title reads (to a screen reader, which is running).
    QAccessible::setActive(true);
    state->bridge()->setChatGPTGuideOpen(true);
    settle(400);
    QAccessibleInterface* guide = entry(QAccessible::Dialog, "Connect ChatGPT");
    ASSERT_TRUE(guide) << describe(tree()).toStdString();
    EXPECT_TRUE(inside(guide, QAccessible::Button, "Done"));
    EXPECT_TRUE(inside(guide, QAccessible::Button, "Close"));
    state->bridge()->setChatGPTGuideOpen(false);
    settle(300);

    Prompt question;
    question.kind = Prompt::Kind::text;
    question.title = "Name the collection";
    question.buttons = {"Create", "Cancel"};
    state->prompts()->ask(question, [](const PromptAnswer&) {});
    settle(300);
    const QStringList faults = viewFaults(w, "a prompt");
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n  ").toStdString();
    QAccessibleInterface* prompt = entry(QAccessible::Dialog, "Name the collection");
    ASSERT_TRUE(prompt) << describe(tree()).toStdString();
    EXPECT_TRUE(inside(prompt, QAccessible::EditableText, "Name the collection"));
    EXPECT_TRUE(inside(prompt, QAccessible::Button, "Create"));
    EXPECT_TRUE(inside(prompt, QAccessible::Button, "Cancel"));
    state->prompts()->dismiss();
    settle(100);
    EXPECT_FALSE(entry(QAccessible::Dialog, "Name the collection"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Every screen, on a small library: each object to act on has a name a
// listener can tell from its neighbours', each Tab stop is an object a
// screen reader names, and no shown control is for the pointer only.
TEST_F(AccessibleTreeTest, EveryScreenNamesItsControlsAndTabReachesThem)
{
    QList<ScannedFile> files;
    for (const QString name : {"invoice-0.pdf", "invoice-1.pdf", "holiday.jpg", "notes.txt"})
        files << fileEntry(QString("%1/Documents/%2").arg(home.home(), name), 2000);
    for (ScannedFile& f : files)
        f.group = TypeGroups::group(f.ext);
    addFiles(files);
    // A folder of the home not chosen yet: Sources suggests it on a card of
    // its own, with its Index and hide buttons.
    ASSERT_TRUE(writeFile(home.home() + "/Downloads/setup.txt", "x"));

    // The first-run screens in a library not yet set up, the others in one
    // that is.
    for (const bool firstRun : {true, false}) {
        QQuickWindow* w = open(!firstRun, "light");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // What the window before it said as it went.
        g_shellWarnings.clear();
        state->shell()->setLaunching(false);
        w->resize(1900, 900);
        for (AppScreen screen : allAppScreens()) {
            const QString raw = rawValue(screen);
            if ((raw == "onboard" || raw == "ready") != firstRun)
                continue;
            state->shell()->goScreen(raw);
            // (The first-run screens bring the tour up at their end.)
            state->shell()->setShowWalkthrough(false);
            settle(500);
            const QStringList faults = viewFaults(w, raw);
            EXPECT_TRUE(faults.isEmpty()) << raw.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
        }
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The views within the screens, and what comes up over them: Browse in its
// three layouts, the selection panel, the Bin's list, the folder tree, the
// quick search, the settings' editors, the chat and its Refine menu, the
// tour, a prompt and sheets, AI Insights with its engine chips, the studio's
// new-document sheet, its projects drawer and its two rename sheets, the
// Slack channel picker, the new type group sheet, the zip package sheet, a
// share link's question, a source's share question, the cloud drive sheet,
// the picker of several folders, the studio's start chooser, project
// browser, live page, version history and page-template picker, the archive
// sheet, the Optimise page of two drives, and AI access with a shared
// folder open, as a list and as a grid, beside the open permissions and
// usage card. A chip or row that shows it is chosen reads so.
TEST_F(AccessibleTreeTest, EveryModePanelSheetAndPromptNamesItsControls)
{
    // Two external drives for the Optimise page.
    const QString media = home.root() + "/media/ann";
    for (const char* name : {"Backup", "Archive 2020"})
        ASSERT_TRUE(QDir().mkpath(media + "/" + name));
    adjustServices = [media](AppServices& s) {
        s.driveVolumes = [media] {
            QList<DriveList::Volume> out;
            for (const char* name : {"Backup", "Archive 2020"}) {
                DriveList::Volume v;
                v.path = media + "/" + name;
                v.name = name;
                v.internal = false;
                v.removable = true;
                v.total = 2'000'000'000'000;
                v.free = 1'000'000'000'000;
                out << v;
            }
            return out;
        };
        s.driveMountPrefixes = {media};
    };
    const QString trash = home.dataHome() + "/Trash";
    ASSERT_TRUE(writeFile(trash + "/files/old-invoice-scan.pdf", QByteArray(1000, 'p')));
    ASSERT_TRUE(writeFile(trash + "/info/old-invoice-scan.pdf.trashinfo",
                          "[Trash Info]\nPath=/home/u/old-invoice-scan.pdf\nDeletionDate=2026-11-02T10:15:00\n"));
    const QList<ScannedFile> files = indexDocuments({"invoice-0.pdf", "invoice-1.pdf", "invoice notes.txt"});
    QQuickWindow* w = openOnScreen("find", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1900, 900);
    FindState& search = *state->find();
    const auto searched = [&](const QString& text) {
        search.setSearchText(text);
        QMetaObject::invokeMethod(item("searchField"), "accepted");
        return waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return search.submittedQuery() == text && QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
    };
    // Presses the shown object of `role` named `name`, as a screen reader does.
    const auto press = [&](QAccessible::Role role, const QString& name) {
        QAccessibleInterface* it = entry(role, name);
        ASSERT_TRUE(it) << name.toStdString() << "\n" << describe(tree()).toStdString();
        it->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(300);
    };
    // The picker of several folders the Access screen's "Add a folder" opened.
    QObject* foldersPicker = nullptr;

    // Each view, an object that shows only while it is up, and the name of
    // a choice in it that must read as the chosen one (none: no such check).
    struct View {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
        QAccessible::Role role;
        QString shows;
        QString chosen = {};
    };
    const std::vector<View> views{
        {"find, a ticked result and the selection panel",
         [&] {
             ASSERT_TRUE(searched("invoice"));
             search.toggleResultSelection(search.displayResults().first().id);
         },
         [&] { search.clearResultSelection(); }, QAccessible::Button, "Share with AI"},
        {"browse as a list", [&] { search.setFindBrowse(true); search.chooseLayout("list"); }, [] {},
         QAccessible::Button, "Sort by Size"},
        {"browse as a grid", [&] { search.chooseLayout("grid"); }, [] {}, QAccessible::Button, "Larger icons"},
        {"browse in columns", [&] { search.chooseLayout("columns"); },
         [&] { search.chooseLayout("list"); search.setFindBrowse(false); }, QAccessible::RadioButton, "Browse"},
        {"quick search", [&] { state->palette()->setPaletteOpen(true); state->palette()->setPaletteQuery("invoice"); },
         [&] { state->palette()->setPaletteOpen(false); }, QAccessible::EditableText, "Quick Search"},
        // The settings with the cloud AI and data engine editors open: each
        // field is named, and the appearance in use reads as the chosen pill.
        {"the settings with their editors open",
         [&] {
             state->shell()->goScreen("settings");
             settle(500);
             press(QAccessible::Button, "Set up cloud AI\u2026");
             press(QAccessible::Button, "Set up data engine\u2026");
         },
         [&] {
             press(QAccessible::Button, "Close cloud AI");
             press(QAccessible::Button, "Close data engine");
             state->shell()->goScreen("find");
         },
         QAccessible::EditableText, "Endpoint (base URL)", "Dark"},
        // A cloud AI and a Mapbox token kept, the data engine's editor
        // open: each Remove says what it removes.
        {"the settings with a cloud AI and a Mapbox token kept",
         [&] {
             ASSERT_TRUE(state->preferences()->cloudAI()->save("https://llm.example/v1", "gpt-4o-mini", "sk-1"));
             ASSERT_TRUE(state->preferences()->dataEngine()->saveToken("pk.1"));
             state->shell()->goScreen("settings");
             settle(500);
             press(QAccessible::Button, "Set up data engine\u2026");
         },
         [&] {
             press(QAccessible::Button, "Close data engine");
             state->preferences()->cloudAI()->removeKey();
             state->preferences()->dataEngine()->saveToken(QString());
             state->shell()->goScreen("find");
         },
         QAccessible::Button, "Remove Mapbox token"},
        // The chat, a dialog named for what it is, over a working set; then
        // the toolbar's Refine menu (its dividers are no entries).
        {"the chat with a working set",
         [&] {
             const QString bin = home.home() + "/.local/bin";
             ASSERT_TRUE(writeFile(bin + "/claude", "#!/bin/sh\ncat > /dev/null\necho 'Nothing to add.'\n"));
             ASSERT_EQ(::chmod(QFile::encodeName(bin + "/claude").constData(), 0755), 0);
             AgentTools::setFixedFoldersForTest(QStringList{});
             AgentTools::clearCacheForTest();
             state->assistant()->askKorvane(QVariant());
             settle(400);
             state->assistant()->sendChat("find pdfs");
             ASSERT_TRUE(waitUntil([&] { return !state->assistant()->chatThinking(); }, 30000));
             settle(400);
         },
         [] {}, QAccessible::Dialog, "Ask Korvane"},
        {"the chat's Refine menu", [&] { press(QAccessible::Link, "Refine"); },
         [&] {
             QTest::keyClick(w, Qt::Key_Escape);
             settle(200);
             state->assistant()->closeChat();
             QFile::remove(home.home() + "/.local/bin/claude");
             AgentTools::clearCacheForTest();
         },
         QAccessible::MenuItem, "Sort newest"},
        // The tour: a dialog named by its step's title.
        {"the tour", [&] { state->shell()->setShowWalkthrough(true); }, [&] { state->shell()->setShowWalkthrough(false); },
         QAccessible::Dialog, "Welcome to Korvane"},
        {"a prompt",
         [&] {
             Prompt question;
             question.kind = Prompt::Kind::text;
             question.title = "Name the collection";
             question.buttons = {"Create", "Cancel"};
             state->prompts()->ask(question, [](const PromptAnswer&) {});
         },
         [&] { state->prompts()->dismiss(); }, QAccessible::Dialog, "Name the collection"},
        {"the compress sheet",
         [&] { state->compression()->openCompressSheetFor(QVariantList{files.first().path}); },
         [&] { state->compression()->setProperty("compressSheetOpen", false); }, QAccessible::Dialog,
         "Compress 1 file", "Leave compressed file in place"},
        {"the archive sheet", [&] { state->compression()->openArchiveSheet(home.home() + "/Documents"); },
         [&] { state->compression()->setArchiveSheetOpen(false); }, QAccessible::Button, "Build archive",
         "Glacier Archive (default)"},
        // The first drive by name is the one the page shows.
        {"the Optimise page of two drives",
         [&] {
             state->shell()->goScreen("optimize");
             ASSERT_TRUE(waitUntil([&] { return state->drives()->externalDrives().size() == 2; }, 10000));
         },
         [] {}, QAccessible::CheckBox, "Keep Glacier archives on this drive", "Archive 2020"},
        {"the ChatGPT connection guide",
         [&] {
             state->shell()->goScreen("access");
             settle(300);
             state->bridge()->setChatGPTGuideOpen(true);
         },
         [&] { state->bridge()->setChatGPTGuideOpen(false); }, QAccessible::Button, "Copy mcp server url"},
        // The shared files: a block of three open, each row and button
        // saying which file it is; the two switches and the three prompts
        // to copy, each named for what it is.
        {"AI access with a shared folder open as a list",
         [&] {
             state->shell()->goScreen("access");
             state->access()->setPermOpen(true);
             state->access()->shareFolders({home.home() + "/Documents"});
             settle(300);
             press(QAccessible::Button, "Documents");
             press(QAccessible::Button, "How to use Korvane in your assistant");
         },
         [] {}, QAccessible::CheckBox, "Discover across your whole library", "List"},
        {"AI access with a shared folder open as a grid",
         [&] { state->access()->setAiAccessGrid(true); },
         [&] {
             state->access()->setAiAccessGrid(false);
             state->access()->clearNominations();
             state->access()->setPermOpen(false);
         },
         QAccessible::ButtonMenu, "invoice-0.pdf", "Grid"},
        // Two engines (on-device and an agent tool) bring up the engine
        // chips; the shared files are rows to pick, one picked.
        {"AI Insights with two engines and a picked file",
         [&] {
             const QString bin = home.home() + "/.local/bin";
             ASSERT_TRUE(writeFile(bin + "/codex", "#!/bin/sh\nexit 0\n"));
             ASSERT_EQ(::chmod(QFile::encodeName(bin + "/codex").constData(), 0755), 0);
             AgentTools::setFixedFoldersForTest(QStringList{});
             AgentTools::clearCacheForTest();
             llm->isAvailable = true;
             QStringList paths;
             for (const ScannedFile& f : files)
                 paths << f.path;
             state->access()->nominatePaths(paths);
             state->shell()->goScreen("insights");
             settle(600);
             QQuickItem* row = item("sharedRow:invoice-1.pdf");
             ASSERT_TRUE(row);
             QTest::mouseClick(w, Qt::LeftButton, {}, row->mapToScene(QPointF(40, row->height() / 2)).toPoint());
         },
         [&] {
             state->insights()->clearInsightsSelection();
             QFile::remove(home.home() + "/.local/bin/codex");
             AgentTools::clearCacheForTest();
             llm->isAvailable = false;
         },
         QAccessible::RadioButton, "Codex CLI", "invoice-1.pdf"},
        // The file search of AI Insights' side column: its type chips read
        // as radio buttons, the lit one ("All") checked.
        {"AI Insights' file search",
         [&] {
             QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
             state->shell()->goScreen("insights");
             settle(500);
             press(QAccessible::PageTab, "Find files");
         },
         [&] { press(QAccessible::PageTab, "MCP Enabled"); }, QAccessible::RadioButton, "Images", "All"},
        {"the studio's new-document sheet",
         [&] {
             state->shell()->goScreen("studio");
             settle(400);
             QQuickItem* screen = item("studioScreen");
             ASSERT_TRUE(screen);
             QObject* controller = screen->property("controller").value<QObject*>();
             ASSERT_TRUE(controller);
             controller->setProperty("showNewDoc", true);
         },
         [&] { item("studioScreen")->property("controller").value<QObject*>()->setProperty("showNewDoc", false); },
         QAccessible::RadioButton, "Landscape", "Portrait"},
        // Its custom size: the width and height fields are named for what
        // they hold (their captions are a letter each), the units by their
        // names, and the two presentation sizes by their ratios.
        {"the studio's new-document sheet with a custom size",
         [&] {
             studioController()->setProperty("showNewDoc", true);
             settle(400);
             QQuickItem* custom = item("format:custom");
             ASSERT_TRUE(custom);
             QTest::mouseClick(w, Qt::LeftButton, {},
                               custom->mapToScene(QPointF(custom->width() / 2, custom->height() / 2)).toPoint());
             settle(200);
             ASSERT_TRUE(entry(QAccessible::EditableText, "Height")) << describe(tree()).toStdString();
             ASSERT_TRUE(entry(QAccessible::RadioButton, "Presentation 4:3")) << describe(tree()).toStdString();
         },
         [&] { studioController()->setProperty("showNewDoc", false); }, QAccessible::EditableText, "Width",
         "Millimetres"},
        // A workspace with conversations of each kind, a folder and dates to the day.
        {"the Slack channel picker",
         [&] {
             using namespace SlackSamples;
             // (Sources reads the stored accounts as it shows: published after that.)
             state->shell()->goScreen("locations");
             settle(400);
             SlackWorkspaceSettings acme;
             acme.teamID = "T1";
             acme.teamName = "Acme Corp";
             acme.selectedChannelIDs = {"C1", "D1"};
             acme.downloadDestinationPath = home.home() + "/Downloads/Slack";
             acme.datePrecision = SlackDatePrecision::day;
             acme.dateStart = QDateTime(QDate(2025, 3, 10), QTime(9, 30), Qt::LocalTime);
             acme.dateEnd = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::LocalTime);
             SlackState& slack = *state->slack();
             slack.setConnections({{"T1", connection("T1", "Acme Corp")}});
             slack.setWorkspaces({{"T1", acme}});
             slack.setChannelsByTeam({{"T1",
                                       {channel("C1", "general", SlackConversationKind::publicChannel),
                                        channel("C2", "design-reviews", SlackConversationKind::privateChannel),
                                        channel("D1", "Ada Lovelace", SlackConversationKind::directMessage),
                                        channel("C3", "launch-2024", SlackConversationKind::publicChannel, true)}}});
             slack.setPickerTeamID("T1");
         },
         [&] {
             SlackState& slack = *state->slack();
             slack.setPickerTeamID("");
             settle(300);
             slack.setChannelsByTeam({});
             slack.setWorkspaces({});
             slack.setConnections({});
         },
         QAccessible::CheckBox, "design-reviews", "Ada Lovelace"},
        {"the new type group sheet",
         [&] {
             state->shell()->goScreen("find");
             settle(400);
             ASSERT_TRUE(screenView());
             screenView()->setProperty("showAddType", true);
         },
         [&] { screenView()->setProperty("showAddType", false); }, QAccessible::Button, "Create group"},
        {"free disk space with the Bin's list",
         [&] {
             state->shell()->goScreen("cleanup");
             settle(300);
             state->cleanup()->setTrashListOpen(true);
             state->cleanup()->refreshTrashInfo();
             ASSERT_TRUE(waitUntil([&] { return !state->cleanup()->trashLoading(); }, 10000));
         },
         [&] { state->cleanup()->setTrashListOpen(false); }, QAccessible::ListItem, "old-invoice-scan.pdf"},
        {"the More menu",
         [&] {
             QAccessibleInterface* more = entry(QAccessible::ButtonMenu, "More");
             ASSERT_TRUE(more);
             more->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         [&] { QTest::keyClick(w, Qt::Key_Escape); }, QAccessible::MenuItem, "Settings & advanced"},
        {"the bar's Menu, when the tabs do not fit",
         [&] {
             w->resize(1180, 760);
             settle(300);
             QAccessibleInterface* menu = entry(QAccessible::ButtonMenu, "Menu");
             ASSERT_TRUE(menu);
             menu->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         [&] {
             QTest::keyClick(w, Qt::Key_Escape);
             w->resize(1900, 900);
         },
         QAccessible::MenuItem, "Package & transfer"},
        {"the folder tree", [&] { ASSERT_TRUE(QMetaObject::invokeMethod(screenView(), "openDirectories")); }, [] {},
         QAccessible::PageTab, "Directories"},
        {"the package sheet", [&] { state->bundles()->setPackageOpen(true); },
         [&] { state->bundles()->setPackageOpen(false); }, QAccessible::PageTab, "Migrate"},
        {"the enrichment sheet", [&] { state->enrichment()->setEnrichConfigOpen(true); },
         [&] { state->enrichment()->setEnrichConfigOpen(false); }, QAccessible::RadioButton, "Enrich everything",
         "Enrich everything"},
        {"the Bin's prompt",
         [&] {
             state->shell()->goScreen("cleanup");
             settle(300);
             state->cleanup()->emptyTrash();
         },
         [&] { state->prompts()->dismiss(); }, QAccessible::Dialog, "Empty the Bin?"},
        {"the zip package sheet",
         [&] {
             state->shell()->goScreen("find");
             settle(300);
             ASSERT_TRUE(searched("invoice"));
             search.toggleResultSelection(search.displayResults().first().id);
             state->fileActions()->zipResultSelection();
         },
         [&] {
             state->fileActions()->cancelPackage();
             search.clearResultSelection();
         },
         QAccessible::Dialog, "Package as .zip"},
        // A package of files not yet searchable: the index's tick box reads
        // as one, and the chosen way of the files reads as chosen.
        {"the package sheet with a package",
         [&] {
             state->bundles()->addPackagePaths({files.first().path, files.last().path});
             ASSERT_TRUE(waitUntil([&] { return state->bundles()->packageCount() == 2; }));
             state->bundles()->setPackageOpen(true);
         },
         [&] {
             state->bundles()->setPackageOpen(false);
             state->bundles()->clearPackage();
         },
         QAccessible::CheckBox, "Include the enriched index (just these files)", "Prep for AI first"},
        // Two vaults and the unlocked list of two protected files: each
        // row's buttons say which vault or file they are for.
        {"the Encrypt page's vaults",
         [&] {
             state->shell()->goScreen("encrypt");
             QThreadPool::globalInstance()->waitForDone(20000);
             settle(300);
             state->vault()->vaultModel()->show({{home.home() + "/v/Taxes.korvanevault", "Taxes", "pw", 3, 2000},
                                                 {home.home() + "/v/Photos.korvanevault", "Photos", "bio", 1, 900}});
             Q_EMIT state->vault()->vaultsChanged();
         },
         [] {}, QAccessible::Button, "Unlock Photos (fingerprint)"},
        {"the Encrypt page's protected list",
         [&] {
             state->vault()->setEncTab("quick");
             const QString docs = home.home() + "/Documents";
             const QDateTime when(QDate(2026, 3, 14), QTime(9, 26), Qt::LocalTime);
             state->vault()->protectedModel()->show(
                 {{"salary.xlsx", docs + "/salary.xlsx", docs + "/salary.xlsx.zip", false, when, "correct-horse"},
                  {"Contracts", docs + "/Contracts", docs + "/Contracts.zip", true, when, "blue-heron"}});
             Q_EMIT state->vault()->protectedItemsChanged();
             state->vault()->setRegistryUnlocked(true);
         },
         [&] {
             state->vault()->setRegistryUnlocked(false);
             state->vault()->setEncTab("vault");
         },
         QAccessible::Button, "More for Contracts"},
        // Two connections, one mounted.
        {"the Cloud Drives connections",
         [&] {
             state->shell()->goScreen("cloud");
             QThreadPool::globalInstance()->waitForDone(20000);
             settle(300);
             state->cloud()->setRcloneReady(true);
             state->cloud()->setCloudRemotes({{"Work", "drive"}, {"nas", "smb"}});
             state->cloud()->setCloudMounted({"Work"});
         },
         [&] {
             state->cloud()->setCloudMounted({});
             state->cloud()->setCloudRemotes({});
         },
         QAccessible::Button, "Mount nas"},
        // A file and a key: the key's row is marked as never shared.
        {"a share link's question",
         [&] {
             state->links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(files.first().path)
                                                + "&path=" + QUrl::toPercentEncoding(home.home() + "/.ssh/id_rsa"));
         },
         [&] { state->linkShare()->cancelLinkShare(); }, QAccessible::Dialog, "Share with your assistant?"},
        // A source's "Share with AI…", which asks first.
        {"a source's share question",
         [&] {
             state->shell()->goScreen("locations");
             settle(400);
             QQuickItem* card = item("sourceCard:" + home.home() + "/Documents");
             ASSERT_TRUE(card);
             ASSERT_TRUE(QMetaObject::invokeMethod(card, "shareWithAI"));
         },
         // (Put away as its Cancel does: here Escape leaves it open, with
         // menus of the views before still up, and a modal sheet left open
         // keeps a screen reader's presses in the views after it from acting.)
         [&] {
             QQuickItem* card = item("sourceCard:" + home.home() + "/Documents");
             QObject* sheet = card ? card->findChild<QObject*>("shareConfirm") : nullptr;
             ASSERT_TRUE(sheet);
             QMetaObject::invokeMethod(sheet, "close");
         },
         QAccessible::Dialog, "Share with AI"},
        // A provider signed in to with credentials, one of them secret.
        {"the cloud drive sheet",
         [&] {
             state->shell()->goScreen("cloud");
             QThreadPool::globalInstance()->waitForDone(20000);
             settle(300);
             state->cloud()->startAddConnection("s3");
         },
         [&] { state->cloud()->cancelAddConnection(); }, QAccessible::Dialog, "Connect Amazon S3"},
        // One folder chosen in the folder dialog: its row on the card.
        {"the picker of several folders",
         [&] {
             state->shell()->goScreen("access");
             settle(300);
             QAccessibleInterface* tile = entry(QAccessible::Button, "Add a folder");
             ASSERT_TRUE(tile) << describe(tree()).toStdString();
             press(QAccessible::Button, "Add a folder");
             for (QQuickItem* p = qobject_cast<QQuickItem*>(tile->object()); p && !foldersPicker; p = p->parentItem())
                 foldersPicker = p->findChild<QObject*>("shareFoldersPicker", Qt::FindDirectChildrenOnly);
             ASSERT_TRUE(foldersPicker);
             QObject* dialog = foldersPicker->findChild<QObject*>("folderPickerDialog");
             ASSERT_TRUE(dialog);
             ASSERT_TRUE(foldersPicker->property("dialogOpen").toBool());
             dialog->setProperty("selectedFolder", QUrl::fromLocalFile(home.home() + "/Documents"));
             QMetaObject::invokeMethod(dialog, "accept");
         },
         [&] {
             if (foldersPicker)
                 QMetaObject::invokeMethod(foldersPicker, "cancel");
         },
         QAccessible::Dialog, "Choose folders to share with your assistant (read-only)"},
        // Two saved projects: each row's menu button is named for its project.
        {"the studio's projects drawer",
         [&] {
             state->shell()->goScreen("studio");
             settle(400);
             saveProjects({"Board pack", "Field notes"});
             studioController()->setShowProjects(true);
         },
         [&] { studioController()->setShowProjects(false); }, QAccessible::Button, "More for Field notes"},
        {"the studio's project rename sheet",
         [&] { askToRenameASavedProject(); },
         [&] {
             studioController()->setRenamingProject("");
             studioController()->setShowProjects(false);
         },
         QAccessible::Dialog, "Rename project"},
        // An imported kit's row, its menu and the menu's "Rename…".
        {"the studio's brand rename sheet",
         [&] {
             const QString css = home.root() + "/in/Acme.css";
             ASSERT_TRUE(writeFile(css, "body { color: #1f3a5f; font-family: Inter } h1 { color: #e4572e }"));
             state->studio()->importBrandKitFrom(css);
             settle(300);
             press(QAccessible::Button, "Brand menu");
             press(QAccessible::MenuItem, "Rename…");
         },
         [&] { QTest::keyClick(w, Qt::Key_Escape); }, QAccessible::Dialog, "Rename brand"},
        // With saved projects, the studio's greeting and its two choices.
        {"the studio's start chooser", [&] { studioController()->setShowStart(true); },
         [&] { studioController()->setShowStart(false); }, QAccessible::Dialog, "Studio"},
        // "Open existing": the project browser, its projects the rows of a list.
        {"the studio's project browser",
         [&] {
             studioController()->setShowStart(true);
             settle(400);
             press(QAccessible::Button, "Open existing");
         },
         [&] { studioController()->setShowStart(false); }, QAccessible::ListItem, "Board pack"},
        // A document open: its live page, drawn, is a document named for it
        // in the tree, and a named Tab stop.
        {"the studio's live page",
         [&] {
             openADocumentWithTwoVersions();
             ASSERT_TRUE(waitUntil([&] { return livePageInput() != nullptr; }, 30000)) << "no live page";
         },
         [] {}, QAccessible::Document, "Preview of Quarterly brief"},
        // Over the live page. The version on show reads as the chosen row.
        {"the studio's version history", [&] { studioController()->setShowVersions(true); },
         [&] { studioController()->setShowVersions(false); }, QAccessible::Dialog, "Version history", "v2"},
        {"the studio's page-template picker", [&] { studioController()->setShowTemplates(true); },
         [&] { studioController()->setShowTemplates(false); }, QAccessible::Dialog, "Add a page"},
    };
    for (const View& view : views) {
        view.open();
        settle(600);
        const QStringList faults = viewFaults(w, view.name);
        EXPECT_TRUE(entry(view.role, view.shows)) << view.name << ": no \"" << view.shows.toStdString() << "\"\n"
                                                  << describe(tree()).toStdString();
        EXPECT_TRUE(faults.isEmpty()) << view.name << ":\n  " << faults.join("\n  ").toStdString();
        if (!view.chosen.isEmpty()) {
            QAccessibleInterface* choice = nullptr;
            QStringList seen;
            for (const AccessibleEntry& e : tree())
                if (e.name == view.chosen) {
                    if (!choice && actedOn(e.role))
                        choice = e.iface;
                    seen << QString("%1 %2 checkable %3 checked %4")
                                .arg(roleText(e.role), objectText(e.iface))
                                .arg(e.iface->state().checkable)
                                .arg(e.iface->state().checked);
                }
            EXPECT_TRUE(choice && choice->state().checkable && choice->state().checked)
                << view.name << ": \"" << view.chosen.toStdString() << "\" does not read as chosen:\n  "
                << seen.join("\n  ").toStdString();
        }
        view.close();
        settle(300);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace
