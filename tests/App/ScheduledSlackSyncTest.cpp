// The scheduled start end to end: `Korvane --scheduled-slack-sync` with a due
// workspace in the session's keyring and settings file, against the fake
// Slack, downloads the workspace's files, makes their folder a source,
// indexes it and exits 0. The child reads the keyring over the session bus
// (scripts/test.sh runs the tests with a private bus and an unlocked keyring).
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackWorkspaceStore.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/KeyringProbe.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

TEST(ScheduledSlackSync, DownloadsTheDueWorkspaceIndexesItAndExitsZero)
{
    if (!keyringReachable())
        GTEST_SKIP() << "no Secret Service in this session (scripts/test.sh starts one)";
    TempHome home;
    Settings settings;

    FakeSlackServer slack;
    slack.respond("/api/conversations.list", [](const FakeSlackServer::Request&) {
        return FakeSlackServer::json(
            {{"ok", true}, {"channels", QJsonArray{QJsonObject{{"id", "C1"}, {"name", "general"}}}}});
    });
    slack.respond("/api/users.list", [](const FakeSlackServer::Request&) {
        return FakeSlackServer::json({{"ok", true}, {"members", QJsonArray{}}});
    });
    slack.respond("/api/files.list", [&slack](const FakeSlackServer::Request&) {
        QJsonArray files;
        files << QJsonObject{{"id", "F1"}, {"name", "plan.txt"}, {"size", 14}, {"timestamp", 1773000000},
                             {"url_private_download", slack.url("/files/F1").toString()}};
        files << QJsonObject{{"id", "F2"}, {"name", "notes.txt"}, {"size", 9}, {"timestamp", 1773000100},
                             {"url_private_download", slack.url("/files/F2").toString()}};
        return FakeSlackServer::json({{"ok", true}, {"files", files}});
    });
    slack.respond("/files/F1", [](const FakeSlackServer::Request&) {
        return FakeSlackServer::Answer{200, "quarterly plan", {}};
    });
    slack.respond("/files/F2", [](const FakeSlackServer::Request&) {
        return FakeSlackServer::Answer{200, "the notes", {}};
    });

    // A team of its own: the session's keyring outlives the test.
    const QString team = "T" + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
    SlackKeychain keychain(SecretStore::keyring(), settings);
    ASSERT_TRUE(keychain.save({"xoxp-acme", std::nullopt, std::nullopt, team, "Acme", "U1"}).ok);
    SlackWorkspaceSettings w;
    w.teamID = team;
    w.teamName = "Acme";
    w.userID = "U1";
    w.selectedChannelIDs = {"C1"};
    const QString destination = home.root() + "/dest";
    w.downloadDestinationPath = destination;
    w.autoSyncFrequency = SlackAutoSyncFrequency::hourly; // never ran: due
    SlackWorkspaceStore::save({{team, w}}, settings);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVANE_SLACK_API_BASE", slack.apiBase().toString());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {"--scheduled-slack-sync"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The fake Slack answers from this thread's event loop meanwhile.
    const bool ended = waitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    keychain.clear(team);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_TRUE(ended) << "the headless run must end by itself\n" << err.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();

    const QString folder = destination + "/Korvane Slack/Acme-" + team;
    EXPECT_TRUE(QFileInfo::exists(folder + "/Files/general/F1--plan.txt")) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/Files/general/F2--notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/.slack-sync.json"));

    // The folder is a selected source, and indexed.
    Settings after;
    EXPECT_TRUE(after.textList(SettingsKeys::selectedRoots).value_or(QStringList()).contains(folder))
        << after.textList(SettingsKeys::selectedRoots).value_or(QStringList()).join(", ").toStdString();
    const QString db = home.korvaneData() + "/korvane.sqlite";
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT count(*) FROM file WHERE name IN ('F1--plan.txt', 'F2--notes.txt')"),
              "2");

    // The outcome of a scheduled run.
    const SlackWorkspaceSettings stored = SlackWorkspaceStore::read(after).workspaces.value(team);
    EXPECT_TRUE(stored.lastSync);
    EXPECT_TRUE(stored.lastAutoSyncAt);
    EXPECT_FALSE(stored.lastAutoSyncError) << stored.lastAutoSyncError.value_or(QString()).toStdString();
    ASSERT_TRUE(stored.nextSyncAt);
    EXPECT_GT(*stored.nextSyncAt, QDateTime::currentDateTime().addSecs(3000));
}
