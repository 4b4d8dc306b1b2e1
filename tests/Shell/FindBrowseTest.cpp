// Browse in the Find screen over a real folder tree in the temporary home,
// indexed: the sidebar's sources and types, the breadcrumb, the list with its
// sortable header and paging, the grid, the preview pane, the selection and
// opening by mouse and keys, and reordering the sources by a drag. Light and
// dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Cloud/CloudState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Search/ColumnStack.h"
#include "Model/Search/FindState.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void writePicture(const QString& path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(320, 220, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setBrush(colour.darker(160));
    p.drawEllipse(QRect(90, 40, 140, 140));
    p.end();
    ASSERT_TRUE(img.save(path, "JPG"));
}

class FindBrowseTest : public ShellWindowTest {
protected:
    // ~/Documents: three folders, a report, notes, a photo, a script and a
    // file the index does not hold; ~/Pictures and ~/Music: a few files.
    void makeTree()
    {
        docs = home.home() + "/Documents";
        QList<ScannedFile> rows;
        auto file = [&](const QString& rel, const QByteArray& bytes, bool indexed = true) {
            writeBytes(docs + "/" + rel, bytes);
            if (indexed)
                rows << fileEntry(docs + "/" + rel, bytes.size());
        };
        for (const char* d : {"Invoices", "Projects", "Archive"}) {
            QDir().mkpath(docs + "/" + d);
            rows << fileEntry(docs + "/" + d, 0, true);
        }
        file("Invoices/invoice-2026-01.pdf", QByteArray(12'000, 'p'));
        file("Invoices/invoice-2026-02.pdf", QByteArray(14'000, 'p'));
        file("Projects/plan.txt", "The plan\n");
        file("Quarterly report for the northern region, final revision approved.pdf", QByteArray(245'000, 'r'));
        file("meeting notes.txt", QByteArray(3'400, 'n'));
        file("budget.xlsx", QByteArray(48'000, 'x'));
        file("setup.sh", "#!/bin/sh\necho hi\n");
        file("downloaded later.txt", "not yet indexed\n", false);
        writePicture(docs + "/harbour.jpg", QColor(70, 130, 180));
        rows << fileEntry(docs + "/harbour.jpg", QFileInfo(docs + "/harbour.jpg").size());
        for (int i = 0; i < 3; ++i) {
            writePicture(QString("%1/Pictures/beach-%2.jpg").arg(home.home()).arg(i), QColor(200, 160 + i * 20, 90));
            rows << fileEntry(QString("%1/Pictures/beach-%2.jpg").arg(home.home()).arg(i), 20'000);
        }
        QDir().mkpath(home.home() + "/Music");
        writeBytes(home.home() + "/Music/song.mp3", QByteArray(90'000, 'm'));
        rows << fileEntry(home.home() + "/Music/song.mp3", 90'000);
        for (ScannedFile& f : rows) {
            f.modified = 1'767'000'000 + (f.size % 1000) * 3600;
            if (!f.isDir)
                f.group = TypeGroups::group(f.ext);
        }
        addFiles(rows);
        Settings().setTextList(SettingsKeys::selectedRoots,
                               {docs, home.home() + "/Pictures", home.home() + "/Music"});
    }

    FindState& find() { return *state->find(); }

    QQuickWindow* openBrowse(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen("find", scheme);
        if (!w)
            return nullptr;
        find().setFindBrowse(true);
        settle(100);
        return w;
    }

    // Browse in light, the list layout, inside `folder`; null unless it shows.
    QQuickWindow* openListOf(const QString& folder)
    {
        QQuickWindow* w = openBrowse("light");
        if (!w)
            return nullptr;
        find().chooseLayout("list");
        find().pickSource(folder);
        return browsing(folder) ? w : nullptr;
    }

    void click(QQuickWindow* w, QQuickItem* it, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(it);
        QTest::mouseClick(w, button, mods, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(60);
    }

    void doubleClick(QQuickWindow* w, QQuickItem* it)
    {
        ASSERT_TRUE(it);
        QTest::mouseDClick(w, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(60);
    }

    // A press at `from`, a move to `to` in eight steps, a release there.
    void drag(QQuickWindow* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(w, from + (to - from) * step / 8);
            settle(20);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        settle(100);
    }

    bool browsing(const QString& path)
    {
        return waitUntil([&] { return find().browsePath() == path && !find().browseEntries().isEmpty(); });
    }

    QStringList shownNames()
    {
        QStringList out;
        for (const auto& e : find().browseRows()->rows())
            out << e.file.name;
        return out;
    }

    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    QString docs;
};

TEST_F(FindBrowseTest, ListAndGridWithThePreviewLookRight)
{
    makeTree();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openBrowse(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("findBrowseMode") && item("findBrowseMode")->isVisible());
        ASSERT_TRUE(item("browseSidebar")) << qmlProblems().join("\n").toStdString();
        EXPECT_TRUE(item("browseAllFiles"));
        // The sources in the user's order, then the type groups.
        ASSERT_TRUE(item("browseSource:Documents"));
        ASSERT_TRUE(item("browseSource:Pictures"));
        EXPECT_LT(item("browseSource:Documents")->y(), item("browseSource:Pictures")->y());
        EXPECT_TRUE(item("browseType:PDF"));

        click(w, item("browseSource:Documents"));
        ASSERT_TRUE(browsing(docs));
        settle(200);
        EXPECT_EQ(find().sourceScope(), docs);
        // The breadcrumb starts at the home folder, written "~".
        ASSERT_TRUE(item("browseCrumb:~"));
        ASSERT_TRUE(item("browseCrumb:Documents"));
        EXPECT_TRUE(item("browseBreadcrumb")->isVisible());

        find().chooseLayout("list");
        settle(100);
        ASSERT_TRUE(item("browseRow:meeting notes.txt"));
        EXPECT_EQ(findItem(item("browseRow:meeting notes.txt"), "browseRowSize")->property("text").toString(), "3.4 kB");
        EXPECT_FALSE(findItem(item("browseRow:downloaded later.txt"), "browseTick")->isVisible());
        // A click opens the file: it is the one the preview shows, and its
        // details open.
        click(w, item("browseRow:harbour.jpg"));
        ASSERT_TRUE(find().selectedFileObj());
        EXPECT_EQ(find().selectedFileObj()->name, "harbour.jpg");
        EXPECT_EQ(textOf("detailName"), "harbour.jpg");
        ASSERT_TRUE(state->detail()->detailFile());
        EXPECT_EQ(state->detail()->detailFile()->name, "harbour.jpg");
        state->detail()->closeDetail();
        settle(100);
        // Nothing of a row's texts leaves the row.
        for (const QSize size : {QSize(1320, 880), QSize(1180, 760)}) {
            w->resize(size);
            settle(200);
            for (const QString& name : {QString("meeting notes.txt"), QString("Invoices"),
                                        QString("Quarterly report for the northern region, final revision approved.pdf")}) {
                QQuickItem* row = item("browseRow:" + name);
                ASSERT_TRUE(row) << name.toStdString();
                QList<std::pair<QString, QRectF>> texts;
                visibleTexts(row, row, texts);
                for (const auto& [text, r] : texts) {
                    EXPECT_GE(r.left(), 0) << text.toStdString();
                    EXPECT_LE(r.right(), row->width() + 0.5) << text.toStdString();
                }
            }
        }
        shots(w, "find-browse-list-" + scheme);

        find().chooseLayout("grid");
        settle(200);
        ASSERT_TRUE(item("browseCard:harbour.jpg"));
        EXPECT_FALSE(item("browseHeader")->isVisible());
        EXPECT_TRUE(item("browseIconSize")->isVisible());
        shots(w, "find-browse-grid-" + scheme);

        // The columns layout in the window: the browsed folder's column beside its source's.
        find().chooseLayout("columns");
        settle(400);
        ASSERT_TRUE(item("columnBrowser"));
        EXPECT_TRUE(item("columnBrowser")->isVisible());
        shots(w, "find-browse-columns-" + scheme);

        // A type picked in the sidebar shows the filter bar with its chip.
        find().pickAllSources();
        settle(100);
        click(w, item("browseType:PDF"));
        ASSERT_TRUE(waitUntil([&] { return find().typeFilter() == QString("PDF") && find().resultCount() == 3; }));
        settle(150);
        EXPECT_TRUE(item("browseFilterBar")->isVisible());
        EXPECT_TRUE(item("browseTypeChip")->isVisible());
        find().chooseLayout("list");
        shots(w, "find-browse-type-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(FindBrowseTest, HeaderSortsSelectionOpensAndKeys)
{
    makeTree();
    QQuickWindow* w = openListOf(docs);
    ASSERT_TRUE(w);
    settle(150);
    EXPECT_EQ(shownNames().first(), "Archive");

    // NAME is the active title; SIZE sorts by size, a second click turns it round.
    click(w, item("browseSort:size"));
    EXPECT_EQ(find().browseRows()->sortField(), "size");
    EXPECT_EQ(shownNames().last(), "Quarterly report for the northern region, final revision approved.pdf");
    click(w, item("browseSort:size"));
    EXPECT_FALSE(find().browseRows()->sortAscending());
    EXPECT_EQ(shownNames().first(), "Quarterly report for the northern region, final revision approved.pdf");
    click(w, item("browseSort:name"));
    EXPECT_EQ(shownNames().first(), "Archive");

    // Ctrl-click ticks; Shift-click ticks the range from there in the shown order.
    click(w, item("browseRow:budget.xlsx"), Qt::ControlModifier);
    click(w, item("browseRow:meeting notes.txt"), Qt::ShiftModifier);
    QStringList ticked;
    for (const auto& e : find().browseRows()->rows())
        if (find().searchSelected().contains(e.file.id) && e.indexed)
            ticked << e.file.name;
    // Indexed folders are selectable too.
    EXPECT_EQ(ticked, (QStringList{"budget.xlsx", "harbour.jpg", "Invoices", "meeting notes.txt"}));
    find().clearSearchSelection();

    // A drag down the tick column ticks every indexed row it passes.
    const QPoint down = item("browseRow:budget.xlsx")->mapToScene(QPointF(18, 27)).toPoint();
    const QPoint up = item("browseRow:meeting notes.txt")->mapToScene(QPointF(18, 27)).toPoint();
    drag(w, down, up);
    EXPECT_EQ(find().searchSelected().size(), 4);
    find().clearSearchSelection();

    // The arrows move the single selection; Return on a folder browses into it.
    find().selectBrowseRow(find().browseRows()->rowOf(docs + "/Archive"));
    item("browsePane")->forceActiveFocus();
    QTest::keyClick(w, Qt::Key_Down);
    settle(50);
    EXPECT_EQ(find().selectedFileObj()->name, "budget.xlsx");
    QTest::keyClick(w, Qt::Key_Up);
    QTest::keyClick(w, Qt::Key_Up);
    settle(50);
    EXPECT_EQ(find().selectedFileObj()->name, "Archive");

    // A single click shows a file's details (a double click the same, once);
    // Escape closes them. Return opens the file through the open path (which
    // shows scripts in Files); Alt+Return shows it in Files.
    QStringList opened, shown;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.name; };
    state->fileActions()->revealInFiles = [&](const QString& path) { shown << QFileInfo(path).fileName(); };
    click(w, item("browseRow:setup.sh"));
    ASSERT_TRUE(state->detail()->detailFile());
    EXPECT_EQ(state->detail()->detailFile()->name, "setup.sh");
    EXPECT_EQ(find().selectedFileObj()->name, "setup.sh");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(state->detail()->detailFile());
    doubleClick(w, item("browseRow:budget.xlsx"));
    settle(100);
    ASSERT_TRUE(state->detail()->detailFile()) << "the second press of a double click does not close the details";
    EXPECT_EQ(state->detail()->detailFile()->name, "budget.xlsx");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(state->detail()->detailFile());
    find().selectBrowseRow(find().browseRows()->rowOf(docs + "/meeting notes.txt"));
    item("browsePane")->forceActiveFocus();
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(state->detail()->detailFile());
    QTest::keyClick(w, Qt::Key_Return, Qt::AltModifier);
    settle(50);
    EXPECT_EQ(opened, QStringList{"meeting notes.txt"});
    EXPECT_EQ(shown, QStringList{"meeting notes.txt"});

    // The right button opens the file's menu.
    click(w, item("browseRow:budget.xlsx"), {}, Qt::RightButton);
    QObject* menu = ShellWindowTest::find<QObject>("browseActionsMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    QTest::keyClick(w, Qt::Key_Escape);
    settle(50);

    // A click on a folder browses into it (a double click too, once); the
    // crumbs and Up lead back.
    doubleClick(w, item("browseRow:Invoices"));
    ASSERT_TRUE(browsing(docs + "/Invoices"));
    settle(200);
    EXPECT_FALSE(state->detail()->detailFile()) << "the second press opened nothing in the folder";
    settle(100);
    EXPECT_TRUE(item("browseCrumb:Invoices"));
    click(w, item("browseUp"));
    ASSERT_TRUE(browsing(docs));
    click(w, item("browseRow:Projects"));
    ASSERT_TRUE(browsing(docs + "/Projects"));
    settle(100);
    click(w, item("browseCrumb:Documents"));
    ASSERT_TRUE(browsing(docs));
    doubleClick(w, item("browseRow:Archive"));
    ASSERT_TRUE(waitUntil([&] { return find().browsePath() == docs + "/Archive" && find().browseEntries().isEmpty(); }));
    settle(100);
    EXPECT_TRUE(item("browseEmpty")->isVisible());
    EXPECT_EQ(textOf("browseEmpty"), "This folder is empty (or not readable).");
    click(w, item("browseHome"));
    ASSERT_TRUE(waitUntil([&] { return !find().browsePath(); }));
}

// Ticked rows bring the bulk bar up over the rows: the count, the actions and
// the close button; it goes when the ticks go. Zip asks for a password and
// a place first.
TEST_F(FindBrowseTest, TickedRowsBringTheBulkBar)
{
    makeTree();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openBrowse(scheme);
        ASSERT_TRUE(w);
        find().chooseLayout("list");
        find().pickSource(docs);
        ASSERT_TRUE(browsing(docs));
        settle(150);
        QQuickItem* bar = item("bulkBar");
        ASSERT_TRUE(bar) << qmlProblems().join("\n").toStdString();
        EXPECT_FALSE(bar->isVisible());

        auto tickThree = [&] {
            for (const char* name : {"budget.xlsx", "harbour.jpg", "meeting notes.txt"})
                click(w, item(QString("browseRow:") + name), Qt::ControlModifier);
            settle(300);
        };
        tickThree();
        ASSERT_EQ(find().searchSelected().size(), 3);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(textOf("bulkCount"), "3 selected");
        for (const char* title : {"Share with AI", "Collection", "Prep for AI", "Compress", "Zip", "Trash"})
            EXPECT_TRUE(item(QString("bulkAction:") + title)) << title;
        // Inside the browse pane, clear of its bottom edge.
        QQuickItem* pane = item("browsePane");
        const QRectF inPane = bar->mapRectToItem(pane, QRectF(0, 0, bar->width(), bar->height()));
        EXPECT_GE(inPane.left(), 0);
        EXPECT_LE(inPane.right(), pane->width());
        EXPECT_LE(inPane.bottom(), pane->height() - 10);
        shots(w, "find-bulk-bar-" + scheme);

        // Zip asks first and keeps the ticks when cancelled.
        click(w, item("bulkAction:Zip"));
        settle(250);
        ASSERT_TRUE(ShellWindowTest::find<QObject>("packageSheet"));
        EXPECT_TRUE(ShellWindowTest::find<QObject>("packageSheet")->property("visible").toBool());
        EXPECT_EQ(textOf("packageLead"),
                  QString::fromUtf8("Bundle 3 items into a single .zip. Leave the password blank for no password — any "
                                    "password you set is saved in Encrypt so you can look it up later."));
        // A password of three characters is refused in the sheet, which stays.
        for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
            QTest::keyClick(w, key);
        click(w, item("packageChoose"));
        settle(100);
        EXPECT_TRUE(item("packageProblem")->isVisible());
        EXPECT_EQ(textOf("packageProblem"), "Password must be at least 4 characters (or blank for none).");
        EXPECT_TRUE(heard(QAccessible::AlertMessage, "Password must be at least 4 characters (or blank for none)."))
            << "a screen reader is not told why";
        EXPECT_TRUE(state->fileActions()->packagePromptOpen());
        if (scheme == "dark")
            shot(w, "find-package-sheet-dark");
        click(w, item("packageCancel"));
        settle(250);
        EXPECT_FALSE(state->fileActions()->packagePromptOpen());
        EXPECT_EQ(find().searchSelected().size(), 3);

        // The close button unticks them all and the bar leaves.
        click(w, item("bulkClose"));
        settle(400);
        EXPECT_TRUE(find().searchSelected().isEmpty());
        EXPECT_FALSE(bar->isVisible());

        tickThree();
        click(w, item("bulkAction:Share with AI"));
        settle(400);
        EXPECT_EQ(state->access()->nominated().size(), 3);
        EXPECT_EQ(state->shell()->toastMsg(), QString("Shared with AI"));
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The zip's save panel takes a typed name followed by Return, as its
// "Package" button does.
TEST_F(FindBrowseTest, ReturnInTheZipSavePanelPackagesUnderTheTypedName)
{
    makeTree();
    QQuickWindow* w = openListOf(docs);
    ASSERT_TRUE(w);
    settle(150);
    click(w, item("browseRow:budget.xlsx"), Qt::ControlModifier);
    settle(300);
    click(w, item("bulkAction:Zip"));
    settle(250);
    click(w, item("packageChoose"));
    settle(300);
    const auto nameField = [w]() -> QQuickItem* {
        QList<QQuickItem*> all;
        visibleNamed(w->contentItem(), "fileNameTextField", all);
        return all.isEmpty() ? nullptr : all.first();
    };
    QQuickItem* field = nameField();
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    field->setProperty("text", QString());
    for (const char c : std::string("typed.zip"))
        QTest::keyClick(w, c);
    QTest::keyClick(w, Qt::Key_Return);
    settle(300);
    EXPECT_FALSE(nameField()) << "the panel is still open";
    const QString zip = state->fileActions()->packageFolder().toLocalFile() + "/typed.zip";
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(zip).size() > 0 && !state->fileActions()->packagePromptOpen(); }, 15000)) << zip.toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FindBrowseTest, ToolbarLayoutIconSizeAndPreview)
{
    makeTree();
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    find().pickSource(docs);
    ASSERT_TRUE(browsing(docs));
    // The toolbar's buttons keep their places whichever layout shows (the
    // grid's icon size has its place in the others too).
    const QStringList fixed = {"browseLayoutList", "browseLayoutGrid", "browseLayoutColumns", "browsePreviewToggle"};
    const auto places = [&] {
        QList<QPointF> out;
        for (const QString& name : fixed)
            out << item(name)->mapToScene(QPointF(0, 0));
        return out;
    };
    const QList<QPointF> listPlaces = places();
    const auto keptPlaces = [&](const char* layout) {
        const QList<QPointF> now = places();
        for (qsizetype i = 0; i < fixed.size(); ++i)
            EXPECT_EQ(now[i], listPlaces[i]) << fixed[i].toStdString() << " in the " << layout;
    };

    click(w, item("browseLayoutGrid"));
    keptPlaces("grid");
    EXPECT_EQ(find().findLayout(), BrowseLayout::grid);
    EXPECT_EQ(Settings().text(SettingsKeys::findLayout), QString("grid"));
    ASSERT_TRUE(item("browseCard:harbour.jpg"));
    const qreal before = item("browseCard:harbour.jpg")->width();
    click(w, item("browseIconLarger"));
    click(w, item("browseIconLarger"));
    EXPECT_DOUBLE_EQ(state->shell()->browseIconScale(), 1.3);
    settle(100);
    EXPECT_GT(item("browseCard:harbour.jpg")->width(), before);
    click(w, item("browseIconSmaller"));
    EXPECT_DOUBLE_EQ(state->shell()->browseIconScale(), 1.15);

    click(w, item("browseLayoutColumns"));
    keptPlaces("columns");
    EXPECT_EQ(Settings().text(SettingsKeys::findLayout), QString("columns"));
    EXPECT_TRUE(item("columnBrowser"));
    click(w, item("browseLayoutList"));
    keptPlaces("list");
    EXPECT_EQ(Settings().text(SettingsKeys::findLayout), QString("list"));

    // The handle: dragging left widens the pane, up to 520.
    QQuickItem* handle = item("browsePreviewHandle");
    ASSERT_TRUE(handle && handle->isVisible());
    const QPoint start = handle->mapToScene(QPointF(2, 200)).toPoint();
    drag(w, start, start - QPoint(100, 0));
    EXPECT_DOUBLE_EQ(state->shell()->browsePreviewWidth(), 460);
    EXPECT_DOUBLE_EQ(Settings().real(SettingsKeys::browsePreviewWidth), 460);
    EXPECT_NEAR(item("browsePreview")->width(), 460, 0.5);

    click(w, item("browsePreviewToggle"));
    EXPECT_FALSE(state->shell()->showBrowsePreview());
    EXPECT_FALSE(item("browsePreview")->isVisible());
    EXPECT_EQ(Settings().flag(SettingsKeys::showBrowsePreview), false);
}

// On a screen smaller than the window's least size the window is as narrow
// as the screen: the preview gives way while the rows would have no room for
// their names, and its button says why it does not open it.
TEST_F(FindBrowseTest, APaneTooNarrowForThePreviewGivesTheRowsItsRoom)
{
    makeTree();
    QQuickWindow* w = openListOf(docs);
    ASSERT_TRUE(w);
    ASSERT_TRUE(state->shell()->showBrowsePreview());
    w->setMinimumSize(QSize(0, 0));
    struct Case {
        QSize size;
        bool preview;
    } cases[] = {{QSize(900, 700), false}, {QSize(1024, 768), false}, {QSize(1180, 760), true}, {QSize(1320, 880), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 × %2").arg(c.size.width()).arg(c.size.height()).toStdString());
        w->resize(c.size);
        settle(250);
        ASSERT_EQ(w->width(), c.size.width());
        QQuickItem* preview = item("browsePreview");
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->isVisible(), c.preview);
        if (preview->isVisible())
            EXPECT_LE(preview->mapToScene(QPointF(preview->width(), 0)).x(), w->width() + 0.5);
        QQuickItem* toggle = item("browsePreviewToggle");
        EXPECT_EQ(toggle->isEnabled(), c.preview);
        EXPECT_TRUE(heard(QAccessible::Button, c.preview ? "Hide preview" : "Preview (needs a wider window)"));
        QQuickItem* name = findItem(item("browseRow:meeting notes.txt"), "browseRowName");
        ASSERT_TRUE(name);
        EXPECT_GE(name->width(), 120) << "the name's room in the row";
        EXPECT_TRUE(state->shell()->showBrowsePreview()) << "the choice is kept for a wider window";
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FindBrowseTest, LongFolderShowsTwoHundredRowsThenCountsTheRest)
{
    const QString big = home.home() + "/Big";
    QList<ScannedFile> rows;
    for (int i = 0; i < 450; ++i) {
        const QString p = QString("%1/file-%2.txt").arg(big).arg(i, 3, 10, QChar('0'));
        writeBytes(p, "x");
        rows << fileEntry(p, 1);
    }
    addFiles(rows);
    Settings().setTextList(SettingsKeys::selectedRoots, {big});
    QQuickWindow* w = openListOf(big);
    ASSERT_TRUE(w);
    settle(200);
    QQuickItem* list = item("browseList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 200);
    EXPECT_EQ(textOf("browseLoadingMore"), "Loading 250 more…") << qmlProblems().join("\n").toStdString();
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle(200);
    EXPECT_EQ(list->property("count").toInt(), 400);
    EXPECT_EQ(textOf("browseLoadingMore"), "Loading 50 more…");
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 399), Q_ARG(int, 1 /* ListView.End */));
    shot(w, "find-browse-long-light");
}

// Mounted cloud drives get their own section, by name; a click browses the
// drive's folder under "Korvane Drives". An offline source shows its cross.
TEST_F(FindBrowseTest, CloudDrivesAndOfflineSources)
{
    makeTree();
    // The sidebar reads the mount table when it shows; the drives below are
    // mounted after that reading has come back (it would otherwise replace them).
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w);
    QSignalSpy refreshed(state->cloud(), &CloudState::refreshed);
    find().setFindBrowse(true);
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() > 0; }));
    settle(300);
    EXPECT_FALSE(item("browseCloudDrives")->isVisible());
    const QString drive = home.home() + "/Korvane Drives/gdrive";
    writeBytes(drive + "/shared.txt", "x");
    state->cloud()->setCloudMounted({"gdrive", "Box"});
    state->search()->setOfflineSourcePaths({home.home() + "/Music"});
    settle(100);
    ASSERT_TRUE(item("browseCloudDrives")->isVisible());
    ASSERT_TRUE(item("browseCloud:Box") && item("browseCloud:gdrive"));
    EXPECT_LT(item("browseCloud:Box")->y(), item("browseCloud:gdrive")->y());
    click(w, item("browseCloud:gdrive"));
    ASSERT_TRUE(browsing(drive)) << find().browsePath().value_or("none").toStdString() << " "
                                 << qmlProblems().join("\n").toStdString();
    EXPECT_TRUE(item("browseSource:Music")->property("offline").toBool());
    EXPECT_FALSE(item("browseSource:Documents")->property("offline").toBool());
    shot(w, "find-browse-cloud-light");
}

TEST_F(FindBrowseTest, DraggingASourceOntoAnotherReordersAndKeepsTheOrder)
{
    makeTree();
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    QQuickItem* documents = item("browseSource:Documents");
    QQuickItem* music = item("browseSource:Music");
    ASSERT_TRUE(documents && music);
    const QPoint from = documents->mapToScene(QPointF(60, documents->height() / 2)).toPoint();
    const QPoint to = music->mapToScene(QPointF(60, music->height() / 2)).toPoint();
    drag(w, from, to);
    QStringList order;
    for (const SuggestedRoot& r : state->sources()->roots())
        if (r.selected)
            order << QFileInfo(SourcesState::rootLocation(r)).fileName();
    EXPECT_EQ(order, (QStringList{"Pictures", "Music", "Documents"}));
    EXPECT_FALSE(find().browsePath()) << "a drag is not a click";
    EXPECT_EQ(Settings().textList(SettingsKeys::selectedRoots).value_or(QStringList()).value(2), docs);
}

// In Browse, as a list, as a grid and in the columns, the menu key opens the selected row's
// menu beside it.
TEST_F(FindBrowseTest, TheMenuKeyOpensTheSelectedRowsMenuInTheListTheGridAndTheColumns)
{
    makeTree();
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    find().pickSource(docs);
    ASSERT_TRUE(browsing(docs));
    // Each list of the screen has its files menu: the entry shown.
    auto shownEntry = [&](const QString& title) -> QQuickItem* {
        for (QQuickItem* it : w->contentItem()->window()->findChildren<QQuickItem*>("menuEntry:" + title))
            if (it->isVisible() && it->window() == w && it->opacity() > 0)
                return it;
        return nullptr;
    };
    QStringList opened;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.name; };
    for (const QString& layout : QStringList{"list", "grid", "columns"}) {
        SCOPED_TRACE(layout.toStdString());
        find().chooseLayout(layout);
        settle(150);
        find().selectBrowseRow(find().browseRows()->rowOf(docs + "/budget.xlsx"));
        item(layout == "columns" ? "columnBrowser" : "browsePane")->forceActiveFocus();
        opened.clear();
        ASSERT_FALSE(shownEntry("Open"));
        QTest::keyClick(w, Qt::Key_Menu);
        settle(150);
        QQuickItem* entry = shownEntry("Open");
        ASSERT_TRUE(entry);
        QTest::mouseClick(w, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
        settle(150);
        EXPECT_EQ(opened, QStringList{"budget.xlsx"});
        EXPECT_FALSE(shownEntry("Open"));
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace

// The columns layout with no folder browsed shows the browse list (the
// toolbar's count is of those rows); a folder opened inside no source, such as
// a mounted cloud drive, adds its column after the one shown.
TEST_F(FindBrowseTest, ColumnsWithoutAFolderShowTheListAndOpeningAFolderAddsAColumn)
{
    makeTree();
    const QString drive = home.home() + "/Korvane Drives/gdrive";
    writeBytes(drive + "/Photos/2024/boat.jpg", "x");
    writeBytes(drive + "/shared.txt", "x");
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openBrowse(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        find().chooseLayout("columns");
        find().pickAllSources();
        ASSERT_TRUE(waitUntil([&] { return !find().browseRows()->rows().isEmpty(); }));
        settle(300);
        EXPECT_FALSE(find().browsePath().has_value());
        EXPECT_FALSE(item("columnBrowser")->isVisible());
        ASSERT_TRUE(item("browseList"));
        EXPECT_TRUE(item("browseList")->isVisible());
        EXPECT_FALSE(item("browseEmpty")->isVisible());
        ASSERT_TRUE(item("browseRow:meeting notes.txt"));
        EXPECT_TRUE(item("browseRow:meeting notes.txt")->isVisible());
        shots(w, "find-browse-columns-all-files-" + scheme);

        // A click on a folder of the list opens the columns.
        click(w, item("browseRow:Invoices"));
        ASSERT_TRUE(browsing(docs + "/Invoices"));
        settle(300);
        EXPECT_TRUE(item("columnBrowser")->isVisible());
        EXPECT_FALSE(item("browseList")->isVisible());
        EXPECT_EQ(find().columns()->paths(), (QStringList{docs, docs + "/Invoices"}));

        state->cloud()->setCloudMounted({"gdrive"});
        settle(100);
        click(w, item("browseCloud:gdrive"));
        ASSERT_TRUE(browsing(drive));
        settle(300);
        EXPECT_EQ(find().columns()->paths(), QStringList{drive});
        QQuickItem* photos = findItem(item("column:gdrive"), "columnRow:Photos");
        ASSERT_TRUE(photos);
        click(w, photos);
        ASSERT_TRUE(browsing(drive + "/Photos"));
        settle(300);
        EXPECT_EQ(find().columns()->paths(), (QStringList{drive, drive + "/Photos"}));
        QQuickItem* year = findItem(item("column:Photos"), "columnRow:2024");
        ASSERT_TRUE(year);
        click(w, year);
        ASSERT_TRUE(browsing(drive + "/Photos/2024"));
        settle(300);
        EXPECT_EQ(find().columns()->paths(), (QStringList{drive, drive + "/Photos", drive + "/Photos/2024"}));
        shots(w, "find-browse-columns-cloud-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The "+" of the sidebar's types header opens the "New type group" sheet;
// "Create group" makes the group and closes the sheet, "Cancel" closes it.
TEST_F(FindBrowseTest, TheTypesHeaderOpensTheNewTypeGroupSheet)
{
    makeTree();
    // The sheet lies on the window's overlay, beside its content item.
    const auto sheetItem = [&](const QString& name) {
        QQuickItem* top = window()->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        return findItem(top, name);
    };
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openBrowse(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QQuickItem* plus = item("newTypeGroupButton");
        ASSERT_TRUE(plus);
        EXPECT_TRUE(plus->isVisible());
        EXPECT_FALSE(sheetItem("addTypeSheet"));
        click(w, plus);
        settle(300);
        QQuickItem* sheet = sheetItem("addTypeSheet");
        ASSERT_TRUE(sheet) << qmlProblems().join("\n").toStdString();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->property("hex").toString(), "1FE6B5") << "the first swatch is chosen";
        const QRectF r = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), w->width());
        shots(w, "find-new-type-group-" + scheme);

        click(w, sheetItem("cancelAddType"));
        settle(300);
        EXPECT_FALSE(sheetItem("addTypeSheet") && sheetItem("addTypeSheet")->isVisible());
        EXPECT_TRUE(state->sources()->customGroups().isEmpty());
        engine.reset();
        stop();
    }

    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    click(w, item("newTypeGroupButton"));
    settle(300);
    QQuickItem* sheet = sheetItem("addTypeSheet");
    ASSERT_TRUE(sheet);
    sheet->setProperty("name", "  Notebooks  ");
    sheet->setProperty("extsRaw", ".IPYNB,, parquet");
    click(w, sheetItem("createGroupButton"));
    settle(300);
    ASSERT_EQ(state->sources()->customGroups().size(), 1);
    EXPECT_EQ(state->sources()->customGroups().first().name, "Notebooks");
    EXPECT_EQ(state->sources()->customGroups().first().exts, (QStringList{"ipynb", "parquet"}));
    EXPECT_FALSE(sheetItem("addTypeSheet") && sheetItem("addTypeSheet")->isVisible());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A type row's right click opens its menu: the group (and, within a source,
// " in " and the source's folder) over a divider, then the three actions in
// their order.
TEST_F(FindBrowseTest, TheTypeMenuNamesItsGroupAndScope)
{
    makeTree();
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "within Documents" : "all sources");
        if (scoped)
            find().pickSource(docs);
        else
            find().pickAllSources();
        settle(300);
        QQuickItem* row = item("browseType:PDF");
        ASSERT_TRUE(row && row->isVisible());
        QTest::mouseClick(w, Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        settle(250);
        QObject* menu = row->findChild<QObject*>("typeMenu:PDF");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->property("opened").toBool());
        QQuickItem* title = menu->findChild<QQuickItem*>("typeMenuTitle");
        ASSERT_TRUE(title && title->isVisible());
        EXPECT_EQ(title->property("text").toString(), scoped ? "PDF in Documents" : "PDF");
        qreal above = title->mapToScene(QPointF(0, 0)).y();
        for (const QString entryTitle : {"Share with AI", "Prep for AI", "Create Korvane bundle (incl. index)"}) {
            QQuickItem* entry = nullptr;
            for (QQuickItem* e : menu->findChildren<QQuickItem*>("menuEntry:" + entryTitle))
                if (e->isVisible())
                    entry = e;
            ASSERT_TRUE(entry) << entryTitle.toStdString();
            const qreal y = entry->mapToScene(QPointF(0, 0)).y();
            EXPECT_GT(y, above) << entryTitle.toStdString();
            above = y;
        }
        if (scoped)
            shot(w, "find-browse-type-menu-light");
        QMetaObject::invokeMethod(menu, "close");
        settle(200);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard, a type group's row in either sidebar opens its menu on
// the Menu key or Shift+F10, at its first action; Escape gives the focus back
// to the row.
TEST_F(FindBrowseTest, ATypeRowsMenuOpensFromTheKeyboard)
{
    makeTree();
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    const auto focusedName = [&] {
        QQuickItem* at = w->activeFocusItem();
        QAccessibleInterface* i = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return i ? i->text(QAccessible::Name) : QString();
    };
    struct Case {
        const char* row;
        const char* menu;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* first;
    };
    for (const Case& c : {Case{"browseType:PDF", "typeMenu:PDF", Qt::Key_Menu, Qt::NoModifier, "Share with AI"},
                          Case{"browseType:PDF", "typeMenu:PDF", Qt::Key_F10, Qt::ShiftModifier, "Share with AI"}}) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(int(c.key)));
        QQuickItem* row = item(c.row);
        ASSERT_TRUE(row && row->isVisible());
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, c.key, c.modifiers);
        QObject* menu = row->findChild<QObject*>(c.menu);
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        settle(100);
        EXPECT_EQ(focusedName(), c.first);
        QTest::keyClick(w, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
        settle(100);
        EXPECT_EQ(w->activeFocusItem(), row);
    }

    // The search sidebar's group row: the Menu key opens its actions.
    find().setFindBrowse(false);
    find().setSearchText("a");
    find().submitSearch();
    QQuickItem* group = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (group = item("typeRow:Documents")) && group->isVisible(); }));
    group->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Menu);
    QObject* menu = group->findChild<QObject*>("typeRowMenu:Documents");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    settle(100);
    EXPECT_EQ(focusedName(), "Prep for AI");
    QTest::keyClick(w, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The search sidebar and the Browse sidebar open and close the same type
// groups: a group opened in one is open in the other.
TEST_F(FindBrowseTest, TheSearchAndBrowseSidebarsShareTheOpenTypeGroups)
{
    makeTree();
    writeBytes(docs + "/agenda.md", "# Agenda\n");
    ScannedFile md = fileEntry(docs + "/agenda.md", 9);
    md.group = TypeGroups::group("md");
    addFiles({md});
    QQuickWindow* w = openBrowse("light");
    ASSERT_TRUE(w);
    QQuickItem* browseRow = item("browseTypeRow:Documents");
    ASSERT_TRUE(browseRow);
    EXPECT_FALSE(browseRow->property("expanded").toBool());
    click(w, item("browseTypeDisclosure:Documents"));
    settle(150);
    EXPECT_TRUE(browseRow->property("expanded").toBool());
    EXPECT_FALSE(browseRow->property("extensions").toList().isEmpty());

    // The search sidebar shows the group open.
    find().setFindBrowse(false);
    find().setSearchText("a");
    find().submitSearch();
    QQuickItem* searchRow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (searchRow = item("typeRow:Documents")) && searchRow->isVisible(); }));
    settle(150);
    EXPECT_TRUE(searchRow->property("expanded").toBool());
    EXPECT_TRUE(item("typeRow:Documents.md") && item("typeRow:Documents.md")->isVisible());
    // Closed there, it is closed in Browse.
    QTest::mouseClick(w, Qt::LeftButton, {}, searchRow->mapToScene(QPointF(7, searchRow->height() / 2)).toPoint());
    settle(150);
    EXPECT_FALSE(item("typeRow:Documents")->property("expanded").toBool());
    find().setFindBrowse(true);
    settle(200);
    ASSERT_TRUE(item("browseTypeRow:Documents"));
    EXPECT_FALSE(item("browseTypeRow:Documents")->property("expanded").toBool());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A drag up or down across the rows themselves (not only the tick column)
// ticks every indexed row from where it began to the row under the pointer,
// opens nothing on the way and leaves the list where it was; a Shift-click
// afterwards extends the range from the drag's first row.
TEST_F(FindBrowseTest, DraggingAcrossTheRowsTicksARange)
{
    makeTree();
    QQuickWindow* w = openListOf(docs);
    ASSERT_TRUE(w);
    settle(150);
    auto ticked = [&] {
        QStringList out;
        for (const auto& e : find().browseRows()->rows())
            if (e.indexed && find().searchSelected().contains(e.file.id))
                out << e.file.name;
        return out;
    };
    auto middleOf = [&](const QString& name) {
        QQuickItem* row = item("browseRow:" + name);
        return row ? row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint() : QPoint();
    };
    QQuickItem* list = item("browseList");
    ASSERT_TRUE(list);
    const qreal top = list->property("contentY").toReal();

    // Down from budget.xlsx over the row not in the index to meeting notes.txt.
    drag(w, middleOf("budget.xlsx"), middleOf("meeting notes.txt"));
    EXPECT_EQ(ticked(), (QStringList{"budget.xlsx", "harbour.jpg", "Invoices", "meeting notes.txt"}));
    EXPECT_FALSE(state->detail()->detailFile()) << "a drag opens no file";
    EXPECT_EQ(find().browsePath(), docs) << "a drag over a folder does not enter it";
    EXPECT_EQ(list->property("contentY").toReal(), top) << "the list does not scroll with the drag";
    EXPECT_TRUE(list->property("interactive").toBool()) << "the list scrolls again after the drag";

    // Shift-click extends from the drag's first row.
    click(w, item("browseRow:Projects"), Qt::ShiftModifier);
    EXPECT_EQ(ticked(), (QStringList{"budget.xlsx", "harbour.jpg", "Invoices", "meeting notes.txt", "Projects"}));

    // Up from harbour.jpg to Archive: the range is just those rows.
    drag(w, middleOf("harbour.jpg"), middleOf("Archive"));
    EXPECT_EQ(ticked(), (QStringList{"Archive", "budget.xlsx", "harbour.jpg"}));

    // Back and forth within one drag: the range follows the pointer.
    QTest::mousePress(w, Qt::LeftButton, {}, middleOf("Invoices"));
    for (const char* over : {"meeting notes.txt", "Projects", "meeting notes.txt"}) {
        const QPoint to = middleOf(over);
        QTest::mouseMove(w, to - QPoint(0, 8));
        settle(20);
        QTest::mouseMove(w, to);
        settle(20);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, middleOf("meeting notes.txt"));
    settle(100);
    EXPECT_EQ(ticked(), (QStringList{"Invoices", "meeting notes.txt"}));
    EXPECT_FALSE(state->detail()->detailFile());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A folder's size cell reads "—" in the list and its card's line "folder" in
// the grid, also once its walk has counted its bytes; a list row takes no tint
// under the pointer.
TEST_F(FindBrowseTest, FoldersShowNoSizeAndRowsNoHoverTint)
{
    makeTree();
    QQuickWindow* w = openListOf(docs);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return find().browseDirectoryFacts().contains(docs + "/Invoices"); }));
    settle(200);
    QQuickItem* invoices = item("browseRow:Invoices");
    ASSERT_TRUE(invoices);
    EXPECT_EQ(findItem(invoices, "browseRowSize")->property("text").toString(), QString::fromUtf8("—"));
    EXPECT_EQ(findItem(item("browseRow:budget.xlsx"), "browseRowSize")->property("text").toString(), "48.0 kB");

    QQuickItem* budget = item("browseRow:budget.xlsx");
    QTest::mouseMove(w, budget->mapToScene(QPointF(budget->width() / 2, budget->height() / 2)).toPoint());
    settle(150);
    EXPECT_EQ(findItem(budget, "browseRowBackground")->property("color").value<QColor>().alpha(), 0);

    find().chooseLayout("grid");
    settle(300);
    ASSERT_TRUE(item("browseCard:Invoices"));
    EXPECT_EQ(findItem(item("browseCard:Invoices"), "browseCardSize")->property("text").toString(), "folder");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
