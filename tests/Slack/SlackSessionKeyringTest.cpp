// Slack connections through the session's real keyring (scripts/test.sh runs
// the tests in a private session bus with an unlocked keyring), and through a
// session with no keyring at all, which must read as "did not answer".
#include "Model/Slack/SlackKeychain.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"
#include "tests/support/KeyringProbe.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

TEST(SlackSessionKeyring, ConnectionsAreStoredReadBackAndCleared)
{
    if (!qEnvironmentVariableIsEmpty("KORVANE_KEYRING_CHILD"))
        GTEST_SKIP() << "the child run only checks the missing keyring";
    if (!keyringReachable())
        GTEST_SKIP() << "no Secret Service in this session (scripts/test.sh starts one)";
    TempHome home;
    Settings settings;
    const QString team = "TTEST" + QUuid::createUuid().toString(QUuid::Id128);
    const SlackConnection c{"xoxp-session", "xoxe-r", std::nullopt, team, "Acme", "U1"};
    {
        SlackKeychain keychain(SecretStore::keyring(), settings);
        ASSERT_TRUE(keychain.save(c).ok);
        // Saving again replaces the item in place.
        SlackConnection renewed = c;
        renewed.accessToken = "xoxp-renewed";
        ASSERT_TRUE(keychain.save(renewed).ok);
    }
    SlackKeychain later(SecretStore::keyring(), settings);
    const SlackKeychain::Load load = later.loadAll();
    EXPECT_TRUE(load.keyringAnswered);
    EXPECT_EQ(load.connections.value(team).accessToken, "xoxp-renewed");
    // An account with no item is missing, not a keyring that failed.
    EXPECT_EQ(SecretStore::keyring()->lookup(SlackKeychain::service, team + "-none").status,
              SecretStore::Lookup::Status::missing);

    EXPECT_TRUE(later.clear(team).ok);
    EXPECT_EQ(SecretStore::keyring()->lookup(SlackKeychain::service, team).status,
              SecretStore::Lookup::Status::missing);
}

TEST(SlackSessionKeyring, NoKeyringReadsAsUnanswered)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_KEYRING_CHILD")) {
        // Run this same test again in a process whose session has no bus.
        TempHome home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KORVANE_KEYRING_CHILD", "1");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.root() + "/no-bus");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SlackSessionKeyring.NoKeyringReadsAsUnanswered"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    TempHome home;
    Settings settings;
    settings.setTextList(SlackKeychain::accountsKey, {"T1"});
    SlackKeychain keychain(SecretStore::keyring(), settings);
    const SlackKeychain::Load load = keychain.loadAll();
    EXPECT_FALSE(load.keyringAnswered);
    EXPECT_FALSE(load.error.isEmpty());
    EXPECT_EQ(settings.textList(SlackKeychain::accountsKey), QStringList{"T1"}); // nothing forgotten
    EXPECT_FALSE(keychain.save({"xoxp", std::nullopt, std::nullopt, "T2", "n", "U"}).ok);
}
