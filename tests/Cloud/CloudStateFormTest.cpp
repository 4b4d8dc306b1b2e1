// The cloud drives state without mounts: refreshing, rclone's set-up, the
// add-connection form (names, duplicates, one creation at a time), the
// remembered mounts, and removing a connection that is not mounted.
#include "tests/Cloud/CloudFixture.h"

#include <QUuid>

TEST_F(CloudStateTest, OpeningTheFormFillsTheNameAndEmptyFields)
{
    CloudState& s = make();
    s.startAddConnection("s3");
    EXPECT_EQ(s.cloudAddProviderType(), "s3");
    EXPECT_EQ(s.cloudAddName(), "AmazonS3");
    const QVariantMap empty = {{"provider", ""}, {"access_key_id", ""}, {"secret_access_key", ""}, {"region", ""}};
    EXPECT_EQ(s.cloudAddFields(), empty);

    // "FTP & SFTP" gives a name the check refuses until it is changed.
    s.startAddConnection("sftp");
    EXPECT_EQ(s.cloudAddName(), "FTP&SFTP");
    s.submitAddConnection();
    EXPECT_EQ(s.cloudAddError(), "Use a short name with only letters, numbers, - or _.");
    EXPECT_FALSE(s.cloudAdding());

    s.cancelAddConnection();
    EXPECT_TRUE(s.cloudAddProviderType().isEmpty());
    EXPECT_TRUE(s.cloudAddFields().isEmpty());
    EXPECT_TRUE(s.cloudAddError().isEmpty());
    EXPECT_EQ(s.cloudAddName(), "FTP&SFTP") << "the name keeps its text";

    s.startAddConnection("no-such-provider");
    EXPECT_TRUE(s.cloudAddProviderType().isEmpty());
}

TEST_F(CloudStateTest, NamesAreCheckedBeforeAnythingRuns)
{
    ASSERT_EQ(CloudMount::createRemote("gd", "alias", {{"remote", home.root()}}), std::nullopt);
    CloudState& s = make();
    ASSERT_TRUE(refreshed(s));
    const QString invalid = "Use a short name with only letters, numbers, - or _.";
    struct Case {
        const char* name;
        QString error;
    } cases[] = {
        {"", invalid},     {"  \t", invalid}, {".", invalid},   {"..", invalid},  {"-x", invalid},
        {"a b", invalid},  {"é", invalid},    {"a.b", invalid}, {"a+b", invalid}, {"gd", "A connection called “gd” already exists."},
        {" gd\t", "A connection called “gd” already exists."},
    };
    for (const Case& c : cases) {
        s.startAddConnection("webdav");
        s.setCloudAddName(QString::fromUtf8(c.name));
        s.submitAddConnection();
        EXPECT_EQ(s.cloudAddError(), c.error) << c.name;
        EXPECT_FALSE(s.cloudAdding()) << c.name;
    }
    EXPECT_EQ(argvLog().count("config create"), 1) << qPrintable(argvLog()); // gd above only
}

TEST_F(CloudStateTest, OneCreationAtATimeAndTheFormClosesOnSuccess)
{
    ASSERT_EQ(CloudMount::createRemote("gd", "alias", {{"remote", home.root()}}), std::nullopt);
    CloudState& s = make();
    ASSERT_TRUE(refreshed(s));
    s.startAddConnection("webdav");
    s.setCloudAddName("  GD ");
    s.setCloudAddField("url", "http://127.0.0.1:9");
    s.setCloudAddField("user", "bob");
    s.setCloudAddField("pass", "pw-typed-here");
    s.submitAddConnection();
    EXPECT_TRUE(s.cloudAdding());
    s.submitAddConnection(); // seen as running: nothing
    EXPECT_EQ(nextToast(), "Added “GD” — mount it to see it as a folder in your home folder");
    EXPECT_FALSE(s.cloudAdding());
    EXPECT_TRUE(s.cloudAddProviderType().isEmpty()) << "the form closed";
    EXPECT_TRUE(s.cloudAddFields().isEmpty());
    EXPECT_EQ(argvLog().count("config create"), 2) << qPrintable(argvLog()); // gd above, then GD once
    EXPECT_FALSE(argvLog().contains("pw-typed-here"));
    ASSERT_TRUE(waitUntil([&] { return remoteNames(s) == QStringList({"GD", "gd"}) || remoteNames(s) == QStringList({"gd", "GD"}); }));
}

