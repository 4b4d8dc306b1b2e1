// The questions asked before anything is shared with outside assistants: a
// link's share request in the main window and "Share with AI" on a source
// card, rendered offscreen over a real state object and index, in light and
// dark, wide and narrow. Set KORVANE_SHOTS_DIR to keep the screenshots.
#include "Model/Models/Vesperin.h"
#include "tests/support/QuickItems.h"
#include "Model/Shell/ShellKit.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"

#include <QAccessible>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickView>
#include <QTest>

#include <functional>

namespace {

class SharingSheetsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // Created before any QML is loaded, so that warnings given while loading are there for
        // qmlProblems() to find.
        warnings = std::make_unique<WarningLog>();
        h = home.home();
        // The key file is on disk and in the index like the others. When it is absent from the
        // shared paths, that is the sharing rules at work and not a file nobody knew of.
        for (const QString& f : {h + "/Docs/a.txt", h + "/Docs/sub/b.txt", h + "/.ssh/id_rsa"})
            ASSERT_TRUE(writeFile(f, "x"));
        // The entries with `true` are folders, so the index holds two folders and three files; the
        // counts in the tests rest on this.
        addFiles({fileEntry(h + "/Docs", 0, true), fileEntry(h + "/Docs/a.txt"), fileEntry(h + "/Docs/sub", 0, true),
                  fileEntry(h + "/Docs/sub/b.txt"), fileEntry(h + "/.ssh/id_rsa")});
        Settings().setBool("korvane.onboarded", true);
    }

    // The view and engine go before the base class tears down, because their QML refers to the
    // state's objects. The log goes after them, and the process-wide appearance is put back to
    // "system".
    void TearDown() override
    {
        view.reset();
        engine.reset();
        warnings.reset();
        Vesperin::instance()->setAppearance("system");
        AppStateTest::TearDown();
    }

    // Must run after start(), as it uses `state`, and before any QML is loaded into the engine, so
    // that the modules and the state object are in place when the first bindings run.
    void prepare(const QString& appearance, QQmlEngine& e)
    {
        // The main window follows the saved appearance.
        state->shell()->setAppearance(appearance);
        // Set directly as well, because a card shown alone has no main window to carry the saved
        // appearance over.
        Vesperin::instance()->setAppearance(appearance);
        useKorvaneModules(e);
        AppState::setQmlInstance(state.get());
    }

    // Returns null when nothing could be loaded or the root is not a window. The engine owns the
    // window, so the pointer is good until `engine` is reset.
    QQuickWindow* openMainWindow(const QString& appearance)
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        prepare(appearance, *engine);
        engine->load(korvaneView("RedesignRoot"));
        if (engine->rootObjects().isEmpty())
            return nullptr;
        state->shell()->setLaunching(false);
        settleEvents(50);
        return qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    }

    // Replaces the view of an earlier call, and its card with it, so items from before must not be
    // used again. The returned root belongs to the new view.
    QQuickItem* showCard(const QString& appearance, int width)
    {
        view = std::make_unique<QQuickView>();
        prepare(appearance, *view->engine());
        // The card is stretched to the view, so `width` is the width it is laid out in.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, 560);
        view->setSource(korvaneView("SourceCard"));
        if (view->status() != QQuickView::Ready) {
            // The ASSERT macros need a function returning void; this one returns a pointer, so it
            // records the failure and gives back null.
            ADD_FAILURE() << view->errors().value(0).toString().toStdString();
            return nullptr;
        }
        view->show();
        settleEvents(50);
        return view->rootObject();
    }

    // Without kept screenshots a frame is still drawn, so the scene is rendered on every run and
    // problems that show only in drawing can reach the log.
    void shot(QQuickWindow* w, const QString& name)
    {
        if (!keepingShots()) {
            settleQuiet(300);
            drawFrame(w);
            return;
        }
        settleEvents(300);
        const QImage img = w->grabWindow();
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        keepShot(img, name);
    }

    // Reads the table as one string, sorted by the inner SELECT so that lists can be compared
    // directly. The empty case is handled apart because splitting an empty string would give a
    // list with one empty entry. A path containing "|" would come apart here.
    QStringList sharedPaths()
    {
        const QString all = dbText("SELECT group_concat(path, '|') FROM (SELECT path FROM mcp_exposure ORDER BY path)");
        return all.isEmpty() ? QStringList{} : all.split('|');
    }

    QStringList qmlProblems() const { return qmlProblemsIn(WarningLog::lines()); }

    // What a screen reader reads of the window's shown objects, one line
    // each: "role name" and ", description" when there is one (the stock
    // controls asked to say what they are first, as with a screen reader
    // running).
    QStringList readOut(QQuickWindow* w)
    {
        QAccessible::setActive(true);
        settleEvents(50);
        QStringList lines;
        const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface, int depth) {
            for (int i = 0; iface && depth < 80 && i < iface->childCount(); ++i) {
                QAccessibleInterface* child = iface->child(i);
                if (!child || child->state().invisible)
                    continue;
                const QString description = child->text(QAccessible::Description);
                lines << QString("0x%1 %2%3")
                             .arg(int(child->role()), 0, 16)
                             .arg(child->text(QAccessible::Name), description.isEmpty() ? QString() : ", " + description);
                walk(child, depth + 1);
            }
        };
        walk(QAccessible::queryAccessibleInterface(w), 0);
        return lines;
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<WarningLog> warnings;
    QString h;
};

} // namespace

