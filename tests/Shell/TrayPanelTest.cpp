// The tray's quick-search panel: the staggered reveal of its rows, the
// pointer highlight, what Return, clicks and "Open in Korvane" do, where the
// panel goes, and the controller showing and hiding a new panel each time.
#include "Model/Shell/AppIcon.h"
#include "Model/Shell/QuickPanel.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Shell/TrayController.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/Shell/QuickAccessTestSupport.h"
#include "tests/support/QmlModule.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace {


class TrayPanelTest : public AppStateTest {
protected:
    AppState& startWithFiles()
    {
        const QString docs = home.home() + "/Documents";
        const QList<ScannedFile> files{fileEntry(docs + "/invoice-march.pdf", 900),
                                       fileEntry(docs + "/invoice-april.pdf", 800),
                                       fileEntry(docs + "/invoices.xlsx", 0), fileEntry(docs + "/holiday.jpg", 5)};
        // On disk, as files found are (a file gone since is not opened).
        for (const ScannedFile& f : files)
            EXPECT_TRUE(writeFile(f.path, QByteArray(int(f.size), 'x')));
        addFiles(files);
        AppState& st = start();
        st.apps()->folders = {home.root() + "/no-apps"};
        waitUntil([&] { return st.facts()->ftsReady(); });
        QObject::connect(&st, &AppState::activateRequested, [this] { ++activations; });
        return st;
    }
    UrlCatcher urls;
    int activations = 0;
};

QStringList names(const FileRowModel* rows)
{
    QStringList out;
    for (const ScannedFile& f : rows->files())
        out << f.name;
    return out;
}

// Types `text` and waits for its rows, searched on the pool, to arrive.
bool typeAndWait(QuickPanel& panel, const QString& text)
{
    QSignalSpy arrived(&panel, &QuickPanel::resultsChanged);
    panel.setText(text);
    return !arrived.isEmpty() || arrived.wait(10000);
}

} // namespace

TEST_F(TrayPanelTest, RowsAreRevealedOneAfterAnotherAndANewQueryStartsOver)
{
    AppState& st = startWithFiles();
    QuickPanel panel(st, timers);
    ASSERT_TRUE(typeAndWait(panel, "invoice"));
    ASSERT_EQ(panel.results()->count(), 3);
    EXPECT_EQ(panel.revealedCount(), 0);
    timers->advance(0);
    EXPECT_EQ(panel.revealedCount(), 1);
    timers->advance(23);
    EXPECT_EQ(panel.revealedCount(), 1);
    timers->advance(1);
    EXPECT_EQ(panel.revealedCount(), 2);

    // A keystroke mid-reveal: the new rows start hidden and go from the first.
    ASSERT_TRUE(typeAndWait(panel, "invoices"));
    ASSERT_GT(panel.results()->count(), 0);
    EXPECT_EQ(panel.revealedCount(), 0);
    timers->advance(0);
    EXPECT_EQ(panel.revealedCount(), 1);
    timers->advance(240);
    EXPECT_EQ(panel.revealedCount(), panel.results()->count()); // all rows of the new query, no more

    // Reduced motion: everything at once; a blank query shows nothing.
    panel.setReduceMotion(true);
    ASSERT_TRUE(typeAndWait(panel, "invoice"));
    EXPECT_EQ(panel.revealedCount(), 3);
    panel.setText("   ");
    EXPECT_EQ(panel.results()->count(), 0);
}

// The rows are searched on the pool and shown when they arrive; a query typed
// since drops an older search's rows, and a blank one clears at once.
TEST_F(TrayPanelTest, OnlyTheNewestQuerysRowsAreShown)
{
    AppState& st = startWithFiles();
    auto exec = std::make_shared<ManualExecutor>();
    st.search()->executor = exec;
    QuickPanel panel(st, timers);
    panel.setReduceMotion(true);
    panel.setText("invoice");
    const size_t first = exec->jobs.size() - 1;
    panel.setText("holiday");
    EXPECT_EQ(panel.results()->count(), 0) << "nothing is searched on the UI thread";
    ASSERT_EQ(exec->jobs.size(), first + 2);
    exec->finish(first + 1);
    EXPECT_EQ(names(panel.results()), QStringList{"holiday.jpg"});
    exec->finish(first);
    EXPECT_EQ(names(panel.results()), QStringList{"holiday.jpg"});

    panel.setText("invoice");
    const size_t pending = exec->jobs.size() - 1;
    panel.setText(" ");
    EXPECT_EQ(panel.results()->count(), 0);
    exec->finish(pending);
    EXPECT_EQ(panel.results()->count(), 0);
}

