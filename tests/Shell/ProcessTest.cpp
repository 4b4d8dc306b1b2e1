// The Korvane program itself: the headless scheduled run needs no display,
// shows no window and exits 0.
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Process, ScheduledSlackSyncRunsHeadlessAndExitsZero)
{
    TempHome home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind, and a platform that would need one.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {"--scheduled-slack-sync"});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(60000)) << "the headless run must end by itself";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // The state object was built in full: the index exists.
    EXPECT_TRUE(QFileInfo::exists(home.korvaneData() + "/korvane.sqlite"));
    // No window: the run watches for any window getting a surface, says so
    // and ends with a failure (the platform it forces for itself would
    // otherwise make windows without a display).
    EXPECT_FALSE(err.contains("a window was created")) << err.toStdString();
    EXPECT_FALSE(err.contains("RedesignRoot")) << err.toStdString();
    EXPECT_FALSE(err.contains("could not connect to display")) << err.toStdString();
}
