// A file question about a kind of file opens Qt's drawn panel on that kind:
// its filter box offers the question's kinds, the first one chosen, and the
// panel lists only files of it (and folders); where "All files" is offered,
// choosing it lists the rest and a file of another kind can be taken. The
// panels are those the window's prompt view opens, their controls found in
// the accessibility tree by role and name and clicked at their middle.
#include "tests/Shell/DrawnPanelFixture.h"

#include "Model/Bundles/BundlesState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Preferences/LocalModelState.h"
#include "Model/Preferences/SettingsState.h"
#include "Model/Studio/StudioState.h"

#include <QAccessible>
#include <QFileInfo>
#include <QTest>

namespace {

class FilePanelKinds : public DrawnPanelTest {
protected:
    QString homeFile(const QString& name) const { return home.home() + "/" + name; }

    void SetUp() override
    {
        DrawnPanelTest::SetUp();
        for (const QString name : {"trip.korvane", "old archive.zip", "notes.txt", "Old page.html", "photo.png",
                                   "SUMMER.KORVANE"})
            ASSERT_TRUE(writeFile(homeFile(name), "x"));
        ASSERT_TRUE(writeFile(homeFile("Receipts/a.txt"), "x"));
    }

    // The panel Qt draws, while it shows (null otherwise).
    QObject* drawnPanel()
    {
        QObject* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i || !i->isVisible() || found)
                return;
            if (i->parent() && i->parent()->inherits("QQuickFileDialogImpl"))
                found = i->parent();
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(window()->contentItem());
        return found;
    }
    // The drawn panel's filter box: the kinds it offers and the one shown.
    QQuickItem* filterBox()
    {
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*, bool)> walk = [&](QQuickItem* i, bool inPanel) {
            if (!i || !i->isVisible() || found)
                return;
            inPanel = inPanel || (i->parent() && i->parent()->inherits("QQuickFileDialogImpl"));
            if (inPanel && i->inherits("QQuickComboBox"))
                found = i;
            for (QQuickItem* c : i->childItems())
                walk(c, inPanel);
        };
        walk(window()->contentItem(), false);
        return found;
    }
    QStringList offeredKinds()
    {
        QQuickItem* box = filterBox();
        return box ? box->property("model").toStringList() : QStringList{"<no filter box>"};
    }
    QString shownKind()
    {
        QQuickItem* box = filterBox();
        return box ? box->property("displayText").toString() : QString("<no filter box>");
    }
    // The studio's HTML export of a built page, whose question is its save
    // panel alone, over the home screen; false when the window did not come.
    bool openHtmlExportPanel()
    {
        if (!openOnScreen("home", "light"))
            return false;
        readerComes();
        state->studio()->pushVersion("<!doctype html><html><body><h1>Harbour</h1></body></html>", "Built.");
        state->studio()->exportHTML();
        settle(300);
        readerComes();
        return true;
    }
    // The names in the drawn panel's list, folders too.
    QStringList listed()
    {
        QStringList out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i || !i->isVisible())
                return;
            if (i->objectName().startsWith("fileDialogDelegate"))
                out << i->property("fileName").toString();
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(window()->contentItem());
        out.sort();
        return out;
    }
};

} // namespace