TEST_F(TrayPanelTest, TheFirstRowIsHighlightedUntilThePointerRestsOnAnother)
{
    AppState& st = startWithFiles();
    QuickPanel panel(st, timers);
    ASSERT_TRUE(typeAndWait(panel, "invoice"));
    EXPECT_TRUE(panel.isHighlighted(0));
    panel.hover(2, true);
    EXPECT_FALSE(panel.isHighlighted(0));
    EXPECT_TRUE(panel.isHighlighted(2));
    panel.hover(1, true);  // entering the next row before leaving the last
    panel.hover(2, false); // leaving a row another has taken changes nothing
    EXPECT_TRUE(panel.isHighlighted(1));
    panel.hover(1, false);
    EXPECT_TRUE(panel.isHighlighted(0));
    panel.hover(1, true);
    ASSERT_TRUE(typeAndWait(panel, "invoices")); // every query highlights its first row again
    EXPECT_TRUE(panel.isHighlighted(0));
}

TEST_F(TrayPanelTest, ReturnClicksAndOpenInKorvane)
{
    AppState& st = startWithFiles();
    QuickPanel panel(st, timers);
    int closes = 0, handOvers = 0;
    QObject::connect(&panel, &QuickPanel::closeRequested, [&] { ++closes; });
    QObject::connect(&panel, &QuickPanel::openAppRequested, [&] { ++handOvers; });

    panel.openTop(); // no rows: nothing, the panel stays
    EXPECT_EQ(closes, 0);

    ASSERT_TRUE(typeAndWait(panel, "invoice"));
    const QStringList rows = names(panel.results());
    panel.hover(2, true);
    panel.openTop(); // the first row, whatever the pointer highlights
    EXPECT_EQ(urls.opened, QStringList{home.home() + "/Documents/" + rows[0]});
    EXPECT_EQ(closes, 1);

    panel.click(1, int(Qt::NoModifier));
    EXPECT_EQ(urls.opened.last(), home.home() + "/Documents/" + rows[1]);
    panel.click(2, int(Qt::ControlModifier)); // shows it in Korvane instead
    EXPECT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(st.find()->pendingRevealPath(), home.home() + "/Documents/" + rows[2]);
    EXPECT_EQ(st.shell()->screen(), AppScreen::find);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(closes, 3);

    // An empty field still carries its (empty) query over to Find.
    QuickPanel fresh(st, timers);
    QObject::connect(&fresh, &QuickPanel::openAppRequested, [&] { ++handOvers; });
    st.find()->setSearchText("old");
    fresh.openInKorvane();
    EXPECT_EQ(st.find()->searchText(), "");
    EXPECT_EQ(handOvers, 1);
}

// A missing video thumbnailer found at start is said under the rows whose
// pictures it would make, and nothing is said when it is there.
TEST_F(TrayPanelTest, AMissingThumbnailerIsSaidUnderTheRows)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    const QString message = "ffmpegthumbnailer is not installed; videos show their type badge.";
    const QVariantList saved = ShellKit::instance()->resourceProblems();
    ShellKit::instance()->setResourceProblems(
        {QVariantMap{{"feature", "Fonts"}, {"message", "The Inter font is not installed."}},
         QVariantMap{{"feature", "Thumbnails"}, {"message", message}}});
    TrayController tray(st, engine, korvaneView("TrayPanel"));

    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    ASSERT_TRUE(typeAndWait(*tray.search(), "invoice"));
    QQuickItem* note = findItem(tray.panel(), "trayThumbnailNote");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->property("text").toString(), message);
    EXPECT_TRUE(note->isVisible());

    ShellKit::instance()->setResourceProblems({});
    tray.toggle();
    tray.toggle();
    ASSERT_TRUE(typeAndWait(*tray.search(), "invoice"));
    note = findItem(tray.panel(), "trayThumbnailNote");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());
    ShellKit::instance()->setResourceProblems(saved);
}

