// The in-window quick-search palette: its keys (through the real key monitor
// on a window), what choosing a row does, the name highlighting and row
// texts, and the palette over a real index in the main window: Ctrl+K, typing
// "pdf", grouped results.
#include "Model/Models/Vesperin.h"
#include "Model/Shell/PaletteKeyMonitor.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Thumbnails/ThumbnailItem.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Shell/QuickAccessTestSupport.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "Model/Models/FormatKit.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QWindow>

namespace {


class PaletteTest : public AppStateTest {
protected:
    AppState& openPalette()
    {
        AppState& st = start();
        const QString docs = home.home() + "/Documents";
        files = {fileEntry(docs + "/plan.pdf", 2048), fileEntry(docs + "/plan.txt", 10), fileEntry(docs + "/plans.xlsx", 0)};
        for (qsizetype i = 0; i < files.size(); ++i) {
            files[i].id = i + 1;
            // On disk, as a file found is (a file gone since is not opened).
            EXPECT_TRUE(writeFile(files[i].path, QByteArray(int(files[i].size), 'x')));
        }
        st.palette()->setPaletteFlat(files);
        st.palette()->setPaletteSelection(0);
        st.palette()->setPaletteOpen(true);
        st.fileActions()->revealInFiles = [this](const QString& path) { revealed << path; };
        QObject::connect(&st, &AppState::activateRequested, [this] { ++activations; });
        return st;
    }

    // Sends a key press to a window, as the window system would.
    static bool press(QWindow& w, int key, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        return QCoreApplication::sendEvent(&w, &e) && e.isAccepted();
    }

    QList<ScannedFile> files;
    QStringList revealed;
    int activations = 0;
    UrlCatcher urls;
};

} // namespace

TEST_F(PaletteTest, TheMonitorTakesOnlyTheFiveKeysAndMovesWithinTheList)
{
    AppState& st = openPalette();
    QWindow window;
    PaletteKeyMonitor monitor;
    monitor.setApp(&st);
    monitor.setActive(true);

    EXPECT_TRUE(press(window, Qt::Key_Up));
    EXPECT_EQ(st.palette()->paletteSelection(), 0); // no wrap-around at the top
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(press(window, Qt::Key_Down));
    EXPECT_EQ(st.palette()->paletteSelection(), 2); // held at the last row
    EXPECT_TRUE(press(window, Qt::Key_Up));
    EXPECT_EQ(st.palette()->paletteSelection(), 1);

    // Typing, Tab, Delete and Ctrl+K pass on to the field and the shortcuts.
    for (auto [key, mods] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_A, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_K, Qt::ControlModifier}})
        EXPECT_FALSE(st.palette()->paletteKey(key, int(mods))) << key;

    EXPECT_TRUE(press(window, Qt::Key_Escape));
    EXPECT_FALSE(st.palette()->paletteOpen());

    // Inactive (the palette is gone), keys behave normally again.
    st.palette()->setPaletteOpen(true);
    monitor.setActive(false);
    press(window, Qt::Key_Down);
    EXPECT_EQ(st.palette()->paletteSelection(), 1);
    EXPECT_TRUE(st.palette()->paletteOpen());
}

TEST_F(PaletteTest, ReturnActsOnTheSelectedRowByModifier)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* expect; // "open", "files", "app"
    };
    const std::vector<Case> cases{
        {Qt::Key_Return, {}, "open"},
        {Qt::Key_Enter, Qt::KeypadModifier, "open"},
        {Qt::Key_Return, Qt::AltModifier, "files"},
        {Qt::Key_Return, Qt::ControlModifier, "app"},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "app"}, // Ctrl wins
    };
    for (const Case& c : cases) {
        AppState& st = openPalette();
        st.palette()->setPaletteSelection(1);
        urls.opened.clear();
        revealed.clear();
        activations = 0;
        EXPECT_TRUE(st.palette()->paletteKey(c.key, int(c.mods)));
        const QString plan = files[1].path;
        const std::string what = c.expect;
        EXPECT_EQ(urls.opened, what == "open" ? QStringList{plan} : QStringList{}) << what;
        EXPECT_EQ(revealed, what == "files" ? QStringList{plan} : QStringList{}) << what;
        if (what == "app") {
            EXPECT_EQ(st.shell()->screen(), AppScreen::find);
            EXPECT_EQ(st.find()->pendingRevealPath(), plan);
            EXPECT_EQ(activations, 1);
        }
        EXPECT_FALSE(st.palette()->paletteOpen()) << what;
        stop();
    }
}

