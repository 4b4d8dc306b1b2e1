// The cloud mount service over the real rclone: connections created with
// credentials that never appear on any command line, listed, read back and
// deleted; the child runs with time-outs and cancelling; what is mounted.
#include "Model/Cloud/RcloneSetup.h"
#include "tests/Cloud/CloudFixture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <thread>

using namespace CloudMount;

namespace {

// Every command line of every process while `fn` runs, read from /proc.
template <class Fn>
QStringList watchCommandLines(Fn fn)
{
    std::atomic_bool running = true;
    QStringList seen;
    std::thread watcher([&] {
        while (running) {
            QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QString dir = it.next();
                bool numeric = false;
                QFileInfo(dir).fileName().toInt(&numeric);
                if (!numeric)
                    continue;
                QFile f(dir + QStringLiteral("/cmdline"));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QString line = QString::fromUtf8(f.readAll().replace('\0', ' '));
                if (line.contains(QLatin1String("rclone")) && !seen.contains(line))
                    seen << qPrintable(line);
            }
        }
    });
    fn();
    running = false;
    watcher.join();
    return seen;
}

QJsonObject dumpedSection(const QString& name)
{
    const std::optional<QString> out = runOut(*rclonePath(), {"config", "dump"});
    return QJsonDocument::fromJson(out.value_or("").toUtf8()).object().value(name).toObject();
}

} // namespace

TEST_F(CloudTest, APasswordNeverReachesACommandLineAndIsStoredObscured)
{
    const QString secret = QStringLiteral("s3cr3t-Pa55-%1").arg(quintptr(this));
    WebdavServer server(home.root() + "/server", "bob", secret);
    ASSERT_TRUE(server.ready);
    ASSERT_TRUE(writeFile(home.root() + "/server/hello.txt", "hi"));

    std::optional<QString> error;
    const QStringList commandLines = watchCommandLines([&] {
        error = createRemote("w1", "webdav", {{"url", server.url()}, {"user", "bob"}, {"pass", secret}, {"vendor", ""}});
    });
    ASSERT_EQ(error, std::nullopt);

    // Every rclone run, as the wrapper recorded it and as /proc showed it.
    const QString log = argvLog();
    EXPECT_TRUE(log.contains("config create --non-interactive --obscure -- w1 webdav")) << qPrintable(log);
    EXPECT_TRUE(log.contains("obscure -")) << qPrintable(log);
    EXPECT_FALSE(log.contains(secret)) << qPrintable(log);
    EXPECT_FALSE(log.contains("vendor")) << "empty values are left out";
    for (const QString& line : commandLines)
        EXPECT_FALSE(line.contains(secret)) << qPrintable(line);

    // The file is the owner's only; the password is in it, obscured.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile(configPath()).permissions() & others, QFile::Permissions{});
    EXPECT_FALSE(configText().contains(secret));
    const QJsonObject section = dumpedSection("w1");
    EXPECT_EQ(section.value("user").toString(), "bob");
    EXPECT_FALSE(section.value("pass").toString().isEmpty());

    // And rclone signs in with it: the server answers with its files.
    const RunResult listing = runStatus(*rclonePath(), {"lsf", "w1:"});
    EXPECT_TRUE(listing.ok) << qPrintable(listing.output);
    EXPECT_TRUE(listing.output.contains("hello.txt")) << qPrintable(listing.output);

    const QList<Remote> want = {{"w1", "webdav"}};
    EXPECT_EQ(listRemotes(), want);
    EXPECT_EQ(remoteType("w1"), "webdav");
    EXPECT_EQ(mountSource("w1"), "w1:");
}

TEST_F(CloudTest, KeysRcloneKeepsPlainAreStoredAsTypedButOffTheCommandLine)
{
    const QString secret = QStringLiteral("wJalr\"XUtnFEMI/K7MDENG");
    ASSERT_EQ(createRemote("bucket", "s3",
                           {{"provider", "AWS"}, {"access_key_id", "AKIDEXAMPLE"}, {"secret_access_key", secret},
                            {"region", "eu-west-1"}}),
              std::nullopt);
    EXPECT_FALSE(argvLog().contains("wJalr")) << qPrintable(argvLog());
    const QJsonObject section = dumpedSection("bucket");
    EXPECT_EQ(section.value("secret_access_key").toString(), secret);
    EXPECT_EQ(section.value("access_key_id").toString(), "AKIDEXAMPLE");
    EXPECT_EQ(section.value("region").toString(), "eu-west-1");
}

