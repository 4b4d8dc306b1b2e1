// The user-presence checks: the login password asked in the window and
// checked through PAM (an injected PAM here), the fingerprint reader through
// fprintd (a small fake fprintd on the private session bus), and the owner
// check that picks between them.
#include "Model/Vault/UserPresence.h"
#include "Platform/Desktop/Fingerprint.h"
#include "Platform/Desktop/LoginPassword.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/Vault/FakeFprintd.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QMutex>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// Runs `fn` on a pool thread while this (main) thread serves prompts and the
// fake fprintd, and returns its result.
template <class Fn>
auto offMain(Fn fn)
{
    auto future = QtConcurrent::run(fn);
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 60000));
    return future.result();
}

// Types the given answers into the password prompts, in order; a null
// string presses Cancel.
class TypingPrompter : public ScriptedPrompter {
public:
    QStringList typed;
    QList<QThread*> threads;
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        threads << QThread::currentThread();
        PromptAnswer a;
        if (!typed.isEmpty() && !typed.first().isNull()) {
            a.button = 0;
            a.text = typed.takeFirst();
        } else {
            a.button = 1;
        }
        answered(a);
    }
};

// The password checks asked, and the one password that passes.
struct PasswordCheck {
    QMutex mutex;
    QString right = QStringLiteral("correct horse");
    QStringList checked;
    bool onMain = false;
    bool check(const QString& password)
    {
        QMutexLocker lock(&mutex);
        checked << password;
        onMain = onMain || QThread::currentThread() == qApp->thread();
        return password == right;
    }
};

struct Reader {
    bool available = false;
    bool matches = false;
    int verified = 0;
};

SystemPresence::Services services(PasswordCheck& passwords, Reader& reader)
{
    SystemPresence::Services s;
    s.fingerprintAvailable = [&reader] { return reader.available; };
    s.fingerprintVerify = [&reader] {
        ++reader.verified;
        return reader.matches;
    };
    s.checkPassword = [&passwords](const QString& p) { return passwords.check(p); };
    return s;
}

} // namespace

TEST(UserPresence, TheOwnerCheckAsksTheLoginPasswordUpToThreeTimes)
{
    const QString reason = "Save the password for your protected files";
    const QString wrong = "That password didn’t match.";
    const struct {
        const char* what;
        QStringList typed;
        bool passes;
        QStringList messages; // of the prompts shown, in order
        int checks;
    } cases[] = {
        {"right at once", {"correct horse"}, true, {reason}, 1},
        {"wrong, then right", {"battery", "correct horse"}, true, {reason, wrong}, 2},
        {"wrong three times", {"a", "b", "c", "correct horse"}, false, {reason, wrong, wrong}, 3},
        {"cancelled", {QString()}, false, {reason}, 0},
        {"wrong, then cancelled", {"a", QString()}, false, {reason, wrong}, 1},
        {"confirmed empty", {"", "correct horse"}, true, {reason, wrong}, 2},
    };
    for (const auto& c : cases) {
        PasswordCheck passwords;
        Reader reader;
        TypingPrompter prompter;
        prompter.typed = c.typed;
        SystemPresence presence(&prompter, services(passwords, reader));
        EXPECT_EQ(offMain([&] { return presence.authenticateOwner(reason); }), c.passes) << c.what;
        QStringList messages;
        for (const Prompt& p : prompter.asked) {
            messages << p.message;
            EXPECT_EQ(p.kind, Prompt::Kind::text) << c.what;
            EXPECT_TRUE(p.secret) << c.what;
            EXPECT_EQ(p.title, "Confirm it’s you") << c.what;
            EXPECT_EQ(p.buttons, (QStringList{"Continue", "Cancel"})) << c.what;
        }
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(passwords.checked.size(), c.checks) << c.what;
        EXPECT_EQ(passwords.checked, c.typed.mid(0, c.checks)) << c.what;
        for (QThread* t : prompter.threads)
            EXPECT_EQ(t, qApp->thread()) << c.what << ": prompts are shown on the main thread";
        EXPECT_FALSE(passwords.onMain) << c.what << ": PAM is never asked on the main thread";
        EXPECT_EQ(reader.verified, 0) << c.what;
    }
}

TEST(UserPresence, TheFingerprintAnswersForTheOwnerWhenAReaderIsThere)
{
    for (const bool matches : {true, false}) {
        PasswordCheck passwords;
        Reader reader{true, matches};
        TypingPrompter prompter;
        prompter.typed = {"correct horse"};
        SystemPresence presence(&prompter, services(passwords, reader));
        EXPECT_TRUE(presence.biometricsAvailable());
        EXPECT_EQ(offMain([&] { return presence.authenticateOwner("r"); }), matches);
        EXPECT_EQ(offMain([&] { return presence.authenticate("r"); }), matches);
        EXPECT_EQ(reader.verified, 2);
        EXPECT_TRUE(prompter.asked.isEmpty());
        EXPECT_TRUE(passwords.checked.isEmpty());
    }
}

