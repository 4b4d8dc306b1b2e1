// One instance per user: a second launch hands its links to the running one
// (or, without links, brings it to the front) over the local socket; a
// socket left by a crashed instance is taken over; two launches at once
// never both run; the socket lives in a private folder and each end talks
// only to its own user.
#include "Platform/Desktop/SingleInstance.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

} // namespace

TEST(SingleInstance, ASecondLaunchForwardsItsLinksInOrder)
{
    TempHome home;
    const QString path = home.root() + "/k.sock";
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QFile::Permissions perms = QFileInfo(path).permissions();
    EXPECT_FALSE(perms & (QFile::ReadOther | QFile::WriteOther)); // owner only
    QStringList received;
    QObject::connect(&running, &SingleInstance::linkReceived, [&](const QString& l) { received << l; });

    // The second launch's side: the kernel queues the connection and the
    // bytes, so it does not need the running side's event loop.
    SingleInstance second(path);
    EXPECT_TRUE(second.forwardToRunning({"korvane://search?q=a", "korvane://ask"}));
    ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QStringList{"korvane://search?q=a", "korvane://ask"}));
}

TEST(SingleInstance, NothingRunningMeansNoForwardAndAStaleSocketIsReplaced)
{
    TempHome home;
    const QString path = home.root() + "/k.sock";
    SingleInstance first(path);
    EXPECT_FALSE(first.forwardToRunning({"korvane://ask"}, 300));
    {
        // A socket file nobody listens on any more.
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(path));
        crashed.close();
    }
    ASSERT_TRUE(writeFile(path, "")); // left behind
    EXPECT_TRUE(first.listen());
    SingleInstance another(path);
    EXPECT_FALSE(another.listen()); // one is running
}

TEST(SingleInstance, APlainRelaunchBringsTheRunningInstanceForward)
{
    TempHome home;
    const QString path = home.root() + "/k.sock";
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    int activations = 0;
    QStringList received;
    QObject::connect(&running, &SingleInstance::activationRequested, [&] { ++activations; });
    QObject::connect(&running, &SingleInstance::linkReceived, [&](const QString& l) { received << l; });

    SingleInstance relaunch(path);
    EXPECT_FALSE(relaunch.listen());
    EXPECT_TRUE(relaunch.anotherInstanceRuns());
    EXPECT_TRUE(relaunch.forwardToRunning({})) << "the relaunch must exit, not start a second instance";
    ASSERT_TRUE(waitFor([&] { return activations == 1; }));
    EXPECT_TRUE(received.isEmpty());
}

// Who runs is decided under a lock: a launch that is still between deciding
// and listening already counts as running.
TEST(SingleInstance, TwoLaunchesAtOnceNeverBothRun)
{
    TempHome home;
    {
        const QString path = home.root() + "/held.sock";
        const int fd = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0); // another launch is deciding
        SingleInstance late(path);
        EXPECT_FALSE(late.listen());
        EXPECT_TRUE(late.anotherInstanceRuns());
        ::close(fd);
        EXPECT_TRUE(late.listen()) << "the lock went with the other launch";
    }

    for (int round = 0; round < 40; ++round) {
        const QString path = home.root() + QString("/race%1.sock").arg(round);
        std::atomic<int> ready{0};
        std::atomic<int> listening{0};
        auto launch = [&] {
            SingleInstance instance(path);
            ++ready;
            while (ready.load() < 2) {
            }
            if (instance.listen())
                ++listening;
            // Both have decided before either instance ends.
            ++ready;
            while (ready.load() < 4) {
            }
        };
        QThread* a = QThread::create(launch);
        QThread* b = QThread::create(launch);
        a->start();
        b->start();
        a->wait();
        b->wait();
        delete a;
        delete b;
        ASSERT_EQ(listening.load(), 1) << "round " << round;
    }
}

TEST(SingleInstance, EachEndTalksOnlyToItsOwnUser)
{
    TempHome home;
    const QString path = home.root() + "/k.sock";
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QStringList received;
    int activations = 0;
    QObject::connect(&running, &SingleInstance::linkReceived, [&](const QString& l) { received << l; });
    QObject::connect(&running, &SingleInstance::activationRequested, [&] { ++activations; });

    // The launching side: a socket of another user takes nothing.
    {
        LogCapture log;
        SingleInstance second(path);
        second.setPeerUserId(::getuid() + 1);
        EXPECT_FALSE(second.forwardToRunning({"korvane://search?q=secret"}, 500));
        ASSERT_TRUE(waitFor([&] { return log.lines().join('\n').contains("belongs to another user"); }));
    }
    // The running side: a connection of another user is dropped unread.
    {
        LogCapture log;
        running.setPeerUserId(::getuid() + 1);
        SingleInstance second(path);
        second.forwardToRunning({"korvane://share?path=/etc/passwd"});
        ASSERT_TRUE(waitFor([&] { return log.lines().join('\n').contains("refused a connection from another user"); }));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(activations, 0);

    running.setPeerUserId(::getuid());
    SingleInstance third(path);
    EXPECT_TRUE(third.forwardToRunning({"korvane://ask"}));
    ASSERT_TRUE(waitFor([&] { return received == QStringList{"korvane://ask"}; }));
}

// Without $XDG_RUNTIME_DIR the socket never lands in a folder other users
// can write (where one of them could listen first and read the links).
TEST(SingleInstance, TheSocketLivesInAFolderOnlyTheUserCanEnter)
{
    TempHome home;
    const QString sharedTmp = home.root() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(sharedTmp));
    ASSERT_EQ(::chmod(QFile::encodeName(sharedTmp).constData(), 01777), 0);
    const QString openRuntime = home.root() + "/open-runtime";
    ASSERT_TRUE(QDir().mkpath(openRuntime));
    ASSERT_EQ(::chmod(QFile::encodeName(openRuntime).constData(), 0755), 0);

    const QByteArray savedTmp = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(sharedTmp));
    for (const char* runtime : {"", "open"}) {
        SCOPED_TRACE(*runtime ? "XDG_RUNTIME_DIR open to others" : "XDG_RUNTIME_DIR unset");
        if (*runtime)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(openRuntime));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString path = SingleInstance::defaultSocketPath();
        ASSERT_FALSE(path.isEmpty());
        const QString folder = QFileInfo(path).absolutePath();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}