TEST_F(CloudStateTest, ARefusedCreationKeepsTheFormWithRclonesWords)
{
    CloudState& s = make();
    fakeRclone("echo 'Failed to create: the server said no'; exit 1\n");
    s.startAddConnection("webdav");
    s.setCloudAddName("w1");
    s.setCloudAddField("url", "http://127.0.0.1:9");
    s.submitAddConnection();
    ASSERT_TRUE(waitUntil([&] { return !s.cloudAdding(); }));
    EXPECT_EQ(s.cloudAddError(), "Failed to create: the server said no");
    EXPECT_EQ(s.cloudAddProviderType(), "webdav");
    EXPECT_EQ(s.cloudAddFields().value("url").toString(), "http://127.0.0.1:9");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(CloudStateTest, CancellingTheFormEndsAWaitingSignIn)
{
    CloudState& s = make();
    // A length of sleep no other process on this machine uses, to find it by.
    const QString sleeper = QStringLiteral("sleep 60.%1").arg(QUuid::createUuid().data1 % 100000);
    fakeRclone(("exec " + sleeper + "\n").toUtf8());
    s.startAddConnection("drive");
    EXPECT_EQ(s.cloudAddName(), "GoogleDrive");
    s.submitAddConnection();
    EXPECT_TRUE(s.cloudAdding());
    s.cancelAddConnection();
    EXPECT_FALSE(s.cloudAdding());
    // The sign-in child ends; its late answer leaves the closed form alone.
    ASSERT_TRUE(waitUntil([&] {
        QProcess ps;
        ps.start("/usr/bin/pgrep", {"-f", sleeper});
        ps.waitForFinished();
        return ps.readAllStandardOutput().trimmed().isEmpty();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.cloudAddError().isEmpty());
    EXPECT_TRUE(s.cloudAddProviderType().isEmpty());
}

TEST_F(CloudStateTest, RefreshReadsRcloneConnectionsAndMounts)
{
    ASSERT_EQ(CloudMount::createRemote("b", "alias", {{"remote", home.root()}}), std::nullopt);
    ASSERT_EQ(CloudMount::createRemote("a", "alias", {{"remote", home.root()}}), std::nullopt);
    CloudState& s = make();
    s.setCloudMounted({"stale"});
    ASSERT_TRUE(refreshed(s));
    EXPECT_TRUE(s.rcloneReady());
    EXPECT_EQ(s.fuseReady(), CloudMount::fuseAvailable());
    EXPECT_EQ(remoteNames(s), QStringList({"a", "b"}));
    EXPECT_TRUE(s.cloudMounted().isEmpty()) << "the mount table wins";
}

TEST_F(CloudStateTest, SettingUpRcloneLogsAndRefreshes)
{
    CloudState& s = make();
    bool refreshedAfter = false;
    QObject scope;
    QObject::connect(&s, &CloudState::refreshed, &scope, [&] { refreshedAfter = true; });
    s.prepareRclone();
    EXPECT_TRUE(s.depInstalling());
    s.prepareRclone(); // one at a time
    EXPECT_EQ(nextToast(), "Cloud Drives is ready");
    EXPECT_FALSE(s.depInstalling());
    ASSERT_GE(s.depLog().size(), 2);
    EXPECT_EQ(s.depLog()[0], "Checking for rclone…");
    EXPECT_EQ(s.depLog()[1], "rclone already present ✓");
    EXPECT_TRUE(waitUntil([&] { return refreshedAfter; }));

    fakeRclone("exit 3\n");
    s.prepareRclone();
    EXPECT_EQ(nextToast(), "Couldn't set up rclone — see the log.");
    EXPECT_TRUE(s.depLog().last().startsWith(QString::fromUtf8("\u26A0\uFE0E ")));
    EXPECT_TRUE(s.depLog().last().contains("sudo apt install rclone fuse3"));
}

TEST_F(CloudStateTest, RememberedMountsAreASet)
{
    CloudState& s = make();
    settings.setTextList(CloudState::cloudMountsKey, {"a", "b", "a"});
    s.rememberMount("a"); // already there: not written
    EXPECT_EQ(s.rememberedMounts(), QStringList({"a", "b", "a"}));
    s.rememberMount("c");
    QStringList names = s.rememberedMounts();
    names.sort();
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));
    s.forgetMount("a");
    names = s.rememberedMounts();
    names.sort();
    EXPECT_EQ(names, QStringList({"b", "c"}));
    s.forgetMount("zzz");
    EXPECT_EQ(s.rememberedMounts().size(), 2);

    settings.setValue(CloudState::cloudMountsKey, QJsonValue(3));
    EXPECT_TRUE(s.rememberedMounts().isEmpty()) << "anything but a list of texts counts as none";
}

TEST_F(CloudStateTest, RemovingAConnectionThatIsNotMountedAsksNothing)
{
    ASSERT_EQ(CloudMount::createRemote("a", "alias", {{"remote", home.root()}}), std::nullopt);
    CloudState& s = make();
    settings.setTextList(CloudState::cloudMountsKey, {"a"});
    ASSERT_TRUE(refreshed(s));
    bool again = false;
    QObject scope;
    QObject::connect(&s, &CloudState::refreshed, &scope, [&] { again = true; });
    s.removeCloudRemote("a");
    ASSERT_TRUE(waitUntil([&] { return again; }));
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(remoteNames(s).isEmpty());
    EXPECT_TRUE(s.rememberedMounts().isEmpty());
    EXPECT_TRUE(CloudMount::listRemotes().isEmpty());
}

TEST_F(CloudStateTest, RevealingAConnectionThatIsNotMountedSaysSo)
{
    CloudState& s = make();
    s.revealMount("w1");
    EXPECT_EQ(toasts, QStringList{"“w1” isn't mounted right now."});
    EXPECT_TRUE(revealed.isEmpty());
    s.revealMount("..");
    EXPECT_EQ(toasts.last(), "“..” isn't mounted right now.") << "never the home folder";
}
