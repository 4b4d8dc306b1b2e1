// What the cloud mount service reads and writes as text: rclone's listings,
// the names it accepts, the Google Drive combine source and its labels, the
// mount table, and the sections of rclone's configuration file.
#include "Model/Cloud/CloudMount.h"
#include "tests/support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace CloudMount;

TEST(CloudMountText, ListingLinesGiveNameAndType)
{
    const QString listing = QStringLiteral("gd:      drive\n"
                                           "my remote: drive\n"      // space in the name
                                           "a.b+c-d_e: s3\n"
                                           "no colon here\n"
                                           ":  webdav\n"             // empty name
                                           "\n"
                                           "\t box1 :box\n"          // space before the colon
                                           "été: sftp\n"             // not ASCII
                                           "w1:\twebdav  \n");
    const QList<Remote> want = {{"gd", "drive"}, {"a.b+c-d_e", "s3"}, {"w1", "webdav"}};
    EXPECT_EQ(parseRemotes(listing), want);
}

TEST(CloudMountText, ConfigShowGivesTheFirstTypeLine)
{
    struct Case {
        const char* show;
        std::optional<QString> type;
    } cases[] = {
        {"[gd]\ntype = drive\nscope = drive\n", QStringLiteral("drive")},
        {"[x]\n\ttype=\t s3 \ntype = b2\n", QStringLiteral("s3")},
        {"[x]\nuser = bob\n", std::nullopt},
        {"typeless\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRemoteType(QString::fromUtf8(c.show)), c.type) << c.show;
}

TEST(CloudMountText, SharedDrivesComeFromAJsonArrayOfIdAndName)
{
    const QList<SharedDrive> want = {{"0A1", "Team A"}, {"0A3", "Ops"}};
    EXPECT_EQ(parseSharedDrives(R"([{"id":"0A1","name":"Team A","kind":"drive#teamDrive"},
                                   {"id":2,"name":"numeric id"}, {"name":"no id"}, "text",
                                   {"id":"0A3","name":"Ops"}])"),
              want);
    EXPECT_TRUE(parseSharedDrives(R"({"id":"0A1","name":"Team A"})").isEmpty());
    EXPECT_TRUE(parseSharedDrives("not json").isEmpty());
    EXPECT_TRUE(parseSharedDrives("").isEmpty());
}

TEST(CloudMountText, UpstreamLabelsKeepLettersAndNumbers)
{
    struct Case {
        const char* name;
        const char* label;
    } cases[] = {
        {"Team A", "Team_A"},   {"Team/A", "Team_A"},     {"a  b", "a_b"},     {"a   b", "a__b"},
        {"__x__", "x"},         {"***", "SharedDrive"},   {"", "SharedDrive"}, {"Équipe 2", "Équipe_2"},
        {"日本 チーム", "日本_チーム"}, {"a-b.c", "a_b_c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeUpstreamName(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
}

TEST(CloudMountText, GoogleDriveIsMountedAsACombinedView)
{
    EXPECT_EQ(combineSource("gd", {}), R"(:combine,upstreams="MyDrive=gd: SharedWithMe=gd,shared_with_me:":)");
    EXPECT_EQ(combineSource("gd", {{"1", "Team A"}, {"2", "Team/A"}, {"3", "MyDrive"}, {"4", "***"}, {"5", "Team A"}}),
              R"(:combine,upstreams="MyDrive=gd: SharedWithMe=gd,shared_with_me: )"
              R"(Team_A=gd,team_drive='1': Team_A_2=gd,team_drive='2': MyDrive_2=gd,team_drive='3': )"
              R"(SharedDrive=gd,team_drive='4': Team_A_3=gd,team_drive='5':":)");
}

// A shared drive's id comes from outside (the drive listing): quoted at each
// layer rclone reads, no character of it ends its value or starts another upstream.
TEST(CloudMountText, SharedDriveIdsAreQuotedAtEveryLayer)
{
    struct Case {
        const char* id;
        const char* upstream; // as it stands in the list of upstreams, before the list is quoted
    } cases[] = {
        {"0AB", "T=gd,team_drive='0AB':"},
        {"a,b:c", "T=gd,team_drive='a,b:c':"},
        {"it's", "T=gd,team_drive='it''s':"},
        {"x: Evil=/home/ann/.ssh", R"("T=gd,team_drive='x: Evil=/home/ann/.ssh':")"},
        {R"(q"uote)", R"("T=gd,team_drive='q""uote':")"},
        {"", "T=gd,team_drive='':"},
    };
    for (const Case& c : cases) {
        const QString upstream = QString::fromUtf8(c.upstream);
        EXPECT_EQ(combineSource("gd", {{QString::fromUtf8(c.id), "T"}}),
                  R"(:combine,upstreams="MyDrive=gd: SharedWithMe=gd,shared_with_me: )" +
                      QString(upstream).replace('"', QStringLiteral("\"\"")) + R"(":)")
            << c.id;
    }
    EXPECT_EQ(quotedConfigValue("a'b\"c", '\''), "'a''b\"c'");
    EXPECT_EQ(quotedConfigValue("a'b\"c", '"'), "\"a'b\"\"c\"");
    EXPECT_EQ(spaceListEntry("plain=gd:"), "plain=gd:");
    EXPECT_EQ(spaceListEntry("tab\there"), "\"tab\there\"");
}

TEST(CloudMountText, NamesThatMayBecomeFoldersAndArguments)
{
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"gd", true},   {"Google-Drive_2", true}, {"GD", true},  {"x", true},   {"", false},
        {".", false},   {"..", false},            {"-x", false}, {"--", false}, {"a b", false},
        {"é", false},   {"a.b", false},           {"a+b", false}, {"a/b", false}, {"a:b", false},
        {"FTP&SFTP", false}, {" gd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidName(QString::fromUtf8(c.name)), c.ok) << c.name;
}

TEST(CloudMountText, AMountIsTheConnectionFolderExactly)
{
    TempHome home;
    const QByteArray folder = QFile::encodeName(drivesFolder()).replace(" ", "\\040");
    const QByteArray table = "36 28 0:41 / " + folder + "/gd2 rw,nosuid - fuse.rclone gd2: rw\n" +
                             "37 28 0:42 / " + folder + "/w1/sub rw - fuse.rclone w1: rw\n" +
                             "38 28 0:43 / " + folder + " rw - fuse.rclone x: rw\n" +
                             "39 28 0:44 / " + folder + "/box1 rw - fuse.rclone box1: rw\n";
    const QList<MountTable::Mount> mounts = MountTable::parse(table);
    EXPECT_TRUE(isMountedIn(mounts, "gd2"));
    EXPECT_TRUE(isMountedIn(mounts, "box1"));
    EXPECT_FALSE(isMountedIn(mounts, "gd")) << "gd2 is not gd";
    EXPECT_FALSE(isMountedIn(mounts, "w1")) << "a mount below the folder is not the folder";
    EXPECT_FALSE(isMountedIn(mounts, ".")) << "the drives folder itself is never a connection";
    EXPECT_FALSE(isMountedIn(mounts, ""));
}

TEST(CloudMountText, CredentialsJoinTheirSectionOfAnOwnerOnlyFile)
{
    TempHome home;
    const QString path = home.root() + "/rclone.conf";
    ASSERT_TRUE(writeFile(path, "[a]\ntype = webdav\npass = old\n\n[w1]\ntype = webdav\nurl = http://x\n"
                                "pass = stale\n\n[z]\ntype = s3\n"));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    EXPECT_EQ(writeSection(path, "w1", {{"pass", "OBSCURED"}, {"key", " padded "}, {"quote", "a\"b"}}), std::nullopt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "[a]\ntype = webdav\npass = old\n\n"
                                              "[w1]\ntype = webdav\nurl = http://x\npass = OBSCURED\nkey = ` padded `\n"
                                              "quote = `a\"b`\n\n"
                                              "[z]\ntype = s3\n");
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions{});

    EXPECT_TRUE(writeSection(path, "missing", {{"pass", "x"}}).has_value());
    EXPECT_TRUE(writeSection(path, "w1", {{"pass", "two\nlines"}}).has_value()) << "a line break never reaches the file";
    ASSERT_TRUE(writeFile(path, "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\nabc\n"));
    EXPECT_TRUE(writeSection(path, "w1", {{"pass", "x"}}).has_value());
}

TEST(CloudMountText, TheCatalogueOffersElevenProvidersWithTheirSecrets)
{
    QStringList types, secrets;
    for (const Provider& p : providers()) {
        types << p.type;
        EXPECT_EQ(p.oauth, p.fields.isEmpty()) << qPrintable(p.type);
        for (const Field& f : p.fields)
            if (f.secret)
                secrets << p.type + "." + f.key;
    }
    EXPECT_EQ(types, (QStringList{"drive", "dropbox", "onedrive", "box", "pcloud", "mega", "s3", "b2", "swift", "webdav",
                                  "sftp"}));
    EXPECT_EQ(secrets, (QStringList{"mega.pass", "s3.secret_access_key", "b2.key", "swift.key", "webdav.pass",
                                    "sftp.pass"}));
    EXPECT_EQ(provider("s3")->name, "Amazon S3");
    EXPECT_EQ(provider("nope"), std::nullopt);
}