TEST(UserPresence, WithoutAReaderTheFingerprintCheckFailsAtOnce)
{
    PasswordCheck passwords;
    Reader reader{false, true};
    TypingPrompter prompter;
    SystemPresence presence(&prompter, services(passwords, reader));
    EXPECT_FALSE(presence.biometricsAvailable());
    EXPECT_FALSE(offMain([&] { return presence.authenticate("Unlock “Taxes”"); }));
    EXPECT_EQ(reader.verified, 0);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no password stands in for the fingerprint";
}

TEST(UserPresence, OnTheMainThreadBothChecksFailWithoutAsking)
{
    PasswordCheck passwords;
    Reader reader{true, true};
    TypingPrompter prompter;
    prompter.typed = {"correct horse"};
    SystemPresence presence(&prompter, services(passwords, reader));
    EXPECT_FALSE(presence.authenticate("r"));
    EXPECT_FALSE(presence.authenticateOwner("r"));
    reader.available = false;
    EXPECT_FALSE(presence.authenticateOwner("r"));
    EXPECT_EQ(reader.verified, 0);
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(passwords.checked.isEmpty());
}

TEST(UserPresence, NoWindowToAskInFailsTheOwnerCheck)
{
    PasswordCheck passwords;
    Reader reader;
    SystemPresence presence(nullptr, services(passwords, reader));
    EXPECT_FALSE(offMain([&] { return presence.authenticateOwner("r"); }));
    EXPECT_TRUE(passwords.checked.isEmpty());
}

TEST(UserPresence, APromptDroppedUnansweredFailsTheCheck)
{
    // A window that closes drops its prompts without calling back.
    struct Dropping : Prompter {
        int asked = 0;
        void ask(const Prompt&, std::function<void(const PromptAnswer&)>) override { ++asked; }
    } prompter;
    PasswordCheck passwords;
    Reader reader;
    SystemPresence presence(&prompter, services(passwords, reader));
    EXPECT_FALSE(offMain([&] { return presence.authenticateOwner("r"); }));
    EXPECT_EQ(prompter.asked, 1);
}

// -- The login password through PAM

TEST(LoginPassword, PamIsAskedForTheCurrentUserWithTheTypedPassword)
{
    TempHome home;
    struct Call {
        QString service, user;
        QByteArray password;
    };
    QList<Call> calls;
    const LoginPassword::Pam pam = [&](const QString& service, const QString& user, const QByteArray& password) {
        calls << Call{service, user, password};
        return password == "pässword";
    };
    // No PAM file of our own: the "login" service.
    LoginPassword login(pam, home.root());
    EXPECT_EQ(login.service(), "login");
    EXPECT_TRUE(offMain([&] { return login.check(QString::fromUtf8("pässword")); }));
    EXPECT_FALSE(offMain([&] { return login.check("password"); }));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].service, "login");
    EXPECT_FALSE(calls[0].user.isEmpty());
    EXPECT_EQ(calls[0].user, LoginPassword::currentUser());
    EXPECT_EQ(calls[0].password, QString::fromUtf8("pässword").toUtf8()) << "UTF-8";

    // With /etc/pam.d/korvane, that service.
    ASSERT_TRUE(writeFile(home.root() + "/korvane", "auth include login\n"));
    EXPECT_EQ(login.service(), "korvane");
    EXPECT_TRUE(offMain([&] { return login.check(QString::fromUtf8("pässword")); }));
    EXPECT_EQ(calls.last().service, "korvane");
}

TEST(LoginPassword, NoCheckForAnEmptyPasswordANulOrOnTheMainThread)
{
    int asked = 0;
    LoginPassword login([&](const QString&, const QString&, const QByteArray&) { return ++asked > 0; });
    EXPECT_FALSE(offMain([&] { return login.check(QString()); }));
    // PAM would see only "secret" of it.
    EXPECT_FALSE(offMain([&] { return login.check(QStringLiteral("secret") + QChar(0) + QStringLiteral("x")); }));
    EXPECT_FALSE(login.check("anything"));
    EXPECT_EQ(asked, 0);
}

TEST(LoginPassword, TheSystemPamRefusesAnUnknownAccount)
{
    // A real PAM transaction that cannot succeed: no account of that name.
    const LoginPassword::Pam pam = LoginPassword::systemPam();
    EXPECT_FALSE(offMain([&] { return pam("login", "korvane-no-such-user", "secret"); }));
}

// -- The fingerprint reader through fprintd