TEST_F(CloudTest, RefusedConnectionsSayWhyAndLeaveNothing)
{
    // rclone's own words when it refuses.
    const std::optional<QString> unknown = createRemote("odd", "no-such-backend", {{"user", "x"}});
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(unknown->isEmpty());
    // Names that would be folders or options are not passed on at all.
    for (const QString& bad : {QStringLiteral("-x"), QStringLiteral(".."), QStringLiteral("a b")})
        EXPECT_EQ(createRemote(bad, "webdav", {{"url", "http://127.0.0.1:1"}}),
                  "Use a short name with only letters, numbers, - or _.");
    EXPECT_TRUE(listRemotes().isEmpty());

    // A failure without a word gives the fixed texts.
    fakeRclone("exit 1\n");
    EXPECT_EQ(createRemote("w2", "webdav", {{"url", "http://127.0.0.1:1"}}), "Couldn't create the connection.");
    EXPECT_EQ(createOAuthRemote("gd", "drive"), "Authorization didn't complete.");
}

TEST_F(CloudTest, DeletingAConnectionRemovesItFromTheListing)
{
    ASSERT_EQ(createRemote("a1", "alias", {{"remote", home.root()}}), std::nullopt);
    ASSERT_EQ(createRemote("a2", "alias", {{"remote", home.root()}}), std::nullopt);
    EXPECT_TRUE(deleteRemote("a1"));
    const QList<Remote> want = {{"a2", "alias"}};
    EXPECT_EQ(listRemotes(), want);
    EXPECT_TRUE(argvLog().contains("config delete -- a1"));
}

TEST_F(CloudTest, ChildrenEndAtTheirTimeOutOrWhenCancelled)
{
    const RunResult slow = runStatus("/bin/sleep", {"30"}, {}, 200);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.ok);

    const RunResult missing = runStatus(home.root() + "/no-such-tool", {});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.output, "tool not found");
    EXPECT_EQ(runOut(home.root() + "/no-such-tool", {}), std::nullopt);

    // Standard input and the added environment reach the child; nothing on its command line.
    const RunResult echoed = runStatus("/bin/sh", {"-c", "cat; printf %s \"$EXTRA\""}, {{"EXTRA", "+env"}},
                                       commandTimeoutMs, "from stdin");
    EXPECT_TRUE(echoed.ok);
    EXPECT_EQ(echoed.output, "from stdin+env");

    // A browser sign-in has no time-out, but ends when cancelled.
    fakeRclone("exec sleep 60\n");
    auto cancel = std::make_shared<std::atomic_bool>(false);
    QFuture<std::optional<QString>> signIn =
        QtConcurrent::run([cancel] { return createOAuthRemote("gd", "drive", cancel); });
    cancel->store(true);
    signIn.waitForFinished();
    EXPECT_EQ(signIn.result(), "Authorization didn't complete.");
}

TEST_F(CloudTest, GoogleDriveSourceAsksRcloneForTheSharedDrives)
{
    fakeRclone("case \"$*\" in\n"
               "  'config show -- gd') printf '[gd]\\ntype = drive\\n' ;;\n"
               "  'config show -- box1') printf '[box1]\\ntype = box\\n' ;;\n"
               "  'backend drives -- gd:') printf '[{\"id\":\"0AB\",\"name\":\"Team A\"},{\"id\":\"0CD\",\"name\":\"Team/A\"}]' ;;\n"
               "  *) exit 1 ;;\n"
               "esac\n");
    EXPECT_EQ(mountSource("gd"), R"(:combine,upstreams="MyDrive=gd: SharedWithMe=gd,shared_with_me: )"
                                 R"(Team_A=gd,team_drive='0AB': Team_A_2=gd,team_drive='0CD':":)");
    EXPECT_EQ(mountSource("box1"), "box1:");
    EXPECT_EQ(mountSource("unknown"), "unknown:") << "an unreadable type mounts the connection itself";

    const QStringList args = mountArgs("box1");
    EXPECT_EQ(args.first(), "mount");
    EXPECT_EQ(args.mid(args.size() - 3), (QStringList{"--", "box1:", drivesFolder() + "/box1"}));
    EXPECT_EQ(args[args.indexOf("--umask") + 1], "077");
    EXPECT_EQ(args[args.indexOf("--vfs-cache-mode") + 1], "full");
    EXPECT_FALSE(args.contains("--allow-other"));
}

