// The collections screen inside the main window over three collections (one
// with three links whose files left the index) and with none: the card grid, the
// pane of a collection in list and grid, the empty state, and a few clicks
// and keys. Light and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep
// the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Collections/CollectionsState.h"
#include "Model/Collections/PromptHost.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

class CollectionsScreenTest : public ShellWindowTest {
protected:
    CollectionsState& collections() { return *state->fileCollections(); }

    // "Trip" links two indexed photos and notes; "Taxes" links a statement
    // and three scans that are no longer in the index; "Recipes" two notes.
    void fillCollections()
    {
        const QString docs = home.home() + "/Documents";
        const ScannedFile photo1 = fileEntry(home.home() + "/Pictures/beach.jpg", 2'400'000);
        const ScannedFile photo2 = fileEntry(home.home() + "/Pictures/harbour at dusk.jpg", 3'100'000);
        const ScannedFile notes = fileEntry(docs + "/trip notes.txt", 1200);
        const ScannedFile statement = fileEntry(docs + "/Taxes/statement 2025.pdf", 88'000);
        const ScannedFile gone = fileEntry(docs + "/Taxes/receipt scan.pdf", 45'000);
        const ScannedFile gone2 = fileEntry(docs + "/Taxes/invoice march.pdf", 31'000);
        const ScannedFile gone3 = fileEntry(docs + "/Taxes/letter from the bank.pdf", 12'000);
        const ScannedFile soup = fileEntry(docs + "/Recipes/tomato soup.md", 2'300);
        const ScannedFile bread = fileEntry(docs + "/Recipes/sourdough.md", 4'100);
        // An item is available while its file is both indexed and on disk.
        const QList<std::pair<QString, QColor>> pictures{{photo1.path, QColor(40, 120, 200)}, {photo2.path, QColor(220, 140, 60)}};
        for (const auto& [path, colour] : pictures) {
            QDir().mkpath(QFileInfo(path).path());
            QImage img(320, 240, QImage::Format_RGB32);
            img.fill(colour);
            ASSERT_TRUE(img.save(path, "JPG"));
        }
        for (const QString& path : {notes.path, statement.path, soup.path, bread.path}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("some text");
        }
        addFiles({photo1, photo2, notes, statement, soup, bread});
        SQLiteStore& s = openStore();
        const auto recipes = s.createCollection("Recipes");
        const auto trip = s.createCollection("Trip");
        const auto taxes = s.createCollection("Taxes");
        ASSERT_TRUE(trip && taxes && recipes);
        s.addToCollection(recipes->id, {soup, bread});
        s.addToCollection(trip->id, {photo1, photo2, notes});
        s.addToCollection(taxes->id, {statement, gone, gone2, gone3});
    }

    QQuickItem* click(const QString& name, QPointF at = {-1, -1})
    {
        QQuickItem* it = item(name);
        if (!it)
            return nullptr;
        const QPointF p = at.x() < 0 ? QPointF(it->width() / 2, it->height() / 2) : at;
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(p).toPoint());
        settle(150);
        loaded();
        return it;
    }

    // Waits for the collections' background read to be shown.
    void loaded()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !collections().loading(); }, 10000));
        settle(100);
    }

    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }
};

