// The cloud key through the real keyring: the session's Secret Service (the
// test suite runs in a private session bus with an unlocked keyring), and a
// session with no keyring at all, where saving fails and nothing is stored.
#include "Model/Models/SettingsKeys.h"
#include "Model/Preferences/CloudAIState.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Settings.h"
#include "tests/support/TempHome.h"
#include "tests/support/KeyringProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<CloudAIState> makeCloudAI(Settings& settings, QStringList& toasts)
{
    FeatureContext context;
    context.settings = &settings;
    context.toast = [&toasts](const QString& m) { toasts << m; };
    auto st = std::make_unique<CloudAIState>(context, CloudAIState::Services{});
    st->reload();
    return st;
}

} // namespace

TEST(Keyring, TheCloudKeyIsStoredAndReadBack)
{
    if (!qEnvironmentVariableIsEmpty("KORVANE_KEYRING_CHILD"))
        GTEST_SKIP() << "the child run only checks the missing keyring";
    if (!keyringReachable())
        GTEST_SKIP() << "no Secret Service in this session (scripts/test.sh starts one)";
    TempHome home;
    Settings settings;
    QStringList toasts;
    auto st = makeCloudAI(settings, toasts);
    ASSERT_TRUE(st->save("https://api.example/v1", "gpt-4o-mini", "sk-keyring-test"));
    EXPECT_EQ(SecretStore::keyring()->read(CloudAIState::keyService, CloudAIState::keyAccount),
              QString("sk-keyring-test"));
    auto again = makeCloudAI(settings, toasts);
    EXPECT_TRUE(again->keySaved());
    EXPECT_TRUE(again->configured());
    again->removeKey();
    EXPECT_EQ(SecretStore::keyring()->read(CloudAIState::keyService, CloudAIState::keyAccount), std::nullopt);
    EXPECT_FALSE(makeCloudAI(settings, toasts)->keySaved());
}

TEST(Keyring, WithNoKeyringNothingIsStored)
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
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Keyring.WithNoKeyringNothingIsStored"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    TempHome home;
    Settings settings;
    QStringList toasts;
    auto st = makeCloudAI(settings, toasts);
    EXPECT_FALSE(st->keySaved());
    EXPECT_FALSE(st->save("https://api.example/v1", "gpt-4o-mini", "sk-nowhere"));
    EXPECT_EQ(toasts.last(), "Couldn't store the key in the keyring");
    EXPECT_FALSE(settings.contains(SettingsKeys::cloudLLMModel));
    // No plain-text copy anywhere under the home folder.
    QDirIterator it(home.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("sk-nowhere")) << f.fileName().toStdString();
    }
}