// The quoting as the real rclone reads it, over local folders only: a value
// holding every character that ends one reaches its backend whole, and a
// combined view of shared drives whose ids try to add an upstream of their
// own has exactly the upstreams it was built with.
TEST_F(CloudTest, RcloneReadsQuotedValuesAndSharedDriveIdsAsTheyAre)
{
    const QString odd = home.root() + QStringLiteral("/it's, a: \"folder\" here");
    ASSERT_TRUE(writeFile(odd + "/inside.txt", "i"));
    for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        const std::optional<QString> listed =
            runOut(*rclonePath(), {"lsf", "--", ":alias,remote=" + quotedConfigValue(odd, quote) + ":"});
        EXPECT_EQ(listed, "inside.txt\n") << quote.toLatin1();
    }

    const QString drive = home.root() + "/drive", secret = home.root() + "/secret";
    ASSERT_TRUE(writeFile(drive + "/mine.txt", "m"));
    ASSERT_TRUE(writeFile(secret + "/key.txt", "k"));
    ASSERT_EQ(createRemote("gd", "alias", {{"remote", drive}}), std::nullopt);
    // Each id tries another way out of its value: the end of the upstream, the
    // end of the list's quotes, the end of its own quotes.
    for (const QString& id : {"x: Evil=" + secret + ":", "y\" Evil=" + secret + " \"", "z', Evil=" + secret + ",'"}) {
        const QString source = combineSource("gd", {{id, "Team"}});
        const std::optional<QString> all = runOut(*rclonePath(), {"lsf", "-R", "--", source});
        ASSERT_TRUE(all.has_value()) << qPrintable(source);
        QStringList entries = all->split('\n', Qt::SkipEmptyParts);
        entries.sort();
        EXPECT_EQ(entries, (QStringList{"MyDrive/", "MyDrive/mine.txt", "SharedWithMe/", "SharedWithMe/mine.txt",
                                        "Team/", "Team/mine.txt"}))
            << qPrintable(source);
    }
}

TEST_F(CloudTest, RcloneFromTheSystemIsReadyAsItIs)
{
    qunsetenv("KORVANE_RCLONE");
    QStringList lines;
    EXPECT_EQ(RcloneSetup::ensureRclone([&](const QString& l) { lines << l; }), std::nullopt);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "rclone already present ✓");
    EXPECT_EQ(rclonePath(), "/usr/bin/rclone");

    // A copy that does not run is no copy.
    fakeRclone("exit 3\n");
    const std::optional<QString> broken = RcloneSetup::ensureRclone({});
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->contains("sudo apt install rclone fuse3")) << qPrintable(*broken);
}

TEST_F(CloudTest, UnmountingAFolderThatIsNotMountedRemovesItWhenEmpty)
{
    const QString folder = connectionFolder("idle");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(isMounted("idle"));
    EXPECT_EQ(unmount("idle"), UnmountResult::notMounted);
    EXPECT_FALSE(QFileInfo::exists(folder));

    ASSERT_TRUE(writeFile(connectionFolder("kept") + "/note.txt", "x"));
    EXPECT_EQ(unmount("kept"), UnmountResult::notMounted);
    EXPECT_TRUE(QFileInfo::exists(connectionFolder("kept") + "/note.txt")) << "a folder with files stays";
    EXPECT_EQ(unmount(".."), UnmountResult::failed) << "never the home folder";
    EXPECT_TRUE(QFileInfo::exists(home.home()));
}
