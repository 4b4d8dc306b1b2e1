// Starting Korvane where the keyring is in no hurry to answer, as desktops
// have it: beside the keyring daemon of another session of the same user
// (the daemon started on demand for Korvane's session finds that one and
// never serves its own bus), and with a login keyring left locked, whose
// daemon asks for its password in a prompt window. The main window shows
// promptly all the same, Korvane waits for no answer, and it neither crashes
// when the keyring's answer comes late or never, nor hangs.
#include "tests/Journeys/JourneyBus.h"
#include "tests/Journeys/JourneyControls.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// What the keyring journeys need beyond a desktop.
std::optional<QString> keyringJourneyMissing()
{
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "gdbus", "dbus-update-activation-environment"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(tool));
    return std::nullopt;
}

QString keyringJourneyTimes(QList<qint64> times)
{
    QStringList s;
    for (qint64 t : times)
        s << QString::number(t);
    return s.join(' ');
}

// Korvane keeps running for `ms` (it does not end by itself meanwhile).
bool keyringJourneyKeepsRunning(KorvaneRun& app, int ms)
{
    for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(250))
        if (!app.running())
            return false;
    return app.running();
}

// Korvane answers a person: its menu opens on a click and closes on Escape
// (the menu and its entries as a screen reader finds them).
::testing::AssertionResult keyringJourneyAnswers(JourneyDesktop& desktop)
{
    // (The accessibility bus is the one of Korvane's session bus.)
    const SessionBusOverride onBus(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    QString why;
    if (!clickControl(desktop, "button menu", "^Menu$", &why) || !waitForControl("menu item", "^Studio$", &why))
        return ::testing::AssertionFailure() << why.toStdString();
    desktop.key("Escape");
    if (!waitForNoControl("menu item", "^Studio$", &why))
        return ::testing::AssertionFailure() << why.toStdString();
    return ::testing::AssertionSuccess();
}

// The Secret Service call that a read of the keyring makes waits this long
// for an answer before it gives up (D-Bus's default timeout), longer than
// Korvane's own wait: a start watched past it has seen the late answer.
constexpr int kKeyringLateAnswerMs = 32000;

const char* const kHomeText = "organize, and build with your files";

} // namespace

TEST(KeyringJourneys, TwentyStartsBesideAnotherSessionsKeyringDaemonShowTheWindowPromptly)
{
    if (const auto missing = keyringJourneyMissing())
        GTEST_SKIP() << missing->toStdString();
    // Korvane speaks to the accessibility bus, where its menu is found.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const auto unset = qScopeGuard([] { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); });
    JourneyDesktop desktop;
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    // Another session of this user: its own bus and its keyring daemon,
    // unlocked, holding the daemon's control socket in the runtime folder.
    const QString runtime = desktop.home().root() + "/user-runtime";
    JourneyBus other(QProcessEnvironment::systemEnvironment(), runtime);
    ASSERT_TRUE(other.start()) << other.why().toStdString();
    ASSERT_TRUE(other.startUnlockedKeyring(QStringLiteral("korvane-journey"))) << other.why().toStdString();
    ASSERT_TRUE(QFile::exists(runtime + "/keyring/control"));
    // Korvane's session: a bus in the same runtime folder with no keyring
    // daemon yet; the one it starts on the first question finds the other
    // session's daemon and leaves the question unanswered.
    JourneyBus session(QProcessEnvironment::systemEnvironment(), runtime);
    ASSERT_TRUE(session.start()) << session.why().toStdString();
    {
        const SessionBusOverride onSession(session.address());
        if (!desktop.start())
            GTEST_SKIP() << desktop.why().toStdString();
    }
    ASSERT_EQ(session.run(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("journey"), QStringLiteral("probe")},
                          {}, 4000),
              -1)
        << "the keyring of Korvane's session answers at once: the case is not made";

    QList<qint64> times;
    for (int i = 0; i < 20; ++i) {
        KorvaneRun app(desktop);
        ASSERT_TRUE(app.start());
        const std::optional<qint64> shown = desktop.waitForWindow("^Korvane$", kHangMs);
        ASSERT_TRUE(shown) << "start " << i + 1 << ": no window\n" << app.log().toStdString();
        times << *shown;
        // Far below the keyring's own wait even on a busy machine.
        ASSERT_LE(*shown, 12000) << "start " << i + 1 << ": the window waited for the keyring";
        if (i == 0) {
            // The first start is watched until the keyring's late answer
            // has come and gone: Korvane still runs and draws its screens.
            ASSERT_TRUE(desktop.waitForText(kHomeText, kHangMs)) << desktop.screenText().toStdString();
            desktop.shot(QStringLiteral("journey-keyring-other-session-1-home"));
            EXPECT_TRUE(keyringJourneyKeepsRunning(app, kKeyringLateAnswerMs)) << "crashed\n" << app.log().toStdString();
            EXPECT_TRUE(keyringJourneyAnswers(desktop));
            desktop.shot(QStringLiteral("journey-keyring-other-session-2-after-the-wait"));
        }
        ASSERT_TRUE(app.quit()) << "start " << i + 1 << (app.crashed() ? ": crashed\n" : ": did not end\n")
                                << app.log().toStdString();
        EXPECT_EQ(app.qmlProblems(), QStringList{}) << "start " << i + 1;
        ASSERT_TRUE(desktop.waitForNoWindow("^Korvane", 10000));
    }
    // The window is there within five seconds of a start (the keyring's
    // question takes 20 seconds and more here), every time; a start slowed
    // by the suite beside it still stays far from the keyring's wait.
    const QString all = keyringJourneyTimes(times);
    std::sort(times.begin(), times.end());
    EXPECT_LE(times.at(times.size() / 2), 5000) << "times to the window (ms): " << all.toStdString();
}

