// Browse's column layout shown alone over a real state object, a real index
// and a real folder tree in the test's home: three folders open, an empty
// folder, clicks, double clicks, the arrow keys, the file menu and the resize
// strip. Light and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the
// screenshots.
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Models/Vesperin.h"
#include "Model/Search/FindState.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"

#include <QQuickView>
#include <QTest>
#include <QThreadPool>

namespace {

// Runs the column layout in a view of its own over a state object, an index and files on disk that
// SetUp creates for each test. A test first browses to a folder, then shows the view, then sends
// mouse and key events and compares the open columns, the selection and the paths recorded in
// `opened`. Listings arrive asynchronously, so settle() has to follow an action that may open a
// column before the columns are read. The view works on the fixture's state through a raw pointer
// and must be gone before that state is.
class ColumnBrowserTest : public AppStateTest {
protected:
    void SetUp() override
    {
        warnings = std::make_unique<WarningLog>();
        projects = home.home() + "/Projects";
        const QList<std::pair<QString, int>> files = {
            {"Korvane/docs/architecture.md", 18'400},
            {"Korvane/docs/roadmap 2027.pdf", 2'350'000},
            {"Korvane/docs/meeting notes from the December planning session with the whole team.txt", 5'200},
            {"Korvane/docs/whiteboard.png", 840'000},
            {"Korvane/docs/empty draft.txt", 0},
            {"Korvane/src/main.cpp", 3'100},
            {"Korvane/src/columns.cpp", 12'800},
            {"Korvane/README.md", 2'200},
            {"Korvane/build.sh", 400},
            {"Garden/seeds.csv", 1'200},
            {"Garden/plan.pdf", 310'000},
            {"Taxes 2025/return.pdf", 420'000},
            {"Taxes 2025/receipts/coffee.jpg", 95'000},
            {"todo.txt", 120},
        };
        QList<ScannedFile> indexed;
        QSet<QString> folders;
        // The files are written at their full stated size, so the disk and the index agree on it.
        for (const auto& [rel, bytes] : files) {
            const QString path = projects + "/" + rel;
            ASSERT_TRUE(writeFile(path, QByteArray(bytes, 'x')));
            ScannedFile f = fileEntry(path, bytes);
            f.group = TypeGroups::group(f.ext);
            indexed << f;
            for (QString dir = QFileInfo(path).path(); dir != projects; dir = QFileInfo(dir).path())
                folders.insert(dir);
        }
        // With no file inside, the loop above can't find this folder, so it is created and listed
        // by hand.
        QDir().mkpath(projects + "/Korvane/assets"); // empty
        folders.insert(projects + "/Korvane/assets");
        // On disk but left out of `indexed`, so docs has one entry that the index doesn't know.
        ASSERT_TRUE(writeFile(projects + "/Korvane/docs/not indexed yet.odt", QByteArray(7000, 'x')));
        for (const QString& d : folders)
            indexed << fileEntry(d, 0, true);
        // The loop over parents stops short of projects itself, so its entry is added here.
        indexed << fileEntry(projects, 0, true);
        addFiles(indexed);
        start();
        // Waits for the workers first, then delivers what they queued for this thread; the other
        // way round, late results would stay undelivered.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Stands in for opening the file on the desktop: the path is just recorded, for the
        // double-click test to compare.
        state->fileActions()->openFile = [this](const ScannedFile& f) { opened << f.path; };
        SuggestedRoot r;
        r.url = QUrl::fromLocalFile(projects);
        r.path = projects;
        r.selected = true;
        state->sources()->setRoots({r});
        find().suppressFilterRefresh = true;
        find().setFindLayout(BrowseLayout::columns);
        find().setFindBrowse(true);
    }

    void TearDown() override
    {
        // The view goes first, while the warning log and the state it was built on still exist.
        view.reset();
        warnings.reset();
        // The palette is one instance for the whole process, so a scheme set by a test would
        // otherwise carry over into the next one.
        Vesperin::instance()->setAppearance("system");
        AppStateTest::TearDown();
    }

    FindState& find() { return *state->find(); }

    // Browses `path` and waits until every column is listed.
    void browse(const QString& path)
    {
        find().browseRoot(path);
        settle();
    }
    void settle()
    {
        // Events are processed on each poll so that finished listings can reach the model. A stack
        // without columns counts as listed. If the wait times out, ASSERT leaves only settle(),
        // and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            ColumnStack* s = find().columns();
            for (int i = 0; i < s->rowCount(); ++i)
                if (!s->data(s->index(i), ColumnStack::LoadedRole).toBool())
                    return false;
            return true;
        }));
        // Other jobs may still be running once the columns are listed; they are finished here and
        // their results get 300 ms to reach the view.
        QThreadPool::globalInstance()->waitForDone();
        settleEvents(300);
    }

    void show(QSize size)
    {
        view = showKorvaneView("ColumnBrowser", state.get(), size);
        ASSERT_TRUE(view);
        view->setColor(Vesperin::instance()->vesperin()); // the Find screen's ground, which the columns lie on
        settleEvents(300);
    }
    void shot(const QString& name)
    {
        settleEvents(300);
        const QImage img = view->grabWindow();
        ASSERT_FALSE(img.isNull());
        keepShot(img, name);
    }

    QQuickItem* item(const QString& name) { return findItem(view->rootObject(), name); }
    // The row `name` of the column of folder `folder` (its last path component).
    QQuickItem* row(const QString& folder, const QString& name)
    {
        // Searching inside one column keeps rows of the same name in different columns apart. A
        // column that isn't open gives null, which click() reports as a failure.
        QQuickItem* column = item("column:" + folder);
        return column ? findItem(column, "columnRow:" + name) : nullptr;
    }
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(target);
        // Scene coordinates are the window's coordinates here, as QTest expects them.
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(view.get(), button, {}, at);
    }
    QStringList columnNames()
    {
        QStringList out;
        ColumnStack* s = find().columns();
        for (int i = 0; i < s->rowCount(); ++i)
            out << s->data(s->index(i), ColumnStack::NameRole).toString();
        return out;
    }

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<WarningLog> warnings;
    QString projects;
    QStringList opened;
};

} // namespace

TEST_F(ColumnBrowserTest, ThreeFoldersOpenAndAnEmptyOne)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Vesperin::instance()->setAppearance(scheme);
        // Two schemes by two widths make four passes, each with a new view.
        for (const auto& [width, label] : {std::pair{1200, "wide"}, std::pair{640, "narrow"}}) {
            browse(projects + "/Korvane/docs");
            find().selectResult(fileEntry(projects + "/Korvane/docs/roadmap 2027.pdf"));
            show(QSize(width, 560));
            ASSERT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "docs"}));
            ASSERT_TRUE(row("docs", "roadmap 2027.pdf"));
            // The newest column is in view, its right edge at the view's.
            QQuickItem* docs = item("column:docs");
            // Taken in scene coordinates, so any scrolling of the columns is included.
            const QRectF shown = docs->mapRectToScene(QRectF(0, 0, docs->width(), docs->height()));
            // One pixel is allowed for rounding. Together with the left edge at 0 or more, this
            // means the whole column is visible, not just its end.
            EXPECT_LE(shown.right(), width + 1);
            EXPECT_GE(shown.left(), 0);
            shot(QString("columns-three-%1-%2").arg(label, scheme));

            // assets is a sibling of docs, so its column takes the place of the docs column in the
            // view already shown.
            browse(projects + "/Korvane/assets");
            ASSERT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "assets"}));
            QQuickItem* empty = findItem(item("column:assets"), "emptyFolder");
            ASSERT_TRUE(empty);
            EXPECT_TRUE(empty->isVisible());
            EXPECT_EQ(empty->property("text").toString(), "Empty folder");
            shot(QString("columns-empty-%1-%2").arg(label, scheme));
            view.reset();
        }
    }
    // Covers the warnings of all four passes; comparing with an empty list makes a failure print
    // the lines themselves.
    EXPECT_EQ(qmlProblemsIn(WarningLog::lines()), QStringList{});
}