TEST_F(SharingSheetsTest, ALinkShareIsShownAndSharesOnlyWhenConfirmed)
{
    const QString link = "korvane://share?path=" + QUrl::toPercentEncoding(h + "/Docs") + "&path="
                         + QUrl::toPercentEncoding(h + "/.ssh/id_rsa");
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        start();
        QQuickWindow* w = openMainWindow(scheme);
        ASSERT_TRUE(w) << WarningLog::lines().join("\n").toStdString();
        QObject* sheet = engine->rootObjects().first()->findChild<QObject*>("linkShareSheet");
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->property("visible").toBool());

        struct Size {
            const char* name;
            int width, height;
        };
        for (const Size& size : {Size{"wide", 1600, 1000}, Size{"narrow", 1180, 760}}) {
            w->resize(size.width, size.height);
            state->links()->handleIncomingLink(link);
            settleEvents(250);
            ASSERT_TRUE(sheet->property("visible").toBool()) << size.name;
            QQuickItem* title = findItem(w, "linkShareTitle");
            ASSERT_TRUE(title);
            EXPECT_EQ(title->property("text").toString(), "Share with your assistant?");
            EXPECT_TRUE(findItem(w, "linkShareLead")->property("text").toString().contains("these 2 items"));
            EXPECT_TRUE(findItem(w, "linkShareNote")->property("text").toString().endsWith("1 item above stays private."));
            QQuickItem* paths = findItem(w, "linkSharePaths");
            ASSERT_TRUE(paths);
            EXPECT_EQ(paths->property("count").toInt(), 2);
            // A screen reader hears what is asked and each item asked for,
            // the private one marked, not only the two buttons.
            const QStringList heard = readOut(w);
            const auto hears = [&](QAccessible::Role role, const QString& text) {
                return heard.contains(QString("0x%1 %2").arg(int(role), 0, 16).arg(text));
            };
            EXPECT_TRUE(hears(QAccessible::StaticText, findItem(w, "linkShareLead")->property("text").toString()))
                << heard.join("\n").toStdString();
            EXPECT_TRUE(hears(QAccessible::ListItem, "~/Docs")) << heard.join("\n").toStdString();
            EXPECT_TRUE(hears(QAccessible::ListItem, "~/.ssh/id_rsa, never shared")) << heard.join("\n").toStdString();
            EXPECT_TRUE(hears(QAccessible::StaticText, findItem(w, "linkShareNote")->property("text").toString()))
                << heard.join("\n").toStdString();
            // The sheet fits the window.
            EXPECT_LE(sheet->property("width").toDouble(), size.width - 48);
            shot(w, QStringLiteral("link-share-%1-%2").arg(scheme, size.name));

            // Cancel and Escape (a dismissal) share nothing.
            QMetaObject::invokeMethod(findItem(w, "linkShareCancel"), "clicked");
            // The sheet closes with its exit animation, slower on a busy machine.
            EXPECT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
            EXPECT_FALSE(state->linkShare()->linkShareOpen());
            state->links()->handleIncomingLink(link);
            settleEvents(250);
            ASSERT_TRUE(sheet->property("visible").toBool());
            QMetaObject::invokeMethod(sheet, "close");
            EXPECT_TRUE(waitUntil([&] { return !state->linkShare()->linkShareOpen() && !sheet->property("visible").toBool(); }));
            EXPECT_TRUE(sharedPaths().isEmpty());
        }

        // Many paths scroll inside the sheet, which stays within the window.
        QString many = "korvane://share?";
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("path=%1/Docs/file-%2.txt&").arg(h).arg(i);
        state->links()->handleIncomingLink(many);
        settleEvents(250);
        EXPECT_EQ(findItem(w, "linkSharePaths")->property("count").toInt(), 40);
        EXPECT_LE(findItem(w, "linkSharePaths")->height(), 6 * 30);
        EXPECT_LE(sheet->property("height").toDouble(), w->height() - 48);
        shot(w, "link-share-many-" + scheme);
        state->linkShare()->cancelLinkShare();
        settleEvents(250);

        // Share: the folder and its files, never the key.
        state->links()->handleIncomingLink(link);
        settleEvents(250);
        QMetaObject::invokeMethod(findItem(w, "linkShareConfirm"), "clicked");
        EXPECT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        EXPECT_FALSE(state->linkShare()->linkShareOpen());
        EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs", h + "/Docs/a.txt", h + "/Docs/sub", h + "/Docs/sub/b.txt"}));
        EXPECT_EQ(state->shell()->finderToast(), QString("Added 2 files to the MCP allow list"));
        // The result line shows over the window, above a toast showing then.
        settleEvents(100);
        QQuickItem* line = findItem(w, "finderToast");
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->property("message").toString(), state->shell()->finderToast().value_or(QString()));

        // A page that would not open is said in the line.
        state->links()->linkActions.openProviderApp = [](const QString&, std::function<void(bool)> done) { done(false); };
        state->links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(h + "/Docs/a.txt")
                                  + "&provider=claude");
        settleEvents(250);
        QMetaObject::invokeMethod(findItem(w, "linkShareConfirm"), "clicked");
        EXPECT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        state->shell()->flashToast(QStringLiteral("Global shortcut turned off"));
        settleEvents(150);
        EXPECT_TRUE(line->property("message").toString().contains(QString::fromUtf8("couldn't open Claude")))
            << line->property("message").toString().toStdString();
        EXPECT_GT(line->property("lift").toDouble(), 0) << "it sits above the general toast";
        // The first-visit card of the step the share leads to keeps above
        // both lines (the line lifted over the toast came over its button).
        state->shell()->setInfoPopupStep(FlowStep::connect);
        settleEvents(100);
        QQuickItem* card = findItem(w, "infoPopupCard");
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isVisible());
        const auto onScreen = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        for (const char* toast : {"finderToast", "toast"}) {
            QQuickItem* pill = findItem(findItem(w, toast), "toastPill");
            ASSERT_TRUE(pill) << toast;
            EXPECT_TRUE(pill->isVisible()) << toast;
            EXPECT_FALSE(onScreen(card).intersects(onScreen(pill))) << toast << " under the card";
        }
        shot(w, "link-share-result-" + scheme);
        state->shell()->dismissInfoPopup();
        timers->advance(6000);
        settleEvents(100);
        EXPECT_FALSE(line->isVisible());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
        execOnStore("DELETE FROM mcp_exposure");
    }
}