TEST_F(CollectionsScreenTest, EmptyStateOffersTheFirstCollection)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("collections", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("collectionsScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(item("collectionsEmpty")->isVisible());
        EXPECT_EQ(textOf("collectionsEmptyTitle"), "Create your first collection");
        EXPECT_FALSE(item("collectionDetailPane")->isVisible());
        shots(w, "collections-empty-" + scheme);
        // The header's button asks for a name and opens the new collection.
        click("newCollectionButton");
        ASSERT_TRUE(state->prompts()->pending());
        state->prompts()->answer(0, "  Holiday  ");
        settle(150);
        loaded();
        ASSERT_EQ(collections().collections().size(), 1);
        EXPECT_EQ(collections().collections().first().name, "Holiday");
        EXPECT_TRUE(item("collectionDetailPane")->isVisible());
        EXPECT_TRUE(item("collectionEmpty")->isVisible());
        EXPECT_EQ(textOf("collectionLinkCount"), "0 linked items");
        // A search that matches nothing says so.
        collections().setQuery("zzz");
        settle(100);
        EXPECT_EQ(textOf("collectionsEmptyTitle"), "No collections match");
        openStore().deleteCollection(collections().collections().first().id);
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CollectionsScreenTest, CardsPaneAndItsClicks)
{
    fillCollections();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("collections", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        loaded();
        ASSERT_TRUE(item("collectionCard:Recipes"));
        EXPECT_EQ(findItem(item("collectionCard:Taxes"), "collectionMissing")->property("text").toString(), "3 missing");
        ASSERT_TRUE(item("collectionCard:Trip")) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("collectionCard:Taxes"));
        EXPECT_FALSE(item("collectionDetailPane")->isVisible());
        shots(w, "collections-cards-" + scheme);

        // A card opens its collection beside the grid.
        click("collectionCard:Taxes");
        ASSERT_TRUE(collections().selectedCollectionID().has_value());
        EXPECT_TRUE(item("collectionDetailPane")->isVisible());
        EXPECT_EQ(textOf("collectionTitle"), "Taxes");
        EXPECT_EQ(textOf("collectionLinkCount"), "4 linked items");
        ASSERT_TRUE(item("collectionRow:receipt scan.pdf"));
        EXPECT_TRUE(findItem(item("collectionRow:receipt scan.pdf"), "unavailablePill")->isVisible());
        EXPECT_EQ(textOf("actionsScope"), "Entire collection");
        // Its tick box cannot be pressed, and a screen reader hears it so;
        // an available link's can.
        QAccessibleInterface* missingTick = heard(QAccessible::CheckBox, "Select receipt scan.pdf");
        ASSERT_TRUE(missingTick);
        EXPECT_TRUE(missingTick->state().disabled);
        EXPECT_FALSE(missingTick->state().focusable);
        QAccessibleInterface* availableTick = heard(QAccessible::CheckBox, "Select statement 2025.pdf");
        ASSERT_TRUE(availableTick);
        EXPECT_FALSE(availableTick->state().disabled);
        EXPECT_TRUE(availableTick->state().focusable);
        shots(w, "collections-taxes-list-" + scheme);

        click("collectionCard:Trip");
        EXPECT_EQ(textOf("collectionTitle"), "Trip");
        // A tick narrows the actions to the ticked file.
        QQuickItem* row = item("collectionRow:beach.jpg");
        ASSERT_TRUE(row);
        QQuickItem* tick = findItem(row, "collectionTick");
        QTest::mouseClick(w, Qt::LeftButton, {}, tick->mapToScene(QPointF(7, 7)).toPoint());
        settle(150);
        EXPECT_EQ(collections().collectionSelectedPaths().size(), 1);
        EXPECT_EQ(textOf("actionsScope"), "Selected files");
        EXPECT_EQ(textOf("selectedCount"), "1 selected");
        // Ticking a row also makes it the active one; Down moves on.
        QQuickItem* screen = item("collectionsScreen");
        EXPECT_EQ(screen->property("activePreviewPath").toString(), home.home() + "/Pictures/beach.jpg");
        QTest::keyClick(w, Qt::Key_Down);
        settle(50);
        EXPECT_EQ(screen->property("activePreviewPath").toString(), home.home() + "/Pictures/harbour at dusk.jpg");

        click("layout:grid");
        EXPECT_EQ(screen->property("itemLayout").toString(), "grid");
        EXPECT_TRUE(item("collectionItemGrid")->isVisible());
        shots(w, "collections-trip-grid-" + scheme);
        click("layout:list");

        // The cross takes one link out without asking.
        QQuickItem* notes = item("collectionRow:trip notes.txt");
        ASSERT_TRUE(notes);
        QQuickItem* remove = findItem(notes, "collectionRemove");
        QTest::mouseClick(w, Qt::LeftButton, {}, remove->mapToScene(QPointF(4, 4)).toPoint());
        settle(150);
        loaded();
        EXPECT_FALSE(state->prompts()->pending());
        EXPECT_EQ(textOf("collectionLinkCount"), "2 linked items");
        EXPECT_FALSE(item("collectionRow:trip notes.txt") && item("collectionRow:trip notes.txt")->isVisible());

        // The details button opens the file's drawer over the screen.
        QQuickItem* details = findItem(item("collectionRow:beach.jpg"), "collectionDetails");
        QTest::mouseClick(w, Qt::LeftButton, {}, details->mapToScene(QPointF(6, 6)).toPoint());
        settle(200);
        ASSERT_TRUE(state->detail()->detailFile().has_value());
        EXPECT_EQ(state->detail()->detailFile()->name, "beach.jpg");
        state->detail()->closeDetail();

        // Closing the pane leaves the grid alone again.
        click("closeCollection");
        EXPECT_FALSE(collections().selectedCollectionID().has_value());
        EXPECT_FALSE(item("collectionDetailPane")->isVisible());
        // Put the removed link back for the next appearance.
        const auto trip = openStore().collections();
        for (const FileCollection& c : trip)
            if (c.name == "Trip")
                openStore().addToCollection(c.id, {fileEntry(home.home() + "/Documents/trip notes.txt", 1200)});
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace

namespace {

// The entries of a menu in their order, while it is open.
QStringList menuTexts(QObject* menu)
{
    QStringList out;
    if (!menu || !menu->property("visible").toBool())
        return out;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && entry->objectName().startsWith("menuEntry:"))
            out << entry->objectName().mid(10);
    }
    return out;
}

} // namespace

