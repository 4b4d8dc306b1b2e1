// Mounting for real through FUSE: a WebDAV server on loopback (rclone's own)
// and local folders play the cloud. A write through the mount reaches the
// server before the eject says so; a drive in use is reported as busy; a
// server that never answers ends in a time-out while the main thread runs
// on; the quiet mounts at start mark only what really mounted; removing a
// mounted connection asks first.
#include "tests/Cloud/CloudFixture.h"

#include <QTimer>

namespace {

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing)");
}

} // namespace

class CloudMountStateTest : public CloudStateTest {
protected:
    void SetUp() override
    {
        if (!CloudMount::fuseAvailable())
            GTEST_SKIP() << "FUSE is not available here";
    }

    // A connection to a local folder.
    QString localRemote(const QString& name)
    {
        const QString folder = home.root() + "/cloud-" + name;
        QDir().mkpath(folder);
        EXPECT_EQ(CloudMount::createRemote(name, "alias", {{"remote", folder}}), std::nullopt);
        return folder;
    }

    // A connection to a server that accepts and never answers.
    void hungRemote(const QString& name, const SilentServer& server)
    {
        EXPECT_EQ(CloudMount::createRemote(name, "sftp",
                                           {{"host", "127.0.0.1"},
                                            {"port", QString::number(server.port())},
                                            {"user", "bob"},
                                            {"pass", "pw"}}),
                  std::nullopt);
    }
};

