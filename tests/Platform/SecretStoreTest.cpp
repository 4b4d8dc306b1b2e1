// The keyring through QtKeychain and the session's Secret Service: answers
// asked without waiting, askers that go away while their job runs, and a
// Secret Service that takes the name on the bus and never answers (the
// keyring of a locked collection whose prompt nobody sees). A job must never
// touch its asker's memory after the asker gave up or went away.
#include "Platform/Desktop/SecretStore.h"
#include "tests/support/KeyringProbe.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <thread>

namespace {

const QString testService = QStringLiteral("korvane.test.secretstore");

// Holds the Secret Service's name and every call made to it, answering none
// until told to refuse: then the held calls, and every later one, get an
// error at once (as from a keyring that gave up).
class SilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        ++calls;
        if (refusing)
            bus.send(m.createErrorReply(QDBusError::Failed, QStringLiteral("refused")));
        else
            held.append(m);
        return true;
    }
    void refuse(const QDBusConnection& bus)
    {
        refusing = true;
        for (const QDBusMessage& m : std::exchange(held, {}))
            bus.send(m.createErrorReply(QDBusError::Failed, QStringLiteral("refused")));
    }
    int calls = 0;
    bool refusing = false;
    QList<QDBusMessage> held;
};

} // namespace

TEST(SecretStore, AnswersWithoutWaitingAndDropsTheAnswersOfAskersThatWentAway)
{
    if (!keyringReachable())
        GTEST_SKIP() << "no Secret Service in this session (scripts/test.sh starts one)";
    const auto store = SecretStore::keyring();
    const QString account = QUuid::createUuid().toString(QUuid::WithoutBraces);

    QObject owner;
    std::optional<SecretStore::Result> written;
    store->writeLater(testService, account, "s3cret", &owner, [&](SecretStore::Result r) { written = r; });
    EXPECT_FALSE(written.has_value()); // not before the keyring answered
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(written->ok) << written->error.toStdString();

    // Askers that go away at once, and askers that stay, mixed, many times.
    int answered = 0, answeredGone = 0, kept = 0;
    std::vector<std::unique_ptr<QObject>> staying;
    for (int i = 0; i < 60; ++i) {
        auto asker = std::make_unique<QObject>();
        const bool stays = i % 3 == 0;
        store->lookupLater(testService, account, asker.get(), [&, stays](SecretStore::Lookup found) {
            (stays ? answered : answeredGone) += 1;
            EXPECT_EQ(found.status, SecretStore::Lookup::Status::found);
            EXPECT_EQ(found.secret, "s3cret");
        });
        if (stays) {
            staying.push_back(std::move(asker));
            ++kept;
        }
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return answered == kept; }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(answeredGone, 0);

    // The synchronous calls still work after all of that.
    EXPECT_EQ(store->read(testService, account), QString("s3cret"));
    EXPECT_TRUE(store->remove(testService, account).ok);
    std::optional<SecretStore::Lookup> gone;
    store->lookupLater(testService, account, &owner, [&](SecretStore::Lookup l) { gone = l; });
    ASSERT_TRUE(waitUntil([&] { return gone.has_value(); }));
    EXPECT_EQ(gone->status, SecretStore::Lookup::Status::missing);
}

TEST(SecretStore, AKeyringThatNeverAnswersTimesOutAndItsLateJobsTouchNothing)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_SILENT_KEYRING_CHILD")) {
        // The same test in a session bus of its own, where the silent
        // service can take the Secret Service's name. Freed memory is
        // overwritten there, so a late job that reached it would crash.
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty())
            GTEST_SKIP() << "dbus-run-session is not installed";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KORVANE_SILENT_KEYRING_CHILD", "1");
        env.insert("MALLOC_PERTURB_", "165");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args;
        if (const QString config = qEnvironmentVariable("KORVANE_TEST_BUS_CONFIG"); !config.isEmpty())
            args << "--config-file=" + config;
        args << "--" << QCoreApplication::applicationFilePath()
             << "--gtest_filter=SecretStore.AKeyringThatNeverAnswersTimesOutAndItsLateJobsTouchNothing";
        child.start("dbus-run-session", args);
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }

    const QString name = QStringLiteral("silent-secrets");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(bus.isConnected());
    SilentSecretService silent;
    ASSERT_TRUE(bus.registerVirtualObject("/", &silent, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService("org.freedesktop.secrets"));

    const auto store = SecretStore::keyring(std::chrono::milliseconds(400));
    using Status = SecretStore::Lookup::Status;

    // Synchronous, on the main thread: back after the wait, as unavailable.
    QElapsedTimer clock;
    clock.start();
    const SecretStore::Lookup found = store->lookup(testService, "a");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(found.status, Status::unavailable);
    EXPECT_EQ(found.error, "the keyring did not answer");
    EXPECT_FALSE(store->write(testService, "a", "x").ok);
    EXPECT_FALSE(store->remove(testService, "a").ok);

    // From another thread: the same.
    std::optional<QString> fromWorker = QString("not asked");
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        fromWorker = store->read(testService, "a");
        workerDone = true;
    });
    EXPECT_TRUE(waitUntil([&] { return workerDone.load(); }, 15000));
    worker.join();
    EXPECT_EQ(fromWorker, std::nullopt);

    // Without waiting: an asker that stays hears "did not answer"; one that
    // goes away while its job runs hears nothing.
    for (int round = 0; round < 10; ++round) {
        QObject stays;
        auto leaves = std::make_unique<QObject>();
        std::optional<SecretStore::Lookup> heard;
        bool heardGone = false;
        store->lookupLater(testService, "b", &stays, [&](SecretStore::Lookup l) { heard = l; });
        store->lookupLater(testService, "c", leaves.get(), [&](SecretStore::Lookup) { heardGone = true; });
        std::optional<SecretStore::Result> wrote;
        store->writeLater(testService, "d", "y", &stays, [&](SecretStore::Result r) { wrote = r; });
        leaves.reset();
        ASSERT_TRUE(waitUntil([&] { return heard && wrote; }, 5000));
        EXPECT_EQ(heard->status, Status::unavailable);
        EXPECT_FALSE(wrote->ok);
        EXPECT_FALSE(heardGone);
    }
    EXPECT_GT(silent.calls, 0);

    // An asker that waits long enough to hear the late answer.
    const auto patient = SecretStore::keyring(std::chrono::minutes(2));
    QObject patientAsker;
    std::optional<SecretStore::Lookup> late;
    QElapsedTimer lateClock;
    lateClock.start();
    patient->lookupLater(testService, "f", &patientAsker, [&](SecretStore::Lookup l) { late = l; });

    // The service gives up: the calls in flight end with its error now, long
    // after their askers gave up, and each job finds its own state.
    silent.refuse(bus);
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }, 30000));
    EXPECT_LT(lateClock.elapsed(), 30000);
    EXPECT_EQ(late->status, Status::unavailable);
    EXPECT_NE(late->error, "the keyring did not answer");
    QTest::qWait(500);

    // A new question is answered (with the service's error) in time.
    QObject asker;
    std::optional<SecretStore::Lookup> after;
    store->lookupLater(testService, "e", &asker, [&](SecretStore::Lookup l) { after = l; });
    ASSERT_TRUE(waitUntil([&] { return after.has_value(); }, 10000));
    EXPECT_EQ(after->status, Status::unavailable);
    EXPECT_NE(after->error, "the keyring did not answer");
    bus.unregisterService("org.freedesktop.secrets");
    bus.unregisterObject("/");
    QDBusConnection::disconnectFromBus(name);
}