TEST_F(CollectionsScreenTest, ItemMenusOfferPreviewInTheGridAndRelinkForMissingFiles)
{
    fillCollections();
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("collectionCard:Taxes");
    // An unavailable link: relink or take it out.
    QQuickItem* gone = item("collectionRow:receipt scan.pdf");
    ASSERT_TRUE(gone);
    QTest::mouseClick(w, Qt::RightButton, {}, gone->mapToScene(QPointF(200, 20)).toPoint());
    settle(300);
    EXPECT_EQ(menuTexts(find("missingItemMenu")), (QStringList{"Locate / Relink…", "Remove from Collection"}));
    QTest::keyClick(w, Qt::Key_Escape);
    settle(300);
    // An available tile: the preview first, then the file's own entries.
    click("layout:grid");
    QQuickItem* tile = item("collectionTile:statement 2025.pdf");
    ASSERT_TRUE(tile);
    QTest::mouseClick(w, Qt::RightButton, {}, tile->mapToScene(QPointF(60, 130)).toPoint());
    settle(300);
    const QStringList entries = menuTexts(find("fileActionsMenu"));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first(), "Preview");
    EXPECT_EQ(entries.last(), "Remove from Collection");
    EXPECT_EQ(entries.count("Preview"), 2); // its own, and the file menu's
    QTest::keyClick(w, Qt::Key_Escape);
    settle(300);
    // In the list only the file menu's preview shows (the grid's own entry
    // went with its menu).
    click("layout:list");
    QQuickItem* row = item("collectionRow:statement 2025.pdf");
    QTest::mouseClick(w, Qt::RightButton, {}, row->mapToScene(QPointF(200, 20)).toPoint());
    settle(300);
    EXPECT_EQ(menuTexts(find("fileActionsMenu")).count("Preview"), 1);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CollectionsScreenTest, KeysActOnTheActiveItemAfterClicksElsewhere)
{
    fillCollections();
    // Reached from Home with the pointer: the keys the window opened with
    // (on Home's first control) went with Home.
    QQuickWindow* w = openOnScreen("home", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->goScreen("collections");
    settle(400);
    QStringList opened, revealed;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    click("collectionCard:Trip");
    // Nothing chosen yet: the first available file.
    QTest::keyClick(w, Qt::Key_Return);
    settle(50);
    EXPECT_EQ(opened, QStringList{home.home() + "/Pictures/beach.jpg"});
    // After a click on the layout switch the keys still reach the screen;
    // Right moves one place in list order, also in the grid.
    click("layout:grid");
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Return, Qt::AltModifier);
    settle(50);
    EXPECT_EQ(revealed, QStringList{home.home() + "/Pictures/harbour at dusk.jpg"});
    // Down past the end stays on the last file.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w, Qt::Key_Down);
    settle(50);
    EXPECT_EQ(item("collectionsScreen")->property("activePreviewPath").toString(),
              home.home() + "/Documents/trip notes.txt");
    // Another collection starts again from its first file.
    click("collectionCard:Taxes");
    EXPECT_EQ(item("collectionsScreen")->property("activePreviewPath").toString(), "");
}