TEST_F(PaletteTest, ReturnWithNothingToPickKeepsThePaletteOpen)
{
    AppState& st = openPalette();
    st.palette()->setPaletteFlat({});
    EXPECT_TRUE(st.palette()->paletteKey(Qt::Key_Return, 0));
    EXPECT_TRUE(st.palette()->paletteOpen());
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(PaletteTest, ClicksOpenOrShowInKorvaneButNeverRevealInFiles)
{
    AppState& st = openPalette();
    st.palette()->paletteClick(2, int(Qt::AltModifier));
    EXPECT_EQ(st.palette()->paletteSelection(), 2);
    EXPECT_EQ(urls.opened, QStringList{files[2].path});
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_FALSE(st.palette()->paletteOpen());

    st.palette()->setPaletteOpen(true);
    st.palette()->paletteClick(0, int(Qt::ControlModifier));
    EXPECT_EQ(st.find()->pendingRevealPath(), files[0].path);
    EXPECT_FALSE(st.palette()->paletteOpen());
}

TEST(PaletteRows, HighlightKindAndFolderLine)
{
    struct Case {
        QString name, query;
        QStringList runs;
    };
    const std::vector<Case> cases{
        {"Quarterly Report.pdf", "report pdf", {"Quarterly ", "Report", ".pdf"}},
        {"reports-report.txt", "REPORT", {"", "report", "s-report.txt"}}, // first occurrence only
        {"Budget.xlsx", "  budget   2024 ", {"", "Budget", ".xlsx"}},
        {"Budget.xlsx", "2024 budget", {"Budget.xlsx", "", ""}}, // only the first word
        {"Budget.xlsx", "   ", {"Budget.xlsx", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteState::highlightRuns(c.name, c.query), c.runs) << c.query.toStdString();

    ScannedFile f;
    EXPECT_EQ(PaletteState::paletteKind(f), "File");
    f.isPackage = true;
    EXPECT_EQ(PaletteState::paletteKind(f), "Package");
    f.group = "Applications";
    EXPECT_EQ(PaletteState::paletteKind(f), "Applications");
}

TEST_F(PaletteTest, FolderLineShowsTheHomeFolderAsTilde)
{
    openPalette();
    const FormatKit& format = *FormatKit::instance(); // what the rows call
    EXPECT_EQ(format.folderLine(home.home() + "/Documents/plan.pdf"), "~/Documents");
    EXPECT_EQ(format.folderLine("/srv/share/plan.pdf"), "/srv/share");
}

// The palette over a real index: Ctrl+K in the main window opens it, typing
// "pdf" shows the top hit and the titled groups, Down moves the selection
// without reaching the field, and Escape closes it.
// A screen reader or another assistive tool sets the field's text outright,
// with no key: that text is the query all the same.
TEST_F(PaletteTest, TextAnAssistiveToolSetsIsTheQuery)
{
    AppState& st = openPalette();
    QAccessible::setActive(true);
    QQuickView view;
    useKorvaneModules(*view.engine());
    AppState::setQmlInstance(&st);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 820);
    view.setSource(korvaneView("SpotlightPalette"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    QQuickItem* field = findItem(&view, "paletteField");
    ASSERT_TRUE(field);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(heard && heard->role() == QAccessible::EditableText);
    EXPECT_EQ(heard->text(QAccessible::Name), "Quick Search");
    for (const QString text : {"plan", "café 東京", ""}) {
        heard->setText(QAccessible::Value, text);
        ASSERT_EQ(field->property("text").toString(), text);
        EXPECT_EQ(st.palette()->paletteQuery(), text);
    }
}

TEST_F(PaletteTest, CtrlKAndTypingShowGroupedResultsInTheWindow)
{
    const QString docs = home.home() + "/Documents";
    QList<ScannedFile> rows;
    for (const QString name : {"pdf-guide.pdf", "annual.pdf", "scan.pdf", "notes.txt"}) {
        ScannedFile f = fileEntry(docs + "/" + name, 4096);
        f.group = name.endsWith(".pdf") ? "PDF" : "Documents";
        rows << f;
    }
    addFiles(rows);
    const QString apps = home.root() + "/applications";
    for (const QString name : {"PDF Viewer", "PDF Arranger", "Text Editor"})
        ASSERT_TRUE(writeFile(apps + "/" + QString(name).remove(' ') + ".desktop",
                              QString("[Desktop Entry]\nType=Application\nName=%1\nExec=/usr/bin/true\n").arg(name).toUtf8()));
    Settings().setBool("korvane.onboarded", true);
    AppState& st = start();
    st.shell()->finishLaunch();
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    st.apps()->setApps(DesktopApps::load({apps}));
    ASSERT_EQ(st.apps()->apps().size(), 3);

    // Ctrl+K in the main window opens the palette.
    {
        QQmlApplicationEngine engine;
        useKorvaneModules(engine);
        AppState::setQmlInstance(&st);
        engine.load(korvaneView("RedesignRoot"));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* main = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(main);
        main->requestActivate();
        waitUntil([&] { return main->isExposed(); }, 2000);
        press(*main, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(st.palette()->paletteOpen());
    }

    // The palette view as the window's overlay layer shows it.
    QQuickView view;
    useKorvaneModules(*view.engine());
    AppState::setQmlInstance(&st);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 820);
    view.setSource(korvaneView("SpotlightPalette"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    view.requestActivate();
    QQuickWindow* window = &view;
    QQuickItem* field = findItem(window, "paletteField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, 2000));
    for (QChar c : QString("pdf")) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window, &k);
    }
    EXPECT_EQ(st.palette()->paletteQuery(), "pdf");
    timers->advance(120); // the quiet period after the last edit
    ASSERT_TRUE(waitUntil([&] { return st.palette()->paletteTotal() == 5; })) // two applications, three PDFs
        << st.palette()->paletteTotal();

    auto header = [&](const QString& title) { return findItem(window, "paletteHeader:" + title); };
    ASSERT_TRUE(waitUntil([&] { return header("PDF") != nullptr; }));
    ASSERT_TRUE(st.palette()->paletteTopHit());
    EXPECT_EQ(st.palette()->paletteTopHit()->ext, "app"); // the applications come first
    ASSERT_TRUE(header("Applications"));
    EXPECT_EQ(header("Applications")->property("text").toString(), QString("APPLICATIONS  \u00b7  1"));
    EXPECT_EQ(header("PDF")->property("text").toString(), QString("PDF  \u00b7  3"));
    EXPECT_FALSE(header("Documents"));
    // Laid out in group order once the window has polished its items.
    EXPECT_TRUE(waitUntil([&] { return header("Applications")->mapToScene({0, 0}).y() < header("PDF")->mapToScene({0, 0}).y(); }, 3000));
    EXPECT_TRUE(findItem(window, "paletteRow:4"));
    EXPECT_EQ(findItem(window, "paletteTotal")->property("text").toString(), "5");

    press(*window, Qt::Key_Down);
    EXPECT_EQ(st.palette()->paletteSelection(), 1);
    EXPECT_EQ(field->property("text").toString(), "pdf"); // the key did not reach the field
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(st.palette()->paletteOpen());
}


namespace {

// The palette alone in a window of the main window's size, in an appearance.
class PaletteViewTest : public PaletteTest {
protected:
    QQuickView* showPalette(const QString& scheme, QSize size = {1320, 880})
    {
        Vesperin::instance()->setAppearance(scheme);
        view = showKorvaneView("SpotlightPalette", state.get(), size);
        if (view)
            waitUntil([&] { return view->isExposed(); }, 2000);
        return view.get();
    }

    void TearDown() override
    {
        view.reset();
        Vesperin::instance()->setAppearance("system");
        PaletteTest::TearDown();
    }

    static void settle(int ms) { settleEvents(ms); }

    // A real picture file of one colour, as the index lists it.
    ScannedFile picture(const QString& name, QColor color)
    {
        const QString path = home.home() + "/Pictures/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(color);
        EXPECT_TRUE(img.save(path));
        ScannedFile f = fileEntry(path, QFileInfo(path).size());
        f.group = "Images";
        return f;
    }

    std::unique_ptr<QQuickView> view;
};

QQuickItem* thumbnailIn(QQuickItem* from)
{
    if (!from)
        return nullptr;
    if (from->inherits("ThumbnailItem"))
        return from;
    for (QQuickItem* c : from->childItems())
        if (QQuickItem* hit = thumbnailIn(c))
            return hit;
    return nullptr;
}

} // namespace

// A row that stays on screen while its file changes (the top hit when the
// query moves on) shows the new file's thumbnail, not the old one.
TEST_F(PaletteViewTest, TopHitRowShowsTheThumbnailOfItsNewFile)
{
    AppState& st = openPalette();
    const ScannedFile red = picture("red.png", Qt::red);
    const ScannedFile blue = picture("blue.png", Qt::blue);
    st.palette()->setPaletteFlat({red});
    st.palette()->setPaletteTopHit(red);
    QQuickView* shown = showPalette("light");
    ASSERT_TRUE(shown);
    QQuickView& v = *shown;
    QQuickItem* row = findItem(&v, "paletteRow:0");
    ASSERT_TRUE(row);
    auto* thumb = qobject_cast<ThumbnailItem*>(thumbnailIn(row));
    ASSERT_TRUE(thumb);
    auto centre = [&] { return thumb->image().pixelColor(thumb->image().rect().center()); };
    ASSERT_TRUE(waitUntil([&] { return thumb->hasImage(); }, 5000));
    EXPECT_EQ(centre(), QColor(Qt::red));

    st.palette()->setPaletteFlat({blue});
    st.palette()->setPaletteTopHit(blue);
    settle(20);
    ASSERT_EQ(thumbnailIn(findItem(&v, "paletteRow:0")), thumb) << "the row is the same item";
    EXPECT_TRUE(waitUntil([&] { return thumb->hasImage() && centre() == QColor(Qt::blue); }, 5000))
        << thumb->requestKey().toStdString();
}

// At the default and the narrowest window size, no text of a row or of the
// footer reaches past the card's edges.
TEST_F(PaletteViewTest, RowsAndFooterStayInsideTheCard)
{
    AppState& st = openPalette();
    const QString docs = home.home() + "/Documents";
    QList<ScannedFile> rows{fileEntry(docs + "/Quarterly report for the northern region, final revision (approved by finance).pdf", 73'400'000),
                         fileEntry(docs + "/plan.pdf", 2048), fileEntry(docs + "/notes.txt", 10)};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].id = i + 1;
        rows[i].group = "PDF";
    }
    st.palette()->setPaletteFlat(rows);
    st.palette()->setPaletteTopHit(rows[0]);
    AppStateTypes::PaletteGroup pdfs;
    pdfs.title = "PDF";
    pdfs.items = {rows[1], rows[2]};
    st.palette()->setPaletteGroups({pdfs});
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QSize size : {QSize(1320, 880), QSize(1180, 760)}) {
            QQuickView* shown = showPalette(scheme, size);
            ASSERT_TRUE(shown);
            QQuickView& v = *shown;
            QQuickItem* card = findItem(&v, "paletteCard");
            ASSERT_TRUE(card);
            settle(300);
            QList<std::pair<QString, QRectF>> texts;
            visibleTexts(card, card, texts);
            EXPECT_GT(texts.size(), 10);
            for (const auto& [text, r] : texts) {
                EXPECT_GE(r.left(), 0) << text.toStdString();
                EXPECT_LE(r.right(), card->width() - 8) << text.toStdString() << " reaches " << r.right()
                                                         << " of " << card->width();
            }
            keepShot(&v, QString("palette-%1-%2").arg(scheme, size.width() > 1200 ? "wide" : "narrow"));
            view.reset();
        }
    }
}

// A row of the palette drags its file out, and a right click on it opens the
// file's menu instead of opening the file; the menu's actions work.
TEST_F(PaletteTest, ARowDragsItsFileAndOpensItsMenuOnARightClick)
{
    AppState& st = openPalette();
    ASSERT_TRUE(writeFile(files[0].path, "plan"));
    st.palette()->setPaletteTopHit(files[0]);
    QQuickView view;
    useKorvaneModules(*view.engine());
    AppState::setQmlInstance(&st);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 820);
    view.setSource(korvaneView("SpotlightPalette"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    view.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return view.isExposed(); }));
    QQuickItem* first = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (first = findItem(&view, "paletteRow:0")) && first->height() > 0; }));

    QList<QUrl> dragged;
    ASSERT_TRUE(QMetaObject::invokeMethod(first, "dragUrls", Q_RETURN_ARG(QList<QUrl>, dragged)));
    EXPECT_EQ(dragged, QList<QUrl>{QUrl::fromLocalFile(files[0].path)});

    QObject* menu = view.rootObject()->findChild<QObject*>("paletteFileMenu");
    ASSERT_TRUE(menu);
    QTest::mouseClick(&view, Qt::RightButton, {}, first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_TRUE(urls.opened.isEmpty()) << "a right click opens nothing";
    EXPECT_TRUE(st.palette()->paletteOpen());

    QQuickItem* copyPath = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (copyPath = findItem(&view, "menuEntry:Copy path")) && copyPath->isVisible(); }));
    QTest::mouseClick(&view, Qt::LeftButton, {}, copyPath->mapToScene(QPointF(20, copyPath->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !menu->property("opened").toBool(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), files[0].path);
}

namespace {

// A group of `count` PDFs named `stem`-N, shown under a top hit (the first).
void showPdfs(AppState& st, const QString& folder, const QString& stem, int count, qint64 firstId)
{
    QList<ScannedFile> rows;
    for (int i = 0; i < count; ++i) {
        ScannedFile f = fileEntry(QString("%1/%2-%3.pdf").arg(folder, stem).arg(i), 1000 + i);
        f.id = firstId + i;
        f.group = "PDF";
        rows << f;
    }
    st.palette()->setPaletteFlat(rows);
    st.palette()->setPaletteTopHit(rows[0]);
    AppStateTypes::PaletteGroup pdfs;
    pdfs.title = "PDF";
    pdfs.items = rows.mid(1);
    st.palette()->setPaletteGroups({pdfs});
    st.palette()->setPaletteSelection(0);
}

// The row of the palette under a point of the window.
int rowAt(QQuickWindow* w, QPointF at, int rows)
{
    for (int i = 0; i < rows; ++i)
        if (QQuickItem* r = findItem(w, "paletteRow:" + QString::number(i)))
            if (r->isVisible() && r->mapRectToScene(r->boundingRect()).contains(at))
                return i;
    return -1;
}

} // namespace

// Only a pointer that moves chooses a row. Results that arrive, and rows the
// keys scroll, under a pointer at rest leave the keys' choice alone (Return
// would otherwise open whatever happened to come under the pointer), and a
// row the pointer chose is not scrolled to.
TEST_F(PaletteViewTest, APointerAtRestChoosesNoRow)
{
    AppState& st = openPalette();
    const QString docs = home.home() + "/Documents";
    showPdfs(st, docs, "plan", 30, 1);
    QQuickView* v = showPalette("light");
    ASSERT_TRUE(v);
    settle(300);
    QQuickItem* list = findItem(v, "paletteList");
    ASSERT_TRUE(list);

    // The pointer moves onto a row: that row is chosen.
    QQuickItem* third = findItem(v, "paletteRow:3");
    ASSERT_TRUE(third);
    const QPoint at = third->mapToScene(QPointF(third->width() / 2, third->height() / 2)).toPoint();
    QTest::mouseMove(v, at - QPoint(4, 2));
    QTest::mouseMove(v, at);
    settle(100);
    ASSERT_EQ(st.palette()->paletteSelection(), 3);

    // New results come under the pointer at rest: the first row stays chosen.
    showPdfs(st, docs, "report", 30, 100);
    settle(400);
    EXPECT_EQ(st.palette()->paletteSelection(), 0) << "new rows under a pointer at rest";

    // The keys go far down the list, which scrolls rows under the pointer.
    for (int i = 0; i < 14; ++i)
        press(*v, Qt::Key_Down);
    settle(500);
    EXPECT_EQ(st.palette()->paletteSelection(), 14) << "rows scrolled under a pointer at rest";
    const qreal scrolled = list->property("contentY").toReal();
    EXPECT_GT(scrolled, 0);

    // The pointer moves a little: the row under it is chosen, and the list
    // stays where it is.
    const QPoint moved = at + QPoint(3, 1);
    QTest::mouseMove(v, moved);
    settle(400);
    const int under = rowAt(v, moved, 30);
    ASSERT_GE(under, 0);
    EXPECT_NE(under, 14);
    EXPECT_EQ(st.palette()->paletteSelection(), under);
    EXPECT_EQ(list->property("contentY").toReal(), scrolled) << "scrolled to the row the pointer chose";
}

// The palette opens on the last query, chosen whole: typing replaces it.
TEST_F(PaletteViewTest, TypingReplacesTheLastQuery)
{
    AppState& st = openPalette();
    st.palette()->setPaletteQuery("plan");
    QQuickView* v = showPalette("dark");
    ASSERT_TRUE(v);
    QQuickItem* field = findItem(v, "paletteField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, 2000));
    EXPECT_EQ(field->property("text").toString(), "plan");
    EXPECT_EQ(field->property("selectedText").toString(), "plan");
    QTest::keyClick(v, Qt::Key_R);
    EXPECT_EQ(st.palette()->paletteQuery(), "r");
}

namespace {

// The rows a screen reader was told to follow (a focus event on each), by
// name, and whether each read as focused then.
QList<std::pair<QString, bool>> g_followed;
void recordFollowed(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface && iface->role() == QAccessible::ListItem)
        g_followed.append({iface->text(QAccessible::Name), iface->state().focused});
}

} // namespace

// The keys stay in the field while the arrows choose a row, so a screen
// reader is told of each row they reach (which reads as focused), and of the
// first row anew when the results change; opening says nothing of the rows
// (the field is what is heard), and a query with no results is an alert.
TEST_F(PaletteViewTest, AScreenReaderFollowsTheRowTheArrowsChoose)
{
    AppState& st = openPalette();
    const QString docs = home.home() + "/Documents";
    st.palette()->setPaletteQuery("plan");
    showPdfs(st, docs, "plan", 5, 1);
    // As a screen reader listening makes it: Qt sends its events.
    QPlatformAccessibility* listening = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_TRUE(listening);
    listening->setActive(true);
    g_followed.clear();
    QAccessible::installUpdateHandler(recordFollowed);
    const auto restore = qScopeGuard([] {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    });
    QQuickView* v = showPalette("light");
    ASSERT_TRUE(v);
    QQuickItem* field = findItem(v, "paletteField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, 2000));
    settle(200);
    EXPECT_TRUE(g_followed.isEmpty()) << g_followed.value(0).first.toStdString();

    using Heard = QList<std::pair<QString, bool>>;
    for (const auto& [key, row] : {std::pair{Qt::Key_Down, "plan-1.pdf"}, {Qt::Key_Down, "plan-2.pdf"},
                                   {Qt::Key_Up, "plan-1.pdf"}}) {
        g_followed.clear();
        press(*v, key);
        settle(100);
        EXPECT_EQ(g_followed, (Heard{{row, true}})) << row;
        EXPECT_TRUE(field->hasActiveFocus()) << "the keys left the field";
    }

    // New results: the first row, chosen again, is told.
    g_followed.clear();
    st.palette()->setPaletteQuery("report");
    showPdfs(st, docs, "report", 3, 100);
    settle(200);
    EXPECT_EQ(g_followed, (Heard{{"report-0.pdf", true}}));

    // Nothing found: no row to follow, and the line that says so is an alert.
    st.palette()->setPaletteQuery("zz");
    st.palette()->setPaletteFlat({});
    st.palette()->setPaletteTopHit(std::nullopt);
    st.palette()->setPaletteGroups({});
    settle(200);
    QQuickItem* none = findItem(v, "paletteNoMatches");
    ASSERT_TRUE(none && none->isVisible());
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(none);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->role(), QAccessible::AlertMessage);
    EXPECT_EQ(said->text(QAccessible::Name), "No matches");
}