// A link may ask for more items than the sheet's list shows at once. Every one
// is reached from the keys before the answer: the list is a stop of Tab (after
// "Share", before "Cancel"), the arrows, Page Down, End and Home walk its
// rows, and the row the keys are on is scrolled into view, ringed and told to
// a screen reader by its path, the private one as never shared.
TEST_F(SharingSheetsTest, EveryItemOfALongLinkIsReachedFromTheKeys)
{
    QString link = "korvane://share?";
    for (int i = 0; i < 24; ++i)
        link += QStringLiteral("path=%1&").arg(QString::fromUtf8(QUrl::toPercentEncoding(
            h + QStringLiteral("/Docs/r\u00e9sum\u00e9 %1 \u65e5\u672c.txt").arg(i, 2, 10, QLatin1Char('0')))));
    link += "path=" + QUrl::toPercentEncoding(h + "/.ssh/id_rsa");
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(scheme.toStdString());
        start();
        QQuickWindow* w = openMainWindow(scheme);
        ASSERT_TRUE(w) << WarningLog::lines().join("\n").toStdString();
        w->resize(1180, 760);
        w->show();
        settleEvents(100);
        state->links()->handleIncomingLink(link);
        QObject* sheet = engine->rootObjects().first()->findChild<QObject*>("linkShareSheet");
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        settleEvents(150);
        QQuickItem* list = findItem(w, "linkSharePaths");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->property("count").toInt(), 25);

        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(w, k, mods);
            settleEvents(120);
        };
        const auto focused = [&] { return w->activeFocusItem(); };
        const auto heard = [&]() -> QString {
            QAccessible::setActive(true);
            QAccessibleInterface* iface = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
            if (!iface)
                return {};
            const QString description = iface->text(QAccessible::Description);
            return iface->text(QAccessible::Name) + (description.isEmpty() ? QString() : ", " + description);
        };
        const auto ringedInView = [&] {
            QQuickItem* row = focused();
            bool ringed = false;
            for (QQuickItem* c : row ? row->childItems() : QList<QQuickItem*>{})
                ringed = ringed || (c->objectName() == "focusRing" && c->isVisible());
            const QRectF at = row ? row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height())) : QRectF();
            return ringed && at.top() >= -0.5 && at.bottom() <= list->height() + 0.5;
        };
        const QString first = QString::fromUtf8("~/Docs/r\u00e9sum\u00e9 00 \u65e5\u672c.txt");

        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->objectName(), "linkShareCancel");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->objectName(), "linkSharePath");
        EXPECT_EQ(heard(), first);
        EXPECT_TRUE(ringedInView());
        key(Qt::Key_Down);
        EXPECT_EQ(heard(), QString::fromUtf8("~/Docs/r\u00e9sum\u00e9 01 \u65e5\u672c.txt"));
        key(Qt::Key_PageDown);
        EXPECT_EQ(list->property("currentIndex").toInt(), 6);
        EXPECT_TRUE(ringedInView()) << heard().toStdString();
        // The last item, far below what the list showed, is the private one.
        key(Qt::Key_End);
        EXPECT_EQ(heard(), "~/.ssh/id_rsa, never shared");
        EXPECT_TRUE(ringedInView());
        shot(w, "link-share-keys-" + scheme);
        key(Qt::Key_Up);
        EXPECT_EQ(heard(), QString::fromUtf8("~/Docs/r\u00e9sum\u00e9 23 \u65e5\u672c.txt"));
        EXPECT_TRUE(ringedInView());
        key(Qt::Key_Home);
        EXPECT_EQ(heard(), first);
        EXPECT_TRUE(ringedInView());
        // Tab goes on to the answers and comes round to the list.
        key(Qt::Key_Tab);
        EXPECT_EQ(focused()->objectName(), "linkShareCancel");
        key(Qt::Key_Tab);
        EXPECT_EQ(focused()->objectName(), "linkShareConfirm");
        key(Qt::Key_Tab);
        EXPECT_EQ(focused()->objectName(), "linkSharePath");
        // Walking the list answers nothing: Escape still shares nothing.
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        EXPECT_FALSE(state->linkShare()->linkShareOpen());
        EXPECT_TRUE(sharedPaths().isEmpty());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// "Share with AI" on a source card asks in a sheet of the app's own: a
