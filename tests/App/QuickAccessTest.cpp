// Quick access in the real application on a private X display: Ctrl+Alt+Space
// shows and hides the tray's panel, and a second launch with a search link
// hands it to the running instance and exits (without links it brings the
// running window forward and exits).
#include "tests/support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class QuickAccessApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets an X server of its own: the shortcut grab and the
        // window look-ups must not see another test's application.
        xdotool = QStandardPaths::findExecutable("xdotool");
        const QString xvfbPath = QStandardPaths::findExecutable("Xvfb");
        if (xvfbPath.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        xvfb.start(xvfbPath, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1600x1000x24"});
        ASSERT_TRUE(xvfb.waitForStarted(10000));
        QByteArray number;
        for (QDeadlineTimer deadline(20000); !number.endsWith('\n') && !deadline.hasExpired();)
            if (xvfb.waitForReadyRead(200))
                number += xvfb.readAllStandardOutput();
        ASSERT_TRUE(number.endsWith('\n')) << "Xvfb gave no display number";
        display = ":" + QString::fromLatin1(number.trimmed());
        runtime = home.root() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("WAYLAND_DISPLAY");
        env.remove("XDG_SESSION_TYPE");
        // The desktop binds nothing here; the default Ctrl+Alt+Space is used.
        writeFile(home.configHome() + "/Korvane/settings.json", R"({"korvane.onboarded": true})");
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000)) {
                app.kill();
                app.waitForFinished();
            }
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) {
                xvfb.kill();
                xvfb.waitForFinished();
            }
        }
    }

    // Window ids of visible windows whose name matches `pattern`. A search
    // that meets a window being destroyed under it ends on an X error
    // (BadWindow) with what it had found so far: it is asked again, so that
    // only the application's windows decide the answer.
    QStringList visibleWindows(const QString& pattern)
    {
        for (int attempt = 0;; ++attempt) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(xdotool, {"search", "--onlyvisible", "--name", pattern});
            p.waitForFinished(5000);
            const QStringList found = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (!p.readAllStandardError().contains("X Error") || attempt == 10)
                return found;
        }
    }

    void key(const QString& keys) { xdo({"key", keys}); }

    void xdo(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(xdotool, args);
        ASSERT_TRUE(p.waitForFinished(5000));
    }

    // Generous: on a loaded machine (the whole suite in parallel) the panel's
    // first showing, which makes its window, has taken more than 15 seconds.
    template <class Pred>
    bool waitFor(Pred pred, int ms = 40000)
    {
        QDeadlineTimer deadline(ms);
        while (!pred()) {
            if (deadline.hasExpired() || app.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    void startApp()
    {
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return !visibleWindows("^Korvane$").isEmpty(); }, 40000))
            << app.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(runtime + "/korvane.sock"));
    }

    QStringList recentSearches()
    {
        QFile f(home.configHome() + "/Korvane/settings.json");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value("korvane.recentSearches").toArray())
            out << v.toString();
        return out;
    }

    TempHome home;
    QString display, xdotool, runtime;
    QProcessEnvironment env;
    QProcess app;
    QProcess xvfb;
};

} // namespace

TEST_F(QuickAccessApp, CtrlAltSpaceShowsAndHidesThePanel)
{
    startApp();
    const QString panel = "^Korvane Quick Search$";
    EXPECT_TRUE(visibleWindows(panel).isEmpty());
    key("ctrl+alt+space");
    EXPECT_TRUE(waitFor([&] { return !visibleWindows(panel).isEmpty(); })) << app.readAllStandardError().toStdString();
    key("ctrl+alt+space");
    EXPECT_TRUE(waitFor([&] { return visibleWindows(panel).isEmpty(); })) << app.readAllStandardError().toStdString();
    key("ctrl+alt+space");
    EXPECT_TRUE(waitFor([&] { return !visibleWindows(panel).isEmpty(); })) << app.readAllStandardError().toStdString();
    key("Escape");
    EXPECT_TRUE(waitFor([&] { return visibleWindows(panel).isEmpty(); })) << app.readAllStandardError().toStdString();
}

// Held down, the shortcut acts once: the key's repeats while it is held
// (the X server repeats a held key after about 0.6 s) neither close the panel
// nor open it again.
TEST_F(QuickAccessApp, HoldingTheShortcutOpensThePanelOnce)
{
    startApp();
    const QString panel = "^Korvane Quick Search$";
    xdo({"keydown", "ctrl+alt+space"});
    EXPECT_TRUE(waitFor([&] { return !visibleWindows(panel).isEmpty(); })) << app.readAllStandardError().toStdString();
    int hidden = 0;
    for (QDeadlineTimer held(2000); !held.hasExpired();)
        if (visibleWindows(panel).isEmpty())
            ++hidden;
    xdo({"keyup", "space"});
    xdo({"keyup", "ctrl+alt"});
    QThread::msleep(300);
    EXPECT_EQ(hidden, 0) << "the panel closed while the shortcut was held";
    EXPECT_FALSE(visibleWindows(panel).isEmpty());
}

TEST_F(QuickAccessApp, ASecondLaunchForwardsItsSearchLinkAndExits)
{
    startApp();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {"korvane://search?q=invoice"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The running instance ran the Find search for "invoice" (and keeps it
    // among the recent searches); only one window exists.
    EXPECT_TRUE(waitFor([&] { return recentSearches().contains("invoice"); })) << app.readAllStandardError().toStdString();
    EXPECT_EQ(visibleWindows("^Korvane$").size(), 1);
    EXPECT_EQ(app.state(), QProcess::Running);

    // The options form routes the same way, the text encoded on the way.
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {"--search", "R&D budget = 3?"});
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return recentSearches().contains("R&D budget = 3?"); }));

    // A plain relaunch starts no second instance (no second tray icon, no
    // second writer on the database): it hands over and exits.
    QProcess plain;
    plain.setProcessEnvironment(env);
    plain.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {});
    ASSERT_TRUE(plain.waitForFinished(15000)) << "a second instance started";
    EXPECT_EQ(plain.exitCode(), 0) << plain.readAllStandardError().toStdString();
    EXPECT_EQ(visibleWindows("^Korvane$").size(), 1);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(QuickAccessApp, ARestartedInstanceWaitsForTheOldOneInsteadOfHandingOver)
{
    startApp();
    QProcess restarted;
    restarted.setProcessEnvironment(env);
    restarted.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {"--restarted"});
    ASSERT_TRUE(restarted.waitForStarted(10000));
    // While the old instance runs, the new one waits rather than exiting.
    EXPECT_FALSE(restarted.waitForFinished(1500));

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    // The new instance takes over: its window shows and it owns the socket.
    QDeadlineTimer deadline(40000);
    while (visibleWindows("^Korvane$").isEmpty() && restarted.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(restarted.state(), QProcess::Running) << restarted.readAllStandardError().toStdString();
    // One search can miss a window that is being mapped, or stop on one the
    // old instance is still tearing down: look again for a while.
    QDeadlineTimer settled(20000);
    QStringList shown = visibleWindows("^Korvane$");
    while (shown.size() != 1 && restarted.state() == QProcess::Running && !settled.hasExpired()) {
        QThread::msleep(100);
        shown = visibleWindows("^Korvane$");
    }
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(QFile::exists(runtime + "/korvane.sock"));

    restarted.terminate();
    if (!restarted.waitForFinished(10000))
        restarted.kill();
}