TEST_F(CloudMountStateTest, AWriteThroughTheMountIsUploadedBeforeTheEject)
{
    WebdavServer server(home.root() + "/server", "bob", "dav-pass");
    ASSERT_TRUE(server.ready);
    CloudState& s = make();
    s.startAddConnection("webdav");
    s.setCloudAddName("w1");
    s.setCloudAddField("url", server.url());
    s.setCloudAddField("user", "bob");
    s.setCloudAddField("pass", "dav-pass");
    s.submitAddConnection();
    ASSERT_EQ(nextToast(), "Added “w1” — mount it to see it as a folder in your home folder");
    ASSERT_TRUE(refreshed(s));

    s.mountRemote("w1");
    EXPECT_EQ(s.cloudBusy(), "w1");
    ASSERT_EQ(nextToast(), "Mounted “w1” — it's in your home folder under “Korvane Drives”");
    const QString folder = home.home() + "/Korvane Drives/w1";
    EXPECT_TRUE(CloudMount::isMounted("w1"));
    EXPECT_TRUE(s.cloudBusy().isEmpty());
    EXPECT_EQ(s.cloudMounted(), QStringList{"w1"});
    EXPECT_EQ(revealed, QStringList{folder});
    EXPECT_EQ(s.rememberedMounts(), QStringList{"w1"});
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0].name, "w1");
    EXPECT_EQ(roots[0].path, folder);
    EXPECT_EQ(roots[0].url, QUrl::fromLocalFile(folder));
    EXPECT_EQ(roots[0].meta, "cloud drive · mounted");
    EXPECT_EQ(roots[0].icon, "externaldrive.connected.to.line.below.fill");
    EXPECT_FALSE(roots[0].selected);
    // Only this user may look inside.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions{});

    // A second mount of the same drive, or any mount while one runs, is ignored.
    s.mountRemote("w1");
    EXPECT_TRUE(s.cloudBusy().isEmpty());

    ASSERT_TRUE(writeFile(folder + "/report.txt", QByteArray(200'000, 'r') + "end"));
    s.unmountRemote("w1");
    EXPECT_EQ(s.cloudBusy(), "w1");
    ASSERT_EQ(nextToast(60'000), "Ejected “w1”");
    EXPECT_TRUE(fileText(home.root() + "/server/report.txt").endsWith("end")) << "the write reached the server";
    EXPECT_FALSE(CloudMount::isMounted("w1"));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the empty folder is removed";
    EXPECT_TRUE(s.cloudMounted().isEmpty());
    EXPECT_TRUE(s.cloudBusy().isEmpty());
    EXPECT_TRUE(s.rememberedMounts().isEmpty());
    EXPECT_TRUE(roots.isEmpty()) << "the surfaced entry leaves with the drive";
    EXPECT_TRUE(waitUntil([&] { return s.mountChildren().isEmpty(); }));
    EXPECT_FALSE(argvLog().contains("dav-pass"));
}

TEST_F(CloudMountStateTest, ADriveInUseIsReportedBusyAndStaysMounted)
{
    const QString cloud = localRemote("loc");
    ASSERT_TRUE(writeFile(cloud + "/open.txt", "kept open"));
    CloudState& s = make();
    s.mountRemote("loc");
    ASSERT_EQ(nextToast(), "Mounted “loc” — it's in your home folder under “Korvane Drives”");
    // A drive the user chose as a source keeps its entry after the eject.
    ASSERT_EQ(roots.size(), 1);
    roots[0].selected = true;

    s.setCloudBusy("other");
    s.mountRemote("loc");
    s.unmountRemote("loc");
    EXPECT_EQ(s.cloudBusy(), "other") << "nothing starts while another mount or eject runs";
    s.setCloudBusy({});

    const QString folder = CloudMount::connectionFolder("loc");
    QFile open(folder + "/open.txt");
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    prompter.confirm = false;
    s.unmountRemote("loc");
    ASSERT_EQ(nextToast(), "“loc” is still mounted.");
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.last().title, "“loc” is still busy");
    EXPECT_EQ(prompter.asked.last().buttons, (QStringList{"Eject Anyway", "Cancel"}));
    EXPECT_TRUE(CloudMount::isMounted("loc"));
    EXPECT_EQ(s.cloudMounted(), QStringList{"loc"});
    EXPECT_EQ(s.rememberedMounts(), QStringList{"loc"});
    EXPECT_TRUE(s.cloudBusy().isEmpty());
    EXPECT_FALSE(toasts.contains("Ejected “loc”"));

    open.close();
    s.unmountRemote("loc");
    ASSERT_EQ(nextToast(), "Ejected “loc”");
    EXPECT_FALSE(CloudMount::isMounted("loc"));
    ASSERT_EQ(roots.size(), 1) << "the selected source stays";
    EXPECT_TRUE(fileText(cloud + "/open.txt") == "kept open");
}

TEST_F(CloudMountStateTest, AServerThatNeverAnswersTimesOutWithoutHoldingTheMainThread)
{
    SilentServer silent;
    hungRemote("hung", silent);
    mountTimeoutMs = 1500;
    CloudState& s = make();

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    s.mountRemote("hung");
    EXPECT_EQ(s.cloudBusy(), "hung");
    EXPECT_TRUE(toasts.isEmpty()) << "the call returns at once";
    ASSERT_EQ(nextToast(), "Couldn't mount “hung” — check the connection details.");
    EXPECT_GT(ticks, 0) << "the main thread kept running while the mount was tried";
    EXPECT_TRUE(s.cloudBusy().isEmpty());
    EXPECT_TRUE(s.cloudMounted().isEmpty());
    EXPECT_TRUE(s.rememberedMounts().isEmpty());
    EXPECT_TRUE(roots.isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return s.mountChildren().isEmpty(); }));
    EXPECT_FALSE(CloudMount::isMounted("hung"));
    EXPECT_FALSE(QFileInfo::exists(CloudMount::connectionFolder("hung")));
}

// WebDAV and a folder connection mount without reaching what they point at,
// and every read through the folder would then fail: such a drive is not
// mounted, and the toast gives rclone's reason.
TEST_F(CloudMountStateTest, AConnectionWhoseServerCannotBeReachedIsNotMountedAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* type;
        QMap<QString, QString> params;
        const char* reason;
    };
    const Case cases[] = {
        {"refused", "webdav", {{"url", QStringLiteral("http://127.0.0.1:%1/").arg(freeLoopbackPort())}},
         "connection refused"},
        {"gone", "alias", {{"remote", home.root() + "/no-such-folder"}}, "directory not found"},
    };
    CloudState& s = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CloudMount::createRemote(c.name, c.type, c.params), std::nullopt);
        s.mountRemote(c.name);
        const QString toast = nextToast();
        EXPECT_TRUE(toast.startsWith(QStringLiteral("Couldn't mount “%1” — check the connection details. rclone: ")
                                         .arg(c.name)))
            << toast.toStdString();
        EXPECT_TRUE(toast.contains(c.reason)) << toast.toStdString();
        EXPECT_FALSE(toast.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d"))) << "no time stamp";
        EXPECT_TRUE(s.cloudBusy().isEmpty());
        EXPECT_TRUE(s.cloudMounted().isEmpty());
        EXPECT_TRUE(s.rememberedMounts().isEmpty());
        EXPECT_TRUE(roots.isEmpty());
        EXPECT_TRUE(revealed.isEmpty());
        EXPECT_TRUE(s.mountChildren().isEmpty());
        EXPECT_FALSE(CloudMount::isMounted(c.name));
        EXPECT_FALSE(QFileInfo::exists(CloudMount::connectionFolder(c.name)));
    }
}