// Importing a bundle: the panel starts on .korvane bundles, offers zip
// archives and every file after; with "All files" chosen a text file shows
// and is taken as the bundle to read.
TEST_F(FilePanelKinds, AnOpenPanelListsItsKindsAndAllFilesStillChooses)
{
    ASSERT_TRUE(openOnScreen("home", "light"));
    readerComes();
    state->bundles()->pickAndImportBundle();
    settle(300);
    click(QAccessible::Button, QString::fromUtf8("Choose File…"));
    readerComes();
    ASSERT_TRUE(drawnPanel()) << "the panel did not come up";
    EXPECT_EQ(offeredKinds(), (QStringList{"Korvane bundles (*.korvane)", "Zip archives (*.zip)", "All files (*)"}));
    EXPECT_EQ(shownKind(), "Korvane bundles (*.korvane)");
    EXPECT_EQ(listed(), (QStringList{"Receipts", "SUMMER.KORVANE", "trip.korvane"})) << "a kind matches in either case";

    click(QAccessible::ComboBox, shownKind());
    readerComes();
    click(QAccessible::MenuItem, "All files (*)");
    readerComes(); // the rows it lists anew
    EXPECT_EQ(shownKind(), "All files (*)");
    EXPECT_EQ(listed(), (QStringList{"Old page.html", "Receipts", "SUMMER.KORVANE", "notes.txt", "old archive.zip",
                                     "photo.png", "trip.korvane"}));
    click(QAccessible::ListItem, "notes.txt");
    click(QAccessible::Button, "Open");
    EXPECT_FALSE(drawnPanel()) << "the panel is still up";
    ASSERT_TRUE(state->prompts()->pending());
    click(QAccessible::Button, "Import");
    EXPECT_FALSE(state->prompts()->pending());
    // The file chosen is read as a bundle, and is not one.
    ASSERT_TRUE(waitUntil([&] { return !state->bundles()->importing(); }));
    EXPECT_FALSE(state->bundles()->importSucceeded());
    EXPECT_FALSE(state->bundles()->importResult().isEmpty());

    // The next question starts the same panel on its own first kind, not
    // on the one chosen last ("All files" was the third; the style guide's
    // third is HTML pages), and one about every file on every file.
    state->studio()->importBrandKit();
    settle(300);
    click(QAccessible::Button, QString::fromUtf8("Choose File…"));
    ASSERT_TRUE(drawnPanel());
    EXPECT_EQ(offeredKinds(), (QStringList{"Style guides (*.zip *.html *.htm *.css)", "Zip archives (*.zip)",
                                           "HTML documents (*.html *.htm)", "CSS style sheets (*.css)"}));
    EXPECT_EQ(shownKind(), "Style guides (*.zip *.html *.htm *.css)");
    EXPECT_EQ(listed(), (QStringList{"Old page.html", "Receipts", "old archive.zip"}));
    QTest::keyClick(window(), Qt::Key_Escape);
    settle(200);
    state->prompts()->dismiss();
    settle(200);

    state->bundles()->addPackageFilesPanel();
    settle(300);
    click(QAccessible::Button, QString::fromUtf8("Choose Files…"));
    ASSERT_TRUE(drawnPanel());
    EXPECT_EQ(offeredKinds(), QStringList{});
    EXPECT_TRUE(listed().contains("notes.txt")) << listed().join(", ").toStdString();
    QTest::keyClick(window(), Qt::Key_Escape);
    settle(200);
    state->prompts()->dismiss();
    settle(200);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The studio's HTML export: the save panel lists HTML pages only, and a name
// typed without an extension is saved as an HTML page.
TEST_F(FilePanelKinds, ASavePanelListsItsKindAndTheTypedNameGetsItsExtension)
{
    ASSERT_TRUE(openHtmlExportPanel());
    ASSERT_TRUE(drawnPanel()) << "the panel did not come up";
    EXPECT_EQ(offeredKinds(), QStringList{"HTML documents (*.html *.htm)"});
    EXPECT_EQ(shownKind(), "HTML documents (*.html *.htm)");
    EXPECT_EQ(listed(), (QStringList{"Old page.html", "Receipts"}));

    QList<QQuickItem*> fields;
    visibleNamed(window()->contentItem(), "fileNameTextField", fields);
    ASSERT_EQ(fields.size(), 1);
    fields.first()->forceActiveFocus();
    fields.first()->setProperty("text", QString());
    for (const char c : std::string("Harbour"))
        QTest::keyClick(window(), c);
    QTest::keyClick(window(), Qt::Key_Return);
    settle(300);
    EXPECT_FALSE(drawnPanel()) << "the panel is still up";
    QFile saved(homeFile("Harbour.html"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "nothing saved as Harbour.html";
    EXPECT_TRUE(saved.readAll().contains("<h1>Harbour</h1>"));
    EXPECT_FALSE(QFileInfo::exists(homeFile("Harbour")));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A save panel comes up with the keys on the name to save under, heard as
// "File name", the name without its extension marked, so that typing
// replaces it (Qt's gave them to its list, unheard, two Tabs away). The list
// is heard by the folder it shows, its rows by their names, and the button
// that goes up by what it does.
TEST_F(FilePanelKinds, ASavePanelHasTheKeysOnTheNameAndItsPartsAreHeard)
{
    ASSERT_TRUE(openHtmlExportPanel());
    QObject* panel = drawnPanel();
    ASSERT_TRUE(panel) << "the panel did not come up";

    QQuickItem* at = window()->activeFocusItem();
    ASSERT_TRUE(at && at->objectName() == "fileNameTextField") << keysOn().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name), "File name");
    EXPECT_EQ(at->property("text").toString(), "Document.html");
    EXPECT_EQ(at->property("selectedText").toString(), "Document");

    QStringList rows;
    QString list;
    bool up = false;
    forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* iface) {
        QObject* o = iface->object();
        if (!o)
            return;
        if (iface->role() == QAccessible::ListItem && o->objectName().startsWith("fileDialogDelegate"))
            rows << iface->text(QAccessible::Name);
        if (o->objectName() == "fileDialogListView")
            list = iface->role() == QAccessible::List ? iface->text(QAccessible::Name) : "<not a list>";
        if (iface->role() == QAccessible::Button && iface->text(QAccessible::Name) == "Parent folder")
            up = true;
    });
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Old page.html", "Receipts"}));
    EXPECT_EQ(list, "Files in " + QFileInfo(home.home()).fileName());
    EXPECT_TRUE(up) << "no button heard as going up";

    for (const char c : std::string("Harbour"))
        QTest::keyClick(window(), c);
    QTest::keyClick(window(), Qt::Key_Return);
    settle(300);
    EXPECT_FALSE(drawnPanel()) << "the panel is still up";
    EXPECT_TRUE(QFileInfo::exists(homeFile("Harbour.html"))) << "nothing saved as Harbour.html";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Settings' "Choose model file…": the panel starts on GGUF models and offers
// every file after; a file of another kind chosen there is refused with the
// reason, not dropped.
TEST_F(FilePanelKinds, TheModelFilePanelListsModelsAndOffersEveryFile)
{
    ASSERT_TRUE(openOnScreen("home", "light"));
    LocalModelState* local = state->preferences()->localModel();
    const QString folder = local->modelsFolderUrl().toLocalFile();
    ASSERT_TRUE(writeFile(folder + "/tiny.gguf", "GGUF"));
    ASSERT_TRUE(writeFile(folder + "/readme.txt", "x"));
    state->shell()->goScreen("settings");
    settle(600);
    readerComes();
    click(QAccessible::Button, QString::fromUtf8("Choose model file…"));
    readerComes();
    ASSERT_TRUE(drawnPanel()) << "the panel did not come up";
    EXPECT_EQ(offeredKinds(), (QStringList{"GGUF models (*.gguf)", "All files (*)"}));
    EXPECT_EQ(shownKind(), "GGUF models (*.gguf)");
    EXPECT_EQ(listed(), QStringList{"tiny.gguf"});

    click(QAccessible::ComboBox, shownKind());
    readerComes();
    click(QAccessible::MenuItem, "All files (*)");
    readerComes(); // the rows it lists anew
    EXPECT_EQ(listed(), (QStringList{"readme.txt", "tiny.gguf"}));
    click(QAccessible::ListItem, "readme.txt");
    click(QAccessible::Button, "Open");
    EXPECT_FALSE(drawnPanel()) << "the panel is still up";
    EXPECT_EQ(local->error(), QString::fromUtf8("“readme.txt” isn’t a GGUF model (its name must end in .gguf)."));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The model file's panel, asked to start in the models folder before anything
// made it, starts in the home folder (Qt's showed the application's working
// folder).
TEST_F(FilePanelKinds, APanelStartsAtHomeWhereItsFolderIsNotThere)
{
    ASSERT_TRUE(openOnScreen("home", "light"));
    LocalModelState* local = state->preferences()->localModel();
    ASSERT_FALSE(QFileInfo::exists(local->modelsFolderUrl().toLocalFile()));
    state->shell()->goScreen("settings");
    settle(600);
    readerComes();
    click(QAccessible::Button, QString::fromUtf8("Choose model file…"));
    readerComes();
    QObject* panel = drawnPanel();
    ASSERT_TRUE(panel) << "the panel did not come up";
    EXPECT_EQ(QFileInfo(panel->property("currentFolder").toUrl().toLocalFile()).canonicalFilePath(),
              QFileInfo(home.home()).canonicalFilePath());
    EXPECT_EQ(listed(), QStringList{"Receipts"});
    pressKey(Qt::Key_Escape);
    settle(200);
    EXPECT_FALSE(drawnPanel());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Once Tab or Shift+Tab has taken the keys from a panel's list to its path
// bar, filter or buttons, they come round to the list again: in a file panel
// (the on-device model's) and in a folder panel (Sources' "Add a folder…").
TEST_F(FilePanelKinds, TabAndShiftTabComeRoundToThePanelsList)
{
    ASSERT_TRUE(openOnScreen("home", "light"));
    const struct {
        const char* what;
        QString screen;
        QString opener;
        const char* list;
    } panels[] = {
        {"a file panel", "settings", QString::fromUtf8("Choose model file…"), "fileDialogListView"},
        {"a folder panel", "locations", QString::fromUtf8("Add a folder…"), "fileDialogListView"}, // (so named by Qt)
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.what);
        state->shell()->goScreen(p.screen);
        settle(600);
        readerComes();
        click(QAccessible::Button, p.opener);
        readerComes();
        QQuickItem* list = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i || list)
                return;
            if (i->objectName() == QLatin1String(p.list) && i->isVisible())
                list = i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(window()->contentItem());
        ASSERT_TRUE(list) << "the panel did not come up";
        const auto inList = [&] {
            QQuickItem* at = window()->activeFocusItem();
            return at && (at == list || list->isAncestorOf(at));
        };
        ASSERT_TRUE(inList()) << "the keys are not on the list as it shows";
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            SCOPED_TRACE(mods == Qt::NoModifier ? "Tab" : "Shift+Tab");
            // (A folder panel's keys start on the list itself, and Tab goes
            // through its first row on the way out.)
            for (int presses = 0; inList() && presses < 3; ++presses)
                pressKey(Qt::Key_Tab, mods);
            EXPECT_FALSE(inList()) << "Tab did not leave the list";
            QStringList passed;
            for (int presses = 0; !inList() && presses < 15; ++presses) {
                pressKey(Qt::Key_Tab, mods);
                passed << keysName();
            }
            EXPECT_TRUE(inList()) << "Tab never came back to the list; it went " << passed.join(", ").toStdString();
            // On the way, through the path bar's buttons (its crumbs come
            // after "Parent folder", the list after the crumbs).
            if (mods == Qt::NoModifier) {
                const qsizetype up = passed.indexOf("Parent folder");
                EXPECT_TRUE(up >= 0 && up < passed.size() - 2) << passed.join(", ").toStdString();
            }
        }
        pressKey(Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(list->isVisible());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
