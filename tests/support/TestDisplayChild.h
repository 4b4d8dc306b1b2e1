// A test that needs the test display (KORVANE_TEST_DISPLAY, an Xvfb) runs in
// a process of its own on it: the test programs' application is on the
// offscreen platform.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

// Whether this process is the child that runs the test on the display.
inline bool isTestDisplayChild(const char* childVariable) { return !qEnvironmentVariableIsEmpty(childVariable); }

// Runs `test` (Suite.Name) again in a child on `display` (xcb, with
// `childVariable` set and the variables in `unset` left out) and fails where
// the child fails.
inline void runOnTestDisplay(const QByteArray& display, const char* childVariable, const QString& test,
                             const QStringList& unset = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childVariable, "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLocal8Bit(display));
    for (const QString& name : unset)
        env.remove(name);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