// dialog named "Share with AI" whose two buttons are named and reached by
// Tab, the keys starting (ringed) on "Share". Return on "Share" shares the
// source; Escape, and Return on "Cancel", share nothing.
TEST_F(SharingSheetsTest, ShareWithAIOnASourceCardCountsFilesAndShares)
{
    int shares = 0;
    // Fires the menu entry's signal without opening the menu, then waits for `opened`, which a
    // popup reports only after its enter animation. Returns null on failure, so callers assert the
    // result.
    const auto ask = [&](QQuickItem* card) -> QObject* {
        QObject* share = card->findChild<QObject*>("shareWithAI");
        EXPECT_TRUE(share);
        if (!share)
            return nullptr;
        QMetaObject::invokeMethod(share, "triggered");
        QObject* sheet = card->findChild<QObject*>("shareConfirm");
        EXPECT_TRUE(sheet);
        if (!sheet || !waitUntil([&] { return sheet->property("opened").toBool(); }))
            return nullptr;
        settleEvents(100);
        return sheet;
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view.get(), k, mods);
        settleEvents(60);
    };
    // Gives the name a screen reader would be told for the focused item, or an empty string when
    // nothing has the focus.
    const auto focusedName = [&] {
        QQuickItem* at = view->activeFocusItem();
        QAccessibleInterface* iface = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    // Looks for the ring among the focused item's direct children only; a ring nested deeper would
    // not be found.
    const auto ringed = [&] {
        QQuickItem* at = view->activeFocusItem();
        for (QQuickItem* c : at ? at->childItems() : QList<QQuickItem*>{})
            if (c->objectName() == "focusRing" && c->isVisible())
                return true;
        return false;
    };
    // Waits on `visible` and not `opened`, as a popup stays visible until its exit animation is
    // over.
    const auto closed = [&](QObject* sheet) {
        return waitUntil([&] { return !sheet->property("visible").toBool(); });
    };

    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        start();
        // Connected anew in each round, because every start() makes a new state with its own
        // access object.
        QObject::connect(state->access(), &AccessState::sourceShared, [&] { ++shares; });
        for (const int width : {420, 300}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 wide").arg(scheme).arg(width).toStdString());
            QQuickItem* card = showCard(scheme, width);
            ASSERT_TRUE(card);
            card->setProperty("root", QVariantMap{{"name", "Docs"}, {"path", h + "/Docs"}, {"icon", "folder.fill"}});
            card->setProperty("isIndexed", true);
            settleEvents(50);

            // An indexed source offers library health narrowed to it and the
            // folder-archive sheet.
            QObject* menu = card->findChild<QObject*>("sourceMenu");
            ASSERT_TRUE(menu);
            // Items inside a closed popup count as not visible, so the menu has to be open while
            // its entries are checked.
            QMetaObject::invokeMethod(menu, "open");
            settleEvents(100);
            for (const char* offered : {"optimiseSource", "archiveSource"}) {
                QObject* entry = card->findChild<QObject*>(offered);
                ASSERT_TRUE(entry) << offered;
                EXPECT_TRUE(entry->property("visible").toBool()) << offered;
            }
            QMetaObject::invokeMethod(menu, "close");
            settleEvents(100);
            QMetaObject::invokeMethod(card->findChild<QObject*>("archiveSource"), "triggered");
            settleEvents(50);
            EXPECT_TRUE(state->compression()->archiveSheetOpen());
            // Put back at once, so the archive sheet is not still wanted when the share question
            // opens.
            state->compression()->setArchiveSheetOpen(false);
            QMetaObject::invokeMethod(card->findChild<QObject*>("optimiseSource"), "triggered");
            settleEvents(50);
            EXPECT_EQ(state->cleanup()->libraryScope().value_or(QString()), h + "/Docs");
            EXPECT_EQ(state->shell()->screen(), AppScreen::library);
            // Clears the scope so that the next width has to set it again; a value left over would
            // let the check pass by itself.
            state->cleanup()->clearLibraryScope();

            QObject* sheet = ask(card);
            ASSERT_TRUE(sheet);
            // Two files: the folder's own row and its subfolder are not counted.
            QObject* question = sheet->findChild<QObject*>("shareQuestion");
            ASSERT_TRUE(question);
            EXPECT_EQ(question->property("text").toString(), QString::fromUtf8("Share 2 files of “Docs” with AI assistants?"));
            // The card fits the window.
            EXPECT_LE(sheet->property("width").toDouble(), width - 32);

            // Announced as a dialog by its title, holding its two buttons
            // (the stock controls asked to say what they are, as they are
            // with a screen reader running).
            QAccessible::setActive(true);
            // Gives the controls time to fill in names and roles after accessibility was switched
            // on.
            settleEvents(50);
            QAccessibleInterface* dialog = nullptr;
            QStringList buttons;
            // Walks the accessibility tree depth first. `inDialog` turns true below the dialog
            // named "Share with AI", so buttons elsewhere on the card are not collected. It is a
            // std::function because it calls itself.
            const std::function<void(QAccessibleInterface*, bool)> walk = [&](QAccessibleInterface* iface, bool inDialog) {
                for (int i = 0; iface && i < iface->childCount(); ++i) {
                    QAccessibleInterface* child = iface->child(i);
                    // Skipping an invisible element skips all below it too, which keeps closed
                    // menus and sheets out of the result.
                    if (!child || child->state().invisible)
                        continue;
                    // (A stock dialog's frame is named by the dialog's
                    // title once a screen reader runs: it is read there.)
                    QString name = child->text(QAccessible::Name);
                    // Runs only while the name is empty: climbs the object's parents and takes the
                    // title of the first QQuickDialog that has one.
                    for (QObject* p = child->object(); name.isEmpty() && p; p = p->parent())
                        if (p->inherits("QQuickDialog"))
                            name = p->property("title").toString();
                    const bool isDialog = child->role() == QAccessible::Dialog && name == "Share with AI";
                    if (isDialog)
                        dialog = child;
                    if (inDialog && child->role() == QAccessible::Button)
                        buttons << child->text(QAccessible::Name);
                    walk(child, inDialog || isDialog);
                }
            };
            walk(QAccessible::queryAccessibleInterface(view.get()), false);
            EXPECT_TRUE(dialog) << "no dialog named \"Share with AI\"";
            // The list keeps the order of the walk, so this checks the order of the two buttons as
            // well as their names.
            EXPECT_EQ(buttons, (QStringList{"Share", "Cancel"}));

            // The keys start on "Share", ringed; Tab goes to "Cancel" and
            // comes round, both ways.
            EXPECT_EQ(focusedName(), "Share");
            EXPECT_TRUE(ringed()) << "no ring on " << focusedName().toStdString();
            shot(view.get(), QStringLiteral("source-share-%1-%2").arg(scheme, width > 400 ? "wide" : "narrow"));
            key(Qt::Key_Tab);
            EXPECT_EQ(focusedName(), "Cancel");
            EXPECT_TRUE(ringed()) << "no ring on " << focusedName().toStdString();
            key(Qt::Key_Tab);
            EXPECT_EQ(focusedName(), "Share");
            // With two buttons both directions lead to the other one: Shift+Tab from "Share", the
            // first, wraps round to "Cancel".
            key(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(focusedName(), "Cancel");

            // Escape puts it away; nothing is shared.
            key(Qt::Key_Escape);
            EXPECT_TRUE(closed(sheet)) << "Escape left it open";
            // Waits a little longer before looking, so that a share written late would still be
            // caught.
            settleEvents(200);
            EXPECT_TRUE(sharedPaths().isEmpty());
            view.reset();
        }

        // A fresh card for the Return checks, at one width only; the layout was covered by the
        // loop above.
        QQuickItem* card = showCard(scheme, 420);
        ASSERT_TRUE(card);
        card->setProperty("root", QVariantMap{{"name", "Docs"}, {"path", h + "/Docs"}, {"icon", "folder.fill"}});
        card->setProperty("isIndexed", true);
        // Return on "Cancel" shares nothing.
        QObject* sheet = ask(card);
        ASSERT_TRUE(sheet);
        key(Qt::Key_Tab);
        // An ASSERT, because Return on the wrong button would share the folder and spoil all that
        // follows.
        ASSERT_EQ(focusedName(), "Cancel");
        key(Qt::Key_Return);
        EXPECT_TRUE(closed(sheet)) << "Cancel left it open";
        settleEvents(200);
        EXPECT_EQ(shares, 0);
        EXPECT_TRUE(sharedPaths().isEmpty());
        // Return on "Share" shares the source's folder and files.
        ASSERT_EQ(ask(card), sheet);
        // The sheet was last closed with the focus on "Cancel"; opened again, it must start on
        // "Share".
        ASSERT_EQ(focusedName(), "Share");
        key(Qt::Key_Return);
        EXPECT_TRUE(closed(sheet)) << "Share left it open";
        // The sheet may be gone before the share is done, so the signal is waited for; the table
        // and toast are read only after it.
        ASSERT_TRUE(waitUntil([&] { return shares == 1; }));
        EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs", h + "/Docs/a.txt", h + "/Docs/sub", h + "/Docs/sub/b.txt"}));
        EXPECT_EQ(state->shell()->toastMsg(), QString::fromUtf8("Shared “Docs” with AI"));

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        view.reset();
        stop();
        // The counter outlives the state, so it is set back for the dark round, which expects 0
        // and then 1 again.
        shares = 0;
        execOnStore("DELETE FROM mcp_exposure");
    }
}