TEST(TrayPanelPlace, CentredOnTheScreenUnderThePointer)
{
    const QList<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    const QSize size(560, 440);
    EXPECT_EQ(TrayController::panelOrigin(screens, {100, 100}, QRect(0, 0, 1920, 1080), size), QPoint(680, 320));
    EXPECT_EQ(TrayController::panelOrigin(screens, {3000, 1400}, QRect(0, 0, 1920, 1080), size), QPoint(2920, 500));
    // The pointer on no screen: the fallback; no screen at all: nothing.
    EXPECT_EQ(TrayController::panelOrigin(screens, {-50, -50}, QRect(0, 0, 1920, 1080), size), QPoint(680, 320));
    EXPECT_EQ(TrayController::panelOrigin({}, {0, 0}, std::nullopt, size), std::nullopt);
}

TEST_F(TrayPanelTest, TheControllerTogglesANewPanelEachTime)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    // Test programs run a widgets application, so the tray item exists.
    EXPECT_TRUE(tray.hasTrayIcon());
    EXPECT_EQ(Settings().flag("korvane.menuBarPositionSeeded"), true);

    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    QQuickWindow* first = tray.panel();
    EXPECT_EQ(first->title(), "Korvane Quick Search");
    EXPECT_EQ(first->size(), QSize(560, 440));
    auto* field = findItem(first, "trayField");
    ASSERT_TRUE(field);
    field->setProperty("text", "invoice");
    ASSERT_TRUE(typeAndWait(*tray.search(), "invoice"));
    EXPECT_EQ(tray.search()->results()->count(), 3);

    tray.toggle();
    EXPECT_FALSE(tray.panelVisible());
    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    EXPECT_TRUE(tray.search()->text().isEmpty()); // nothing of the last showing survives
    EXPECT_EQ(findItem(tray.panel(), "trayField")->property("text").toString(), "");

    // "Open in Korvane" hides the panel and brings the main window to Find.
    st.shell()->setScreen(AppScreen::home);
    tray.search()->openInKorvane();
    EXPECT_FALSE(tray.panelVisible());
    EXPECT_EQ(st.shell()->screen(), AppScreen::find);
    EXPECT_EQ(activations, 1);
}


// A panel closed just before the controller goes (its deletion still waiting
// for the event loop) goes with the controller, while the engine that made it
// is there: left behind, it outlived the engine, and a screen reader's
// adoption of its texts later asked the dead engine for their properties.
TEST_F(TrayPanelTest, APanelClosedJustBeforeTheControllerGoesDoesNotOutliveIt)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    QPointer<QQuickWindow> closed;
    {
        TrayController tray(st, engine, korvaneView("TrayPanel"));
        tray.toggle();
        ASSERT_TRUE(tray.panelVisible());
        closed = tray.panel();
        tray.toggle();
        ASSERT_FALSE(tray.panelVisible());
        ASSERT_TRUE(closed) << "(a closed panel is deleted once the event loop runs)";
    }
    EXPECT_FALSE(closed) << "the closed panel outlived its controller";
}

// The tray item shows the window's own icon (as the application sets it at
// start): one set of the icon's drawn sizes, read and held once, not a copy
// of every size for each.
TEST_F(TrayPanelTest, TheTrayItemHoldsTheWindowsIconRatherThanACopy)
{
    AppState& st = startWithFiles();
    const QIcon before = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(AppIcon::icon());
    QQmlEngine engine;
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    auto* item = tray.findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->icon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
    QGuiApplication::setWindowIcon(before);
}