// A screen reader hears which items are ticked, by their names, in the list
// and in the grid, and which layout is on show; its toggle ticks a box as a
// click does.
// The search set outright by a screen reader (AT-SPI's SetTextContents, no
// key typed) searches the collections, as typing it does.
TEST_F(CollectionsScreenTest, ASearchAScreenReaderSetsSearchesTheCollections)
{
    fillCollections();
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    QAccessible::setActive(true);
    settle(50);
    ASSERT_EQ(item("collectionGrid")->property("count").toInt(), 3);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(item("collectionSearch"));
    ASSERT_TRUE(field);
    field->setText(QAccessible::Value, "tri");
    settle(150);
    loaded();
    EXPECT_EQ(collections().query(), "tri");
    // The grid shows the one card that matches.
    EXPECT_EQ(item("collectionGrid")->property("count").toInt(), 1);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CollectionsScreenTest, ScreenReadersHearTheTicksAndTheLayoutOnShow)
{
    fillCollections();
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    click("collectionCard:Trip");
    const QString beach = "Select beach.jpg", harbour = "Select harbour at dusk.jpg";
    ASSERT_TRUE(heard(QAccessible::CheckBox, beach));
    EXPECT_FALSE(heardTicked(QAccessible::CheckBox, beach));
    EXPECT_TRUE(heardTicked(QAccessible::Button, "List view"));
    EXPECT_FALSE(heardTicked(QAccessible::Button, "Grid view"));

    QQuickItem* row = item("collectionRow:beach.jpg");
    ASSERT_TRUE(row);
    QQuickItem* tick = row->findChild<QQuickItem*>("collectionTick");
    ASSERT_TRUE(tick);
    QTest::mouseClick(w, Qt::LeftButton, {}, tick->mapToScene(QPointF(tick->width() / 2, tick->height() / 2)).toPoint());
    settle(150);
    EXPECT_TRUE(heardTicked(QAccessible::CheckBox, beach));
    QAccessibleInterface* box = heard(QAccessible::CheckBox, harbour);
    ASSERT_TRUE(box && box->actionInterface());
    ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle(150);
    EXPECT_EQ(collections().collectionSelectedPaths().size(), 2);
    EXPECT_TRUE(heardTicked(QAccessible::CheckBox, harbour));
    EXPECT_FALSE(heardTicked(QAccessible::CheckBox, "Select trip notes.txt"));

    click("layout:grid");
    EXPECT_TRUE(heardTicked(QAccessible::Button, "Grid view"));
    EXPECT_FALSE(heardTicked(QAccessible::Button, "List view"));
    EXPECT_TRUE(heardTicked(QAccessible::CheckBox, beach));
    EXPECT_FALSE(heardTicked(QAccessible::CheckBox, "Select trip notes.txt"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// An item's details drawer, a dialog named for the file, opened from the
// keyboard takes the keys on its close button, ringed; Tab goes round its
// controls and the bar's, never to the screen beneath it; Escape closes it
// and gives the keys back to the details button that opened it, ringed.
// Opened by the pointer, it leaves them where they were.
TEST_F(CollectionsScreenTest, TheDetailsDrawerTakesTheKeysAndGivesThemBack)
{
    fillCollections();
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    click("collectionCard:Trip");
    const auto within = [](QQuickItem* it, QQuickItem* ancestor) {
        return it && ancestor && (it == ancestor || ancestor->isAncestorOf(it));
    };
    QQuickItem* beach = item("collectionRow:beach.jpg");
    ASSERT_TRUE(beach);
    for (int i = 0; i < 40 && !(keysHeard().second == "File details" && within(w->activeFocusItem(), beach)); ++i)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(keysHeard().second, "File details");
    QQuickItem* opener = w->activeFocusItem();
    pressKey(Qt::Key_Return);
    settle(150);
    QQuickItem* drawer = item("detailDrawer");
    ASSERT_TRUE(drawer && drawer->isVisible());
    EXPECT_TRUE(heard(QAccessible::Dialog, "Details of beach.jpg"));
    EXPECT_EQ(keysHeard(), std::make_pair(QAccessible::Button, QString("Close")));
    EXPECT_TRUE(keysRinged());
    QQuickItem* bar = item("topNav");
    for (int i = 0; i < 16; ++i) {
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(within(w->activeFocusItem(), drawer) || within(w->activeFocusItem(), bar))
            << "Tab reached \"" << keysHeard().second.toStdString() << "\" beneath the drawer";
    }
    while (!within(w->activeFocusItem(), drawer))
        pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(drawer->isVisible());
    EXPECT_EQ(w->activeFocusItem(), opener);
    EXPECT_TRUE(keysRinged());

    // By the pointer: the keys stay where they were, off the drawer.
    QQuickItem* info = item("collectionRow:harbour at dusk.jpg")->findChild<QQuickItem*>("collectionDetails");
    ASSERT_TRUE(info);
    QTest::mouseClick(w, Qt::LeftButton, {}, info->mapToScene(QPointF(info->width() / 2, info->height() / 2)).toPoint());
    settle(200);
    ASSERT_TRUE(drawer->isVisible());
    EXPECT_EQ(w->activeFocusItem(), opener);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The menus a right click opens come from the keyboard too: on a card, a
// linked file's row and tile and an unavailable link's row, the Menu key or
// Shift+F10 opens the same menu at its first entry that can act, and Escape
// gives the keys back to what opened it.
TEST_F(CollectionsScreenTest, TheKeysOpenTheMenusOfCardsRowsAndTiles)
{
    fillCollections();
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    struct Case {
        const char* control; // its object name
        const char* opens;   // the menu's
        const char* first;   // its first entry that can act
        std::function<void()> before;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    const std::vector<Case> cases{
        {"collectionCard:Trip", "collectionCardMenu", "Rename", [] {}},
        {"collectionRow:beach.jpg", "fileActionsMenu", "Chat with file (no engine)", [&] { click("collectionCard:Trip"); }, Qt::ShiftModifier},
        {"collectionRow:receipt scan.pdf", "missingItemMenu", "Locate / Relink…", [&] { click("collectionCard:Taxes"); }},
        {"collectionTile:statement 2025.pdf", "fileActionsMenu", "Preview", [&] { click("layout:grid"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.before();
        for (int i = 0; i < 60 && keysOn() != c.control; ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), c.control);
        pressKey(c.mods == Qt::ShiftModifier ? Qt::Key_F10 : Qt::Key_Menu, c.mods);
        settle(150);
        QObject* menu = find(c.opens);
        ASSERT_TRUE(menu && menu->property("opened").toBool()) << "no menu";
        // The keys are on its first entry that can act.
        const int current = menu->property("currentIndex").toInt();
        ASSERT_GE(current, 0);
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, current));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->objectName(), "menuEntry:" + QString::fromUtf8(c.first));
        pressKey(Qt::Key_Escape);
        settle(200);
        EXPECT_FALSE(menu->property("visible").toBool());
        EXPECT_EQ(keysOn(), c.control);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CollectionsScreenTest, TheOpenCollectionFollowsARescanWhereItIsScrolledTo)
{
    // Forty notes, more than the pane shows at once.
    const QString notes = home.home() + "/Documents/Notes";
    QList<ScannedFile> files;
    for (int i = 0; i < 40; ++i) {
        files << fileEntry(notes + QString("/note %1.txt").arg(i, 2, 10, QChar('0')), 9);
        ASSERT_TRUE(writeFile(files.last().path, "some text"));
    }
    addFiles(files);
    const auto many = openStore().createCollection("Notes");
    ASSERT_TRUE(many);
    ASSERT_EQ(openStore().addToCollection(many->id, {files.begin(), files.end()}), 40);
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    click("collectionCard:Notes");
    QQuickItem* list = item("collectionItemList");
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 30), Q_ARG(int, 1 /* ListView.Beginning */));
    settle(150);
    const qreal scrolled = list->property("contentY").toReal();
    ASSERT_GT(scrolled, 0);
    QQuickItem* row = item("collectionRow:note 31.txt");
    ASSERT_TRUE(row && row->isVisible());
    ASSERT_FALSE(findItem(row, "unavailablePill")->isVisible());
    collections().toggleCollectionSelection(files[31].path);
    settle(100);

    // The file goes from the disk and a walk of the index is reported.
    ASSERT_TRUE(QFile::remove(files[31].path));
    Q_EMIT state->sources()->indexChanged();
    settle(150);
    loaded();
    EXPECT_TRUE(findItem(row, "unavailablePill")->isVisible()) << "the same row now reads unavailable";
    EXPECT_EQ(item("collectionRow:note 31.txt"), row);
    EXPECT_EQ(list->property("contentY").toReal(), scrolled);
    EXPECT_EQ(textOf("collectionTitle"), "Notes");
    EXPECT_EQ(collections().collectionSelectedPaths(), QSet<QString>{files[31].path});
    EXPECT_EQ(findItem(item("collectionCard:Notes"), "collectionMissing")->property("text").toString(), "1 missing");

    // In the grid the file comes back and the next one goes.
    click("layout:grid");
    QQuickItem* grid = item("collectionItemGrid");
    ASSERT_TRUE(grid);
    QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, 31), Q_ARG(int, 1 /* GridView.Beginning */));
    settle(150);
    QQuickItem* tile = item("collectionTile:note 31.txt");
    QQuickItem* next = item("collectionTile:note 32.txt");
    ASSERT_TRUE(tile && tile->isVisible() && next && next->isVisible());
    ASSERT_TRUE(writeFile(files[31].path, "some text"));
    ASSERT_TRUE(QFile::remove(files[32].path));
    Q_EMIT state->sources()->indexChanged();
    settle(150);
    loaded();
    EXPECT_EQ(item("collectionTile:note 31.txt"), tile);
    EXPECT_TRUE(tile->property("available").toBool());
    EXPECT_FALSE(next->property("available").toBool());
    EXPECT_EQ(findItem(item("collectionCard:Notes"), "collectionMissing")->property("text").toString(), "1 missing");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A card's "Updated … ago" moves on with the clock while the screen stays
// open, as the sources' "Refreshed … ago" does.
TEST_F(CollectionsScreenTest, ACardsUpdatedLineMovesOnWhileItShows)
{
    const auto trip = openStore().createCollection("Trip");
    ASSERT_TRUE(trip);
    now = QDateTime::fromSecsSinceEpoch(qint64(trip->updatedAt) + 40);
    QQuickWindow* w = openOnScreen("collections", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    loaded();
    ASSERT_EQ(textOf("collectionUpdatedLine"), "Updated 40 sec. ago");
    now = now.addSecs(3 * 60);
    timers->advance(CollectionsState::clockTickMs);
    settle(100);
    EXPECT_EQ(textOf("collectionUpdatedLine"), "Updated 3 min. ago");
    now = now.addDays(2);
    timers->advance(CollectionsState::clockTickMs);
    settle(100);
    EXPECT_EQ(textOf("collectionUpdatedLine"), "Updated 2 days ago");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
