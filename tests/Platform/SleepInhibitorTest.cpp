// The sleep inhibitor against a stand-in for logind on the session bus: the
// descriptor logind hands out stays open exactly until the hold is released
// (logind drops the inhibitor when the last copy closes), also when the
// release comes before logind's answer; without logind nothing is held and
// nothing fails.
#include "Platform/Desktop/SleepInhibitor.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

namespace {

// Answers Inhibit with the write end of a pipe; the test watches the read
// end, which reports a hang-up once every copy of the write end is closed.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeLogind()
    {
        int fds[2];
        if (::pipe(fds) == 0) {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    ~FakeLogind() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
        if (writeEnd >= 0)
            ::close(writeEnd);
    }

    QStringList calls;
    int readEnd = -1;
    int writeEnd = -1;

    // The inhibitor is gone: nobody holds the write end any more.
    bool released() const
    {
        pollfd p{readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        calls << QStringList{what, who, why, mode}.join('|');
        QDBusUnixFileDescriptor handed(writeEnd);
        ::close(writeEnd);
        writeEnd = -1;
        return handed;
    }
};

class SleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isConnected())
            GTEST_SKIP() << "no session bus (scripts/test.sh starts one)";
        ASSERT_TRUE(bus.registerService(service));
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/login1", &logind, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        bus.unregisterObject("/org/freedesktop/login1");
        bus.unregisterService(service);
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    QString service = "org.korvane.test.login" + QUuid::createUuid().toString(QUuid::Id128);
    FakeLogind logind;
};

} // namespace

TEST_F(SleepInhibitorTest, HoldsTheDescriptorUntilReleased)
{
    std::optional<bool> granted;
    auto release = SleepInhibitor(bus, service).hold("Syncing Slack files for Acme", [&](bool g) { granted = g; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    EXPECT_EQ(logind.calls, QStringList{"sleep:idle|Korvane|Syncing Slack files for Acme|block"});
    EXPECT_FALSE(logind.released()) << "held while the job runs";

    release();
    EXPECT_TRUE(logind.released());
    release(); // a second call changes nothing
    EXPECT_TRUE(logind.released());
}

TEST_F(SleepInhibitorTest, ReleasedBeforeTheAnswerDropsItOnArrival)
{
    std::optional<bool> granted;
    auto release = SleepInhibitor(bus, service).hold("Syncing", [&](bool g) { granted = g; });
    release();
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(logind.released());
}

TEST_F(SleepInhibitorTest, WithoutLogindNothingIsHeld)
{
    std::optional<bool> granted;
    auto release = SleepInhibitor(bus, service + ".absent").hold("Syncing", [&](bool g) { granted = g; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
    release();

    // No bus at all.
    granted.reset();
    auto none = SleepInhibitor(QDBusConnection("korvane-no-such-bus")).hold("Syncing", [&](bool g) { granted = g; });
    EXPECT_EQ(granted, false);
    none();
}

#include "SleepInhibitorTest.moc"