// The press that closes the panel may take its focus first (the shortcut's
// key grab, a click on the tray item): the panel closes on losing the focus,
// and the press's toggle that follows opens no new panel. A toggle once that
// moment has passed opens one, as does a toggle after any other close.
TEST_F(TrayPanelTest, ThePressThatTookThePanelsFocusDoesNotOpenItAgain)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    QWindow elsewhere;
    elsewhere.resize(200, 200);
    elsewhere.show();

    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    ASSERT_TRUE(waitUntil([&] { return tray.panel()->isActive(); }));
    elsewhere.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !tray.panelVisible(); })) << "the panel closes on losing the focus";
    tray.toggle();
    EXPECT_FALSE(tray.panelVisible()) << "the press that took the focus opened the panel again";
    tray.toggle();
    EXPECT_TRUE(tray.panelVisible()) << "the next press opens it";

    // Closed on losing the focus, then a toggle once the moment has passed.
    ASSERT_TRUE(waitUntil([&] { return tray.panel()->isActive(); }));
    elsewhere.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !tray.panelVisible(); }));
    timers->advance(TrayController::focusLossGraceMs);
    tray.toggle();
    EXPECT_TRUE(tray.panelVisible()) << "a press well after the close opens the panel";

    // Closed by a toggle: the next toggle opens at once.
    tray.toggle();
    ASSERT_FALSE(tray.panelVisible());
    tray.toggle();
    EXPECT_TRUE(tray.panelVisible());
    tray.closePanel();
}

// A row of the panel drags its file out, and a right click on it opens the
// file's menu (whose actions work) while the panel stays open.
TEST_F(TrayPanelTest, ARowDragsItsFileAndOpensItsMenuOnARightClick)
{
    const QString march = home.home() + "/Documents/invoice-march.pdf";
    ASSERT_TRUE(writeFile(march, "march"));
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    AppState::setQmlInstance(&st);
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    QQuickWindow* w = tray.panel();
    tray.search()->setReduceMotion(true);
    findItem(w, "trayField")->setProperty("text", "invoice-march");
    ASSERT_TRUE(typeAndWait(*tray.search(), "invoice-march"));
    ASSERT_TRUE(waitUntil([&] { return findItem(w, "trayRow:0") != nullptr; }));
    QQuickItem* row = findItem(w, "trayRow:0");

    QList<QUrl> dragged;
    QQuickItem* drag = findItem(row, "trayRowDrag");
    ASSERT_TRUE(drag);
    ASSERT_TRUE(QMetaObject::invokeMethod(drag, "dragUrls", Q_RETURN_ARG(QList<QUrl>, dragged)));
    EXPECT_EQ(dragged, QList<QUrl>{QUrl::fromLocalFile(march)});

    QObject* menu = w->findChild<QObject*>("fileActionsMenu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(w->property("menuOpen").toBool());
    QTest::mouseClick(w, Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_TRUE(w->property("menuOpen").toBool()) << "the panel keeps itself open for its menu";
    EXPECT_TRUE(urls.opened.isEmpty()) << "a right click opens nothing";
    EXPECT_TRUE(tray.panelVisible());

    QQuickItem* copyPath = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (copyPath = findItem(w, "menuEntry:Copy path")) && copyPath->isVisible(); }));
    QTest::mouseClick(w, Qt::LeftButton, {}, copyPath->mapToScene(QPointF(20, copyPath->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !menu->property("opened").toBool(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), march);
}

// To a screen reader the panel is its named field, the rows by their files'
// names and "Open in Korvane"; Tab goes from the field to the button, rings
// it, and comes back round to the field.
// A screen reader or another assistive tool sets the field's text outright,
// with no key: the panel searches that text, and no "No matches" stands
// over the files it finds.
TEST_F(TrayPanelTest, TextAnAssistiveToolSetsIsSearched)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    AppState::setQmlInstance(&st);
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    QQuickWindow* w = tray.panel();
    QAccessible::setActive(true);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(findItem(w, "trayField"));
    ASSERT_TRUE(field && field->role() == QAccessible::EditableText);
    QSignalSpy arrived(tray.search(), &QuickPanel::resultsChanged);
    field->setText(QAccessible::Value, "invoice");
    EXPECT_EQ(tray.search()->text(), "invoice");
    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(10000));
    EXPECT_EQ(names(tray.search()->results()).size(), 3) << names(tray.search()->results()).join(", ").toStdString();
}

