// The main window over a real state object (with a manual clock) in a
// temporary home, for the tests that look at it as a person would: opening it
// onboarded or not, in an appearance, finding its items and sheets, and
// keeping screenshots in $KORVANE_SHOTS_DIR.
#pragma once

#include "Model/Models/TypeGroups.h"
#include "Model/Models/Vesperin.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Studio/StudioPageStop.h"
#include "Model/Studio/StudioScreenController.h"
#include "Model/Studio/StudioState.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/HeardProgress.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"

#include <functional>

#include <QAccessible>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

inline QStringList g_shellWarnings;

// Calls `visit` with each shown object of the accessibility tree under
// `iface` (what a screen reader can reach), parents before their children.
inline void forEachShownAccessible(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit,
                                   int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 80)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        visit(child);
        forEachShownAccessible(child, visit, depth + 1);
    }
}

inline void collectShellWarning(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_shellWarnings << msg;
}

class ShellWindowTest : public AppStateTest {
protected:
    void SetUp() override
    {
        g_shellWarnings.clear();
        m_previous = qInstallMessageHandler(collectShellWarning);
    }

    void TearDown() override
    {
        engine.reset();
        qInstallMessageHandler(m_previous);
        Vesperin::instance()->setAppearance("system");
        AppStateTest::TearDown();
    }

    QQuickWindow* open(bool onboarded, const QString& appearance)
    {
        Settings().setBool("korvane.onboarded", onboarded);
        Settings().setText("korvane.appearance", appearance);
        start();
        engine = std::make_unique<QQmlApplicationEngine>();
        useKorvaneModules(*engine);
        AppState::setQmlInstance(state.get());
        engine->load(korvaneView("RedesignRoot"));
        if (engine->rootObjects().isEmpty())
            return nullptr;
        auto* w = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        settle(50);
        return w;
    }

    // The main window of an onboarded library on `screen`, the launch over and
    // the first-run walkthrough put away (the launch splash fades out over the
    // screen and takes its clicks till then, hence the wait).
    QQuickWindow* openOnScreen(const QString& screen, const QString& appearance)
    {
        QQuickWindow* w = open(true, appearance);
        if (!w)
            return nullptr;
        state->shell()->setLaunching(false);
        state->shell()->setShowWalkthrough(false);
        state->shell()->goScreen(screen);
        settle(700);
        return w;
    }

    template <class T = QObject>
    T* find(const QString& name)
    {
        return engine->rootObjects().first()->findChild<T*>(name);
    }

    QQuickWindow* window() { return qobject_cast<QQuickWindow*>(engine->rootObjects().first()); }

    // Items made by Repeaters and Loaders are found through the item tree.
    QQuickItem* item(const QString& name) { return findItem(window(), name); }