TEST_F(ColumnBrowserTest, ClicksDoubleClicksAndKeys)
{
    browse(projects + "/Korvane");
    show(QSize(1100, 520));
    click(row("Korvane", "docs"));
    settle();
    EXPECT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "docs"}));
    EXPECT_EQ(find().selectedFileObj()->name, "docs");

    click(row("Projects", "todo.txt")); // a file of an earlier column keeps the deeper ones
    settle();
    EXPECT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "docs"}));
    EXPECT_EQ(find().selectedFileObj()->name, "todo.txt");

    QQuickItem* script = row("Korvane", "build.sh");
    ASSERT_TRUE(script);
    // Sent directly because click() makes a single click.
    QTest::mouseDClick(view.get(), Qt::LeftButton, {},
                       script->mapToScene(QPointF(script->width() / 2, script->height() / 2)).toPoint());
    settleEvents(100);
    // The exact list also shows that the single clicks before opened nothing and that the double
    // click opened the file once.
    EXPECT_EQ(opened, QStringList{projects + "/Korvane/build.sh"}); // through the app's open path

    // Keys go to the columns once a row was clicked.
    QTest::keyClick(view.get(), Qt::Key_Left); // build.sh is in Korvane's column: Korvane gets selected
    settle();
    EXPECT_EQ(find().selectedFileObj()->name, "Korvane");
    // Korvane is an entry of the Projects column, so selecting it leaves its own column as the
    // deepest and docs closes.
    EXPECT_EQ(columnNames(), (QStringList{"Projects", "Korvane"}));
    QTest::keyClick(view.get(), Qt::Key_Right); // into Korvane: its first entry, the folder assets
    settle();
    EXPECT_EQ(find().selectedFileObj()->name, "assets");
    EXPECT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "assets"}));
    QTest::keyClick(view.get(), Qt::Key_Down);
    settle();
    // Down moves from assets to the next entry of the same column, and the column of docs replaces
    // that of assets.
    EXPECT_EQ(find().selectedFileObj()->name, "docs");
    EXPECT_EQ(columnNames(), (QStringList{"Projects", "Korvane", "docs"}));
    EXPECT_EQ(qmlProblemsIn(WarningLog::lines()), QStringList{});
}