TEST(KeyringJourneys, ALockedKeyringThatAsksForItsPasswordShowsTheWindowFirst)
{
    if (const auto missing = keyringJourneyMissing())
        GTEST_SKIP() << missing->toStdString();
    // Korvane speaks to the accessibility bus, where its menu is found.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const auto unset = qScopeGuard([] { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); });
    JourneyDesktop desktop;
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "dark", "korvane.httpEnabled": true})"));
    // The login keyring, locked with its password, holds the loopback
    // bridge's token (the bridge is on) and a Slack connection: reading them
    // at the start needs the keyring unlocked, and its daemon asks for the
    // password in a prompt window.
    const QString password = QStringLiteral("korvane-journey");
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QStringList tokenAttributes{QStringLiteral("user"), QStringLiteral("httpToken"), QStringLiteral("server"),
                                      QStringLiteral("app.vesperinkorvane.Korvane.bridge")};
    QString why;
    ASSERT_TRUE(makeLockedLoginKeyring(desktop.home().root() + "/login-runtime", password,
                                       {{tokenAttributes + QStringList{QStringLiteral("type"), QStringLiteral("plaintext")}, token},
                                        {{QStringLiteral("user"), QStringLiteral("connection"), QStringLiteral("server"),
                                          QStringLiteral("app.vesperinkorvane.Korvane.slack-file-sync"), QStringLiteral("type"),
                                          QStringLiteral("plaintext")},
                                         QStringLiteral("{}")}},
                                       &why))
        << why.toStdString();
    JourneyBus session(QProcessEnvironment::systemEnvironment(), desktop.home().root() + "/user-runtime");
    ASSERT_TRUE(session.start()) << session.why().toStdString();
    {
        const SessionBusOverride onSession(session.address());
        if (!desktop.start())
            GTEST_SKIP() << desktop.why().toStdString();
    }
    // The prompt shows on this desktop.
    ASSERT_TRUE(session.setActivationEnvironment({QStringLiteral("DISPLAY=") + desktop.display()}));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    const std::optional<qint64> shown = desktop.waitForWindow("^Korvane$", kHangMs);
    ASSERT_TRUE(shown) << app.log().toStdString();
    const QString prompt = QStringLiteral("^Unlock .*Keyring$");
    ASSERT_TRUE(desktop.waitForWindow(prompt, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();
    // Both at once: the window did not wait for the question's answer.
    EXPECT_TRUE(desktop.mappedWindowNames().contains(QStringLiteral("Korvane")));
    EXPECT_LE(*shown, 5000) << "time to the window (ms)";
    desktop.shot(QStringLiteral("journey-keyring-locked-1-asked"));

    // Unanswered, the question holds nothing up: Korvane runs on past every
    // wait for the keyring. (The prompt holds the pointer and the keyboard
    // while it is up, as a system prompt does.)
    EXPECT_TRUE(keyringJourneyKeepsRunning(app, kKeyringLateAnswerMs)) << "crashed\n" << app.log().toStdString();
    EXPECT_TRUE(desktop.waitForText(kHomeText, kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-keyring-locked-2-unanswered"));

    // Answered late: the keyring opens, and Korvane goes on as before.
    ASSERT_TRUE(desktop.waitForWindow(prompt, 1000)) << "the keyring's question went away unanswered";
    // (The prompt has the keyboard, in its password field.) Its label is
    // read in the prompt's window alone: with the whole screen, how it reads
    // ("Password:", or "word:") turned on what Korvane's window showed beside
    // it at the time. The pointer goes to the screen's corner first, out of
    // the picture of the prompt.
    desktop.hover(QPoint(0, 0));
    const std::optional<QRect> promptArea = desktop.windowRect(prompt);
    ASSERT_TRUE(promptArea) << desktop.mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(desktop.showsWords("Password:", kHangMs, 2, *promptArea))
        << desktop.areaText(*promptArea).toStdString() << desktop.screenText().toStdString();
    desktop.type(password);
    desktop.key("Return");
    EXPECT_TRUE(desktop.waitForNoWindow(prompt, kHangMs));
    QString stored;
    EXPECT_EQ(session.run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + tokenAttributes, {}, 20000, &stored), 0);
    EXPECT_EQ(stored.trimmed(), token) << "the keyring did not open";
    EXPECT_TRUE(keyringJourneyAnswers(desktop));
    EXPECT_TRUE(app.running()) << "crashed\n" << app.log().toStdString();
    desktop.shot(QStringLiteral("journey-keyring-locked-3-answered"));
    EXPECT_TRUE(app.quit()) << (app.crashed() ? "crashed\n" : "did not end\n") << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
