// One instance per user: a second launch hands its links to the running one
// over the local socket; a socket left by a crashed instance is taken over.
#include "Platform/Desktop/SingleInstance.h"

#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <gtest/gtest.h>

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