TEST_F(ColumnBrowserTest, RightClickOpensTheFileMenu)
{
    browse(projects + "/Korvane/docs");
    show(QSize(1100, 520));
    click(row("docs", "architecture.md"), Qt::RightButton);
    settleEvents(200);
    QObject* menu = view->rootObject()->findChild<QObject*>("fileActionsMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("opened").toBool());
    // The menu must carry the row under the pointer, as nothing was selected by a left click
    // before.
    EXPECT_EQ(menu->property("file").toMap().value("path").toString(), projects + "/Korvane/docs/architecture.md");
    shot("columns-menu-light");
}

TEST_F(ColumnBrowserTest, DraggingTheStripResizesEveryColumnAndIsKept)
{
    browse(projects + "/Korvane/docs");
    show(QSize(1400, 520));
    QQuickItem* handle = findItem(item("column:Projects"), "columnResizeHandle");
    ASSERT_TRUE(handle);
    auto drag = [&](int dx) {
        // Worked out anew for each drag, since the handle moves with the width of its column.
        const QPoint start = handle->mapToScene(QPointF(2, 100)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
        // Moves in tenths, so 500 goes 50, 100 and so on up to 500, as a hand would drag rather
        // than in one jump.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(view.get(), start + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(dx, 0));
        settleEvents(50);
    };
    drag(500);
    // 420 is the upper limit, which a drag of 500 overshoots.
    EXPECT_EQ(state->shell()->browseColumnWidth(), 420);
    // 420 for the column plus 5 for its strip.
    EXPECT_EQ(item("column:docs")->width(), 425); // the strip follows every column
    EXPECT_EQ(Settings().real(SettingsKeys::browseColumnWidth), 420);
    drag(-100); // a new drag starts from the width reached
    // 420 - 100 = 320: the part of the first drag beyond the limit isn't carried over.
    EXPECT_EQ(state->shell()->browseColumnWidth(), 320);
    drag(-400);
    // 320 - 400 would be -80, so the lower limit of 190 applies.
    EXPECT_EQ(state->shell()->browseColumnWidth(), 190);
    EXPECT_EQ(Settings().real(SettingsKeys::browseColumnWidth), 190);
}