    // The first visible item named `name`, in tree order; how many visible
    // items have names starting with `prefix`; the text of a visible item
    // ("<hidden>" when none shows).
    QQuickItem* shown(const QString& name)
    {
        QList<QQuickItem*> all;
        visibleNamed(window()->contentItem(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    int countShown(const QString& prefix)
    {
        QList<QQuickItem*> all;
        visibleNamedStarting(window()->contentItem(), prefix, all);
        return int(all.size());
    }
    QString shownText(const QString& name)
    {
        QQuickItem* it = shown(name);
        return it ? it->property("text").toString() : QStringLiteral("<hidden>");
    }

    // The sheets are made by an Instantiator, outside the item tree.
    QObject* sheet(const QString& flag)
    {
        QObject* sheets = find("sheets");
        for (int i = 0; sheets && i < sheets->property("count").toInt(); ++i) {
            QObject* s = nullptr;
            QMetaObject::invokeMethod(sheets, "objectAt", Q_RETURN_ARG(QObject*, s), Q_ARG(int, i));
            if (s && s->objectName() == "sheet:" + flag)
                return s;
        }
        return nullptr;
    }

    // The view of the screen shown (none while it loads).
    QQuickItem* screenView()
    {
        QObject* body = find("screenBody");
        return body ? body->property("item").value<QQuickItem*>() : nullptr;
    }

    // Searches Find for `text` as Return in its box does; true once the
    // results are in (and drawn).
    bool searchFind(const QString& text)
    {
        FindState& find = *state->find();
        find.setSearchText(text);
        QMetaObject::invokeMethod(item("searchField"), "accepted");
        const bool in = waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find.submittedQuery() == text && QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
        settle(600);
        return in;
    }

    // Files of these names in Documents, indexed, each under its type group.
    QList<ScannedFile> indexDocuments(const QStringList& names)
    {
        QList<ScannedFile> files;
        for (const QString& name : names) {
            const QString path = QString("%1/Documents/%2").arg(home.home(), name);
            EXPECT_TRUE(writeFile(path, "x")) << path.toStdString();
            files << fileEntry(path, 2000);
            files.last().group = TypeGroups::group(files.last().ext);
        }
        addFiles(files);
        return files;
    }

    // The studio screen's controller (none off the studio).
    StudioScreenController* studioController()
    {
        QQuickItem* screen = item("studioScreen");
        return screen ? qobject_cast<StudioScreenController*>(screen->property("controller").value<QObject*>()) : nullptr;
    }

    // Saved studio projects of these names, one version each, none open.
    void saveProjects(const QStringList& names)
    {
        StudioState& studio = *state->studio();
        for (const QString& name : names) {
            studio.startNewDocument(name, StudioPageSpec{794, 1123, "A4"});
            studio.pushVersion(QStringLiteral("<!DOCTYPE html><html><body><section class=\"page\"><h1>%1</h1></section>"
                                              "</body></html>").arg(name),
                               "First draft");
            studio.clear();
        }
    }

    // On the studio screen: its projects drawer over a saved project, none
    // open (the page's web view is no sheet's), and that project's rename
    // sheet asked for.
    void askToRenameASavedProject()
    {
        state->shell()->goScreen("studio");
        settle(400);
        StudioState& studio = *state->studio();
        if (studio.projectList().isEmpty())
            saveProjects({"Board pack"});
        StudioScreenController* c = studioController();
        ASSERT_TRUE(c);
        c->setShowProjects(true);
        settle(300);
        ASSERT_FALSE(studio.projectList().isEmpty());
        c->setProjectNameDraft(studio.projectList().first().name);
        c->setRenamingProject(studio.projectList().first().id);
    }

    // On the studio screen: a document open on an A4 page with two versions,
    // the second on show, so that the toolbar offers the version history and
    // the navigator its "Add a page" button.
    void openADocumentWithTwoVersions()
    {
        state->shell()->goScreen("studio");
        settle(400);
        StudioState& studio = *state->studio();
        studio.startNewDocument("Quarterly brief", StudioPageSpec{794, 1123, "A4"});
        for (const char* note : {"First draft", "Second draft"})
            studio.pushVersion(QStringLiteral("<!DOCTYPE html><html><body><section class=\"page\"><h1>%1</h1></section>"
                                              "</body></html>").arg(note),
                               note);
        settle(600);
    }

    // The item that takes the keys for the studio's live page (the web
    // view's own), once the view has drawn a page; null before.
    QQuickItem* livePageInput()
    {
        QQuickItem* web = item("studioWebView");
        for (QQuickItem* c : web ? web->childItems() : QList<QQuickItem*>{})
            if (StudioPageStop::isInput(c))
                return c;
        return nullptr;
    }

    static void settle(int ms) { settleEvents(ms); }

    // The first shown object of the window's accessibility tree with this
    // role and name, as a screen reader finds it; null when there is none.
    QAccessibleInterface* heard(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* found = nullptr;
        forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* iface) {
            if (!found && iface->role() == role && iface->text(QAccessible::Name) == name)
                found = iface;
        });
        return found;
    }
    // What a screen reader hears of the shown progress bar of this name (as
    // heardProgress says it), with listening on as a screen reader turns it.
    QString heardBar(const QString& name)
    {
        QAccessible::setActive(true);
        return heardProgress(heard(QAccessible::ProgressBar, name));
    }
    // Whether that object reads as ticked (or chosen): checkable and
    // checked; false when it is not there.
    bool heardTicked(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* iface = heard(role, name);
        return iface && iface->state().checkable && iface->state().checked;
    }

    // The control with the keys: its object name ("<none>" without one), and
    // whether it shows with its own focus ring drawn.
    QString keysOn()
    {
        QQuickItem* at = window()->activeFocusItem();
        return at ? at->objectName() : QStringLiteral("<none>");
    }
    bool keysRinged()
    {
        QQuickItem* at = window()->activeFocusItem();
        for (QQuickItem* c : at ? at->childItems() : QList<QQuickItem*>{})
            if (c->objectName() == QLatin1String("focusRing") && c->isVisible())
                return at->isVisible();
        return false;
    }
    // The name a screen reader says for the control with the keys ("" with
    // none), and Tab pressed, at most `most` times, until the keys are on
    // the control of that name (Shift+Tab with `mods`).
    QString keysName() { return keysHeard().second; }
    bool tabToName(const QString& name, int most = 60, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (int i = 0; i < most && keysName() != name; ++i)
            pressKey(Qt::Key_Tab, mods);
        return keysName() == name;
    }
    // The control with the keys as a screen reader hears it: its role and
    // name (no role and "" when nothing has them).
    std::pair<QAccessible::Role, QString> keysHeard()
    {
        QQuickItem* at = window()->activeFocusItem();
        QAccessibleInterface* iface = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        if (!iface)
            return {QAccessible::NoRole, QString()};
        return {iface->role(), iface->text(QAccessible::Name)};
    }
    // A key pressed on the window, and what it set off settled.
    void pressKey(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window(), k, mods);
        settle(150);
    }

    // A picture for $KORVANE_SHOTS_DIR, taken once animations are over;
    // without that folder the window only comes to rest (as long as the
    // picture would have waited at most) and draws its frame.
    void shot(QQuickWindow* w, const QString& name)
    {
        if (!keepingShots()) {
            settleQuiet(400);
            drawFrame(w);
            return;
        }
        settle(400);
        const QImage img = w->grabWindow();
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        keepShot(img, name);
    }

    // Pictures at the default and the narrowest window size; the window is
    // left at the default.
    void shots(QQuickWindow* w, const QString& name)
    {
        w->resize(1320, 880);
        shot(w, name + "-wide");
        w->resize(1180, 760);
        shot(w, name + "-narrow");
        w->resize(1320, 880);
    }
    QStringList qmlProblems() const { return qmlProblemsIn(g_shellWarnings); }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QtMessageHandler m_previous = nullptr;
};