namespace {

bool haveSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && QDBusConnection::sessionBus().isConnected();
}

} // namespace

TEST(Fingerprint, AvailableOnlyWithAReaderAndAnEnrolledFinger)
{
    // No bus at all, and a bus where no fprintd answers: unavailable at once.
    EXPECT_FALSE(Fingerprint(QDBusConnection(QStringLiteral("no-such-connection"))).available());
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test.sh)";
    EXPECT_FALSE(offMain([] {
        return Fingerprint(QDBusConnection::sessionBus(), "net.reactivated.Fprint.Test.nobody").available();
    }));

    FakeFprintd fprintd;
    ASSERT_TRUE(fprintd.ok);
    const Fingerprint reader(QDBusConnection::sessionBus(), fprintd.service);
    EXPECT_FALSE(offMain([&] { return reader.available(); })) << "no finger enrolled";
    EXPECT_EQ(fprintd.device.calls, QStringList{"ListEnrolledFingers " + LoginPassword::currentUser()});
    fprintd.device.fingers = {"right-index-finger"};
    EXPECT_TRUE(offMain([&] { return reader.available(); }));
    fprintd.manager.hasDevice = false;
    EXPECT_FALSE(offMain([&] { return reader.available(); })) << "no reader";
}

TEST(Fingerprint, VerifyWaitsForTheFinalResultAndAlwaysReleasesTheReader)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test.sh)";
    const QString user = LoginPassword::currentUser();
    const QStringList fullRound = {"Claim " + user, "VerifyStart any", "VerifyStop", "Release"};
    const struct {
        const char* what;
        QList<QPair<QString, bool>> statuses;
        bool busy;
        bool matches;
        QStringList calls;
    } cases[] = {
        {"a match", {{"verify-match", true}}, false, true, fullRound},
        {"a retry, then a match", {{"verify-retry-scan", false}, {"verify-match", true}}, false, true, fullRound},
        {"no match", {{"verify-no-match", true}}, false, false, fullRound},
        {"the reader gives up", {{"verify-disconnected", true}}, false, false, fullRound},
        {"no final answer before the time-out", {{"verify-retry-scan", false}}, false, false, fullRound},
        {"the reader is held elsewhere", {{"verify-match", true}}, true, false, {"Claim " + user}},
    };
    for (const auto& c : cases) {
        FakeFprintd fprintd;
        ASSERT_TRUE(fprintd.ok);
        fprintd.device.fingers = {"right-index-finger"};
        fprintd.device.statuses = c.statuses;
        fprintd.device.busy = c.busy;
        // A short time-out stands in for the user who never touches the reader.
        const Fingerprint reader(QDBusConnection::sessionBus(), fprintd.service, 300);
        EXPECT_EQ(offMain([&] { return reader.verify(); }), c.matches) << c.what;
        EXPECT_EQ(fprintd.device.calls, c.calls) << c.what;
    }
}

TEST(Fingerprint, VerifyRefusesTheMainThreadAndAMissingReader)
{
    EXPECT_FALSE(Fingerprint(QDBusConnection(QStringLiteral("no-such-connection"))).verify());
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test.sh)";
    FakeFprintd fprintd;
    ASSERT_TRUE(fprintd.ok);
    fprintd.device.fingers = {"right-index-finger"};
    fprintd.device.statuses = {{"verify-match", true}};
    const Fingerprint reader(QDBusConnection::sessionBus(), fprintd.service);
    EXPECT_FALSE(reader.verify()) << "on the main thread";
    EXPECT_TRUE(fprintd.device.calls.isEmpty());
    fprintd.manager.hasDevice = false;
    EXPECT_FALSE(offMain([&] { return reader.verify(); }));
    EXPECT_TRUE(fprintd.device.calls.isEmpty());
}

TEST(Fingerprint, SystemPresenceUsesTheReader)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test.sh)";
    FakeFprintd fprintd;
    ASSERT_TRUE(fprintd.ok);
    fprintd.device.fingers = {"left-thumb"};
    fprintd.device.statuses = {{"verify-match", true}};
    auto reader = std::make_shared<Fingerprint>(QDBusConnection::sessionBus(), fprintd.service);
    SystemPresence::Services s;
    s.fingerprintAvailable = [reader] { return reader->available(); };
    s.fingerprintVerify = [reader] { return reader->verify(); };
    s.checkPassword = [](const QString&) { return false; };
    TypingPrompter prompter;
    SystemPresence presence(&prompter, s);
    EXPECT_TRUE(offMain([&] { return presence.biometricsAvailable(); }));
    EXPECT_TRUE(offMain([&] { return presence.authenticateOwner("Show your protected files"); }));
    EXPECT_TRUE(prompter.asked.isEmpty());
}