TEST_F(TrayPanelTest, AScreenReaderAndTheKeyboardReachTheFieldTheRowsAndTheButton)
{
    AppState& st = startWithFiles();
    QQmlEngine engine;
    useKorvaneModules(engine);
    AppState::setQmlInstance(&st);
    TrayController tray(st, engine, korvaneView("TrayPanel"));
    tray.toggle();
    ASSERT_TRUE(tray.panelVisible());
    QQuickWindow* w = tray.panel();
    tray.search()->setReduceMotion(true);
    QAccessible::setActive(true);
    findItem(w, "trayField")->setProperty("text", "invoice");
    ASSERT_TRUE(typeAndWait(*tray.search(), "invoice"));
    ASSERT_TRUE(waitUntil([&] { return findItem(w, "trayRow:1") != nullptr; }));

    QStringList unnamed;
    QStringList rows;
    QString fieldName;
    bool button = false;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface, int depth) {
        if (!iface || !iface->isValid() || depth > 60)
            return;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* c = iface->child(i);
            if (!c || c->state().invisible)
                continue;
            const QString name = c->text(QAccessible::Name);
            switch (c->role()) {
            case QAccessible::EditableText: fieldName = name; break;
            case QAccessible::ListItem: rows << name; break;
            case QAccessible::Button: button = button || name == "Open in Korvane"; break;
            default: break;
            }
            if ((c->role() == QAccessible::EditableText || c->role() == QAccessible::ListItem
                 || c->role() == QAccessible::Button)
                && name.trimmed().isEmpty())
                unnamed << QString("role 0x%1 %2").arg(int(c->role()), 0, 16).arg(c->object() ? c->object()->objectName() : "");
            walk(c, depth + 1);
        }
    };
    // (The rows fade in one after another.)
    EXPECT_TRUE(waitUntil([&] {
        unnamed.clear();
        rows.clear();
        walk(QAccessible::queryAccessibleInterface(w), 0);
        return rows.size() == 3;
    })) << rows.join(", ").toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    EXPECT_EQ(fieldName, "Quick Search");
    EXPECT_TRUE(rows.contains("invoice-march.pdf")) << rows.join(", ").toStdString();
    EXPECT_TRUE(button);

    QQuickItem* field = findItem(w, "trayField");
    ASSERT_TRUE(waitUntil([&] { return w->activeFocusItem() == field; })) << "the panel opens with its field in focus";
    // Tab: the highlighted row's reveal button, "Open in Korvane", and back
    // to the field; each button shows its ring.
    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(w, Qt::Key_Tab);
        settleEvents(60);
        QQuickItem* at = w->activeFocusItem();
        ASSERT_TRUE(at);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(at);
        stops << (iface ? iface->text(QAccessible::Name) : QString());
        if (at == field)
            continue;
        bool ringed = false;
        for (QQuickItem* c : at->childItems())
            ringed = ringed || (c->objectName() == "focusRing" && c->isVisible());
        EXPECT_TRUE(ringed) << "no focus ring on " << stops.last().toStdString();
    }
    const QString top = QAccessible::queryAccessibleInterface(findItem(w, "trayRow:0"))->text(QAccessible::Name);
    EXPECT_EQ(stops, (QStringList{"Reveal " + top + " in Korvane", "Open in Korvane", "Quick Search"}));

    // Escape from a button puts the panel away, as it does from the field.
    QTest::keyClick(w, Qt::Key_Tab);
    QTest::keyClick(w, Qt::Key_Tab);
    settleEvents(60);
    ASSERT_EQ(w->activeFocusItem(), findItem(w, "openInKorvane"));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !tray.panelVisible(); }));
}
