// The main window as a person sees it: the root view over a real state object
// (with a manual clock), in light and dark, at a wide and a narrow width, with
// a sheet and a toast. Set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/support/QuickItems.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Shell/Vesperin.h"
#include "tests/support/QmlModule.h"
#include "tests/AppState/AppStateFixture.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QStringList g_warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

class ShellWindowTest : public AppStateTest {
protected:
    void SetUp() override
    {
        writeKorvaneQmlModule(home.root() + "/qml");
        g_warnings.clear();
        m_previous = qInstallMessageHandler(collect);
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
        engine->addImportPath(home.root() + "/qml");
        ShellQml::registerTypes(*engine);
        AppState::setQmlInstance(state.get());
        engine->load(QUrl::fromLocalFile(home.root() + "/qml/Korvane/Redesign/RedesignRoot.qml"));
        if (engine->rootObjects().isEmpty())
            return nullptr;
        auto* w = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        settle(50);
        return w;
    }

    template <class T = QObject>
    T* find(const QString& name)
    {
        return engine->rootObjects().first()->findChild<T*>(name);
    }

    // Items made by a Repeater are found through the item tree.
    static QQuickItem* item(QQuickItem* from, const QString& name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem* c : from->childItems())
            if (QQuickItem* hit = item(c, name))
                return hit;
        return nullptr;
    }
    QQuickItem* item(const QString& name)
    {
        return item(qobject_cast<QQuickWindow*>(engine->rootObjects().first())->contentItem(), name);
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

    static void settle(int ms)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void shot(QQuickWindow* w, const QString& name)
    {
        settle(400);
        const QImage img = w->grabWindow();
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        keepShot(img, name);
    }

    QStringList qmlProblems() const { return qmlProblemsIn(g_warnings); }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(ShellWindowTest, FirstStartShowsTheSplashOverOnboardingWithoutTheBar)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(false, scheme);
        ASSERT_TRUE(w) << g_warnings.join("\n").toStdString();
        EXPECT_EQ(Vesperin::instance()->dark(), scheme == "dark");
        EXPECT_EQ(w->color(), Vesperin::token("pageBg")->resolve(scheme == "dark"));
        EXPECT_FALSE(find<QQuickItem>("topNav")->isVisible());
        EXPECT_TRUE(find<QQuickItem>("splash")->isVisible());
        shot(w, "first-start-splash-" + scheme);
        // The splash ends after 2.4 seconds and fades for 0.55.
        settle(2400 + 700);
        EXPECT_FALSE(state->launching());
        EXPECT_FALSE(find<QQuickItem>("splash")->property("active").toBool());
        shot(w, "first-start-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(ShellWindowTest, TheStripShowsWhenItFitsElseTheMenu)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w);
        state->setLaunching(false);
        auto* nav = find<QQuickItem>("topNav");
        ASSERT_TRUE(nav->isVisible());
        w->resize(1900, 900);
        settle(100);
        EXPECT_TRUE(nav->property("stripFits").toBool())
            << nav->property("stripWidth").toDouble() << " > " << nav->property("slotWidth").toDouble();
        shot(w, "home-wide-" + scheme);
        w->resize(1180, 800);
        settle(100);
        EXPECT_FALSE(nav->property("stripFits").toBool());
        shot(w, "home-narrow-" + scheme);

        // The tabs follow the screen the state names.
        state->goScreen("find");
        settle(50);
        EXPECT_EQ(nav->property("screen").toString(), "find");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(ShellWindowTest, SheetsFollowTheirFlagsAndTheToastClearsOnTheClock)
{
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w);
        state->setLaunching(false);
        w->resize(1320, 880);
        auto* sheet = this->sheet("packageOpen");
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->property("visible").toBool());
        state->setPackageOpen(true);
        state->flashToast("Package saved to Downloads");
        settle(300);
        EXPECT_TRUE(sheet->property("visible").toBool());
        auto* toast = find<QQuickItem>("toast");
        EXPECT_TRUE(toast->isVisible());
        shot(w, "sheet-and-toast-" + scheme);

        // The toast goes 2.3 seconds later by the state's clock.
        timers->advance(2299);
        settle(20);
        EXPECT_TRUE(toast->isVisible());
        timers->advance(1);
        settle(20);
        EXPECT_FALSE(toast->isVisible());

        // Dismissing the sheet resets its flag.
        QMetaObject::invokeMethod(sheet, "close");
        settle(300);
        EXPECT_FALSE(state->packageOpen());

        // The vault sheet is up exactly while a path is set.
        auto* vault = this->sheet("unlockVaultPath");
        state->setUnlockVaultPath(QString("/v/a.kvt"));
        settle(50);
        EXPECT_TRUE(vault->property("visible").toBool());
        QMetaObject::invokeMethod(vault, "close");
        settle(300);
        EXPECT_FALSE(state->unlockVaultPath().has_value());

        // Two overlays at once: the later one in the table lies on top.
        state->setIndexPopupOpen(true);
        state->setChatOpen(true);
        settle(50);
        auto* index = item("overlay:IndexPopup");
        auto* chat = item("overlay:ChatView");
        ASSERT_TRUE(index && chat);
        EXPECT_TRUE(index->property("active").toBool());
        EXPECT_TRUE(chat->property("active").toBool());
        EXPECT_GT(chat->z(), index->z());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

} // namespace