TEST_F(CloudMountStateTest, MountsAtStartMarkOnlyWhatReallyMounted)
{
    localRemote("loc");
    SilentServer silent;
    hungRemote("hung", silent);
    settings.setTextList(CloudState::cloudMountsKey, {"gone", "hung", "loc", "a.b"});
    mountTimeoutMs = 1500;
    CloudState& s = make();
    bool finished = false;
    QObject scope;
    QObject::connect(&s, &CloudState::automountFinished, &scope, [&] { finished = true; });
    s.automountSaved();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30'000));
    EXPECT_EQ(s.cloudMounted(), QStringList{"loc"}) << "the drive that failed is not shown as mounted";
    EXPECT_TRUE(CloudMount::isMounted("loc"));
    EXPECT_FALSE(CloudMount::isMounted("hung"));
    EXPECT_TRUE(toasts.isEmpty()) << "quietly";
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(s.cloudBusy().isEmpty());
    QStringList remembered = s.rememberedMounts();
    remembered.sort();
    EXPECT_EQ(remembered, (QStringList{"a.b", "gone", "hung", "loc"})) << "tried again at the next start";
    EXPECT_EQ(s.mountChildren(), QStringList{"loc"});

    // The restart lets every drive of this run go.
    bool done = false;
    s.unmountAll([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 30'000));
    EXPECT_FALSE(CloudMount::isMounted("loc"));
    EXPECT_TRUE(s.cloudMounted().isEmpty());
    EXPECT_TRUE(s.mountChildren().isEmpty());
}

TEST_F(CloudMountStateTest, RemovingAMountedConnectionAsksThenEjectsAndDeletes)
{
    localRemote("loc");
    CloudState& s = make();
    s.mountRemote("loc");
    ASSERT_EQ(nextToast(), "Mounted “loc” — it's in your home folder under “Korvane Drives”");

    prompter.confirm = false;
    s.removeCloudRemote("loc");
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Remove “loc”?");
    EXPECT_TRUE(prompter.asked[0].warning);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CloudMount::isMounted("loc"));
    EXPECT_EQ(CloudMount::listRemotes().size(), 1);

    prompter.confirm = true;
    s.removeCloudRemote("loc");
    ASSERT_EQ(nextToast(), "Ejected “loc”");
    ASSERT_TRUE(waitUntil([&] { return CloudMount::listRemotes().isEmpty() && s.cloudRemotes().isEmpty(); }));
    EXPECT_FALSE(CloudMount::isMounted("loc"));
    EXPECT_TRUE(s.cloudMounted().isEmpty());
    EXPECT_TRUE(s.rememberedMounts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CloudMount::connectionFolder("loc")));
}

TEST_F(CloudMountStateTest, QuittingLeavesTheDriveMountedForTheNextStart)
{
    const QString cloud = localRemote("loc");
    ASSERT_TRUE(writeFile(cloud + "/a.txt", "a"));
    {
        CloudState& first = make();
        first.mountRemote("loc");
        ASSERT_EQ(nextToast(), "Mounted “loc” — it's in your home folder under “Korvane Drives”");
        state.reset(); // the application quits
    }
    EXPECT_TRUE(CloudMount::isMounted("loc"));
    EXPECT_EQ(fileText(CloudMount::connectionFolder("loc") + "/a.txt"), "a") << "and it still answers";

    // The next start takes it as mounted without starting a second rclone.
    CloudState& next = make();
    bool finished = false;
    QObject scope;
    QObject::connect(&next, &CloudState::automountFinished, &scope, [&] { finished = true; });
    next.automountSaved();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(next.cloudMounted(), QStringList{"loc"});
    EXPECT_TRUE(next.mountChildren().isEmpty());

    // Ejecting it there unmounts it; the earlier run's rclone ends by itself.
    next.unmountRemote("loc");
    ASSERT_EQ(nextToast(), "Ejected “loc”");
    EXPECT_FALSE(CloudMount::isMounted("loc"));
    EXPECT_TRUE(next.rememberedMounts().isEmpty());
}

TEST_F(CloudMountStateTest, AnEjectWhileWritesWaitForUploadSaysSoInsteadOfEjecting)
{
    auto server = std::make_unique<WebdavServer>(home.root() + "/server", "bob", "dav-pass");
    ASSERT_TRUE(server->ready);
    ASSERT_EQ(CloudMount::createRemote("w1", "webdav", {{"url", server->url()}, {"user", "bob"}, {"pass", "dav-pass"}}),
              std::nullopt);
    unmountTimeoutMs = 2000;
    CloudState& s = make();
    s.mountRemote("w1");
    ASSERT_EQ(nextToast(), "Mounted “w1” — it's in your home folder under “Korvane Drives”");
    const QString folder = CloudMount::connectionFolder("w1");
    QDir(folder).entryList(); // the listing is kept, so new files need no server

    server.reset(); // the cloud goes away
    ASSERT_TRUE(writeFile(folder + "/unsent.txt", "not uploaded yet"));
    prompter.confirm = false;
    s.unmountRemote("w1");
    ASSERT_EQ(nextToast(), "“w1” is still mounted.");
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.last().title, "“w1” is still busy");
    EXPECT_TRUE(prompter.asked.last().message.contains("haven't finished uploading")) << qPrintable(prompter.asked.last().message);
    EXPECT_TRUE(CloudMount::isMounted("w1"));
    EXPECT_EQ(s.cloudMounted(), QStringList{"w1"});
    EXPECT_EQ(s.rememberedMounts(), QStringList{"w1"});
    EXPECT_FALSE(toasts.contains("Ejected “w1”"));
    EXPECT_TRUE(CloudMount::hasPendingUploads("w1"));
}
