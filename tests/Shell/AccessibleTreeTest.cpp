// The main window as assistive technologies read it: the accessibility tree
// of the window (what Qt's AT-SPI bridge hands a screen reader), walked from
// the window down. The top bar, the home page and Find name their buttons,
// tabs, field, lists and rows, with the roles a screen reader announces, and
// a button's press action does what its click does.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Collections/PromptHost.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/FindState.h"

#include <QAccessible>
#include <QThreadPool>

namespace {

// One object of the tree: its role and name, and where it sits.
struct AccessibleEntry {
    QAccessible::Role role;
    QString name;
    QString description;
    bool invisible;
    QAccessibleInterface* iface;
};

void collectAccessible(QAccessibleInterface* iface, QList<AccessibleEntry>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 80)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child)
            continue;
        out << AccessibleEntry{child->role(), child->text(QAccessible::Name), child->text(QAccessible::Description),
                               bool(child->state().invisible), child};
        collectAccessible(child, out, depth + 1);
    }
}

class AccessibleTreeTest : public ShellWindowTest {
protected:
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
    EXPECT_EQ(state->screen(), AppScreen::find);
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

    FindState& find = *state->find();
    find.setSearchText("invoice");
    QMetaObject::invokeMethod(item("searchField"), "accepted");
    ASSERT_TRUE(waitUntil([&] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return find.submittedQuery() == "invoice" && QThreadPool::globalInstance()->activeThreadCount() == 0;
    }));
    settle(600);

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

    Prompt question;
    question.kind = Prompt::Kind::text;
    question.title = "Name the collection";
    question.buttons = {"Create", "Cancel"};
    state->prompts()->ask(question, [](const PromptAnswer&) {});
    settle(300);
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

} // namespace
