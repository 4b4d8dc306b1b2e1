// What read_file_content may serve: the file it opens, judged where that file
// really lies (links resolved through the open descriptor) against the
// sensitive places and the shares, and never without an audit row.
#include "tests/mcp-server/ServerHarness.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
const char* kSensitive = "Denied: sensitive path.";
const char* kNotNominated = "Denied: not nominated.";
const char* kContentOff = "Denied: content reads are off for this file (metadata only).";
const char* kBusy = "Korvane is busy, try again";
const char* kHardLinked = "Denied: this file has other names (hard links), so it is not served from a shared folder.";

bool hardLink(const QString& target, const QString& link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}
} // namespace

// Linux's own secret places, nominated or reached through a link in a shared
// folder, are never read, described or listed.
TEST(McpReadAccess, LinuxSecretPlacesAreRefusedByNameAndThroughLinks)
{
    ServerHarness h;
    const QString home = h.home.home();
    const QString shared = home + "/shared";
    const QStringList secrets = {home + "/.mozilla/firefox/abcd.default-release/logins.json",
                                 home + "/.kube/config", home + "/.docker/config.json", home + "/.git-credentials",
                                 home + "/.password-store/bank.gpg", home + "/.pgpass"};
    QStringList asked = secrets;
    for (int i = 0; i < secrets.size(); ++i) {
        ASSERT_TRUE(writeFile(secrets[i], "SECRET " + QByteArray::number(i)));
        const QString link = shared + QStringLiteral("/innocent-%1.txt").arg(i);
        QDir().mkpath(shared);
        ASSERT_TRUE(QFile::link(secrets[i], link));
        asked << link;
    }
    ASSERT_TRUE(QFile::link("/etc/shadow", shared + "/passwords.txt"));
    asked << shared + "/passwords.txt";
    ASSERT_TRUE(writeFile(shared + "/fine.txt", "fine"));
    asked << shared + "/fine.txt";
    for (const QString& p : asked) {
        h.index.file(p);
        h.index.nominate(p);
        h.index.analysis(p, "summary of " + p);
    }

    for (const QString& p : asked.mid(0, asked.size() - 1)) {
        SCOPED_TRACE(p.toStdString());
        for (const char* tool : {"read_file_content", "get_metadata", "get_summary"}) {
            const ToolText t = h.call(tool, {{"path", p}});
            EXPECT_TRUE(t.isError) << tool;
            EXPECT_EQ(t.text, kSensitive) << tool;
        }
    }
    EXPECT_EQ(h.call("read_file_content", {{"path", shared + "/fine.txt"}}).text, "fine");

    const QJsonObject listed = h.json("list_files").toObject();
    EXPECT_EQ(fieldOf(listed.value("results").toArray(), "path"), QStringList{shared + "/fine.txt"});
    EXPECT_EQ(listed.value("total").toInteger(), 1);
    EXPECT_EQ(fieldOf(h.json("search_files").toObject().value("results").toArray(), "path"),
              QStringList{shared + "/fine.txt"});
    EXPECT_EQ(fieldOf(h.json("traverse_package", {{"path", home}}).toObject().value("members").toArray(), "path"),
              QStringList{shared + "/fine.txt"});
}

// A link in a shared folder is never followed; links above a share (a shared
// folder that is a link, or lies in one) keep working.
TEST(McpReadAccess, LinksReachOnlySharedFiles)
{
    ServerHarness h;
    const QString home = h.home.home();
    const QString shared = home + "/shared";
    ASSERT_TRUE(writeFile(shared + "/own.txt", "own text"));
    ASSERT_TRUE(writeFile(home + "/Documents/tax.txt", "unshared tax return"));
    ASSERT_TRUE(writeFile(home + "/other-share/plan.txt", "shared plan"));
    ASSERT_TRUE(writeFile(home + "/other-share/meta.txt", "metadata only"));
    ASSERT_TRUE(writeFile(home + "/open-folder/deep/notes.txt", "notes in a shared folder"));
    ASSERT_TRUE(QFile::link(home + "/Documents/tax.txt", shared + "/tax-link.txt"));
    ASSERT_TRUE(QFile::link(home + "/other-share/plan.txt", shared + "/plan-link.txt"));
    ASSERT_TRUE(QFile::link(home + "/other-share/meta.txt", shared + "/meta-link.txt"));
    ASSERT_TRUE(QFile::link(home + "/open-folder/deep/notes.txt", shared + "/notes-link.txt"));
    ASSERT_TRUE(QFile::link(home + "/Documents", shared + "/docs"));
    // A shared folder that is itself a link, and a file shared alone inside a linked folder.
    ASSERT_TRUE(writeFile(home + "/disk/Dropbox/a.txt", "dropbox text"));
    ASSERT_TRUE(writeFile(home + "/disk/Cloud/b.txt", "single share"));
    ASSERT_TRUE(QFile::link(home + "/disk/Dropbox", home + "/Dropbox"));
    ASSERT_TRUE(QFile::link(home + "/disk/Cloud", home + "/Cloud"));

    h.index.nominate(shared);
    for (const char* f : {"/own.txt", "/tax-link.txt", "/plan-link.txt", "/meta-link.txt", "/notes-link.txt",
                          "/docs/tax.txt"})
        h.index.nominate(shared + f);
    h.index.nominate(home + "/other-share/plan.txt");
    h.index.nominate(home + "/other-share/meta.txt", false);
    h.index.nominate(home + "/open-folder");
    h.index.nominate(home + "/Dropbox");
    h.index.nominate(home + "/Dropbox/a.txt");
    h.index.nominate(home + "/Cloud/b.txt");

    struct Case {
        QString path;
        QString text;
        QString audit;
    };
    const std::vector<Case> cases = {
        {shared + "/own.txt", "own text", "ok · text · 8 chars|ok"},
        {shared + "/tax-link.txt", kNotNominated, "denied · not allowlisted|warn"},
        {shared + "/docs/tax.txt", kNotNominated, "denied · not allowlisted|warn"},
        // A link below a share is never followed, whatever it leads to.
        {shared + "/plan-link.txt", kNotNominated, "denied · not allowlisted|warn"},
        {shared + "/meta-link.txt", kNotNominated, "denied · not allowlisted|warn"},
        {shared + "/notes-link.txt", kNotNominated, "denied · not allowlisted|warn"},
        {home + "/other-share/plan.txt", "shared plan", "ok · text · 11 chars|ok"},
        {home + "/other-share/meta.txt", kContentOff, "denied · content reads off|warn"},
        {home + "/open-folder/deep/notes.txt", kNotNominated, "denied · not allowlisted|warn"},
        {home + "/Dropbox/a.txt", "dropbox text", "ok · text · 12 chars|ok"},
        {home + "/Cloud/b.txt", "single share", "ok · text · 12 chars|ok"},
    };
    for (const Case& c : cases) {
        const ToolText t = h.call("read_file_content", {{"path", c.path}});
        EXPECT_EQ(t.text, c.text) << c.path.toStdString();
        EXPECT_EQ(t.isError, c.text == kNotNominated || c.text == kContentOff) << c.path.toStdString();
        EXPECT_EQ(h.index.auditRows().last(), "read|" + c.path + "|" + c.audit);
    }

    // A nominated file replaced by a link to an unshared file is refused too.
    for (const QString& p : {home + "/Dropbox/a.txt", home + "/Cloud/b.txt"}) {
        ASSERT_TRUE(QFile::remove(p));
        ASSERT_TRUE(QFile::link(home + "/Documents/tax.txt", p));
        EXPECT_EQ(h.call("read_file_content", {{"path", p}}).text, kNotNominated) << p.toStdString();
    }
}

// A hard link is the file itself under a second name: one to the private key
// is the key, wherever it stands; any second name in a shared folder is
// refused, as whoever writes there may have linked anything; a file shared by
// itself may have other names outside the sensitive places.
TEST(McpReadAccess, HardLinksAreJudgedAsTheFileTheyAre)
{
    ServerHarness h;
    const QString home = h.home.home();
    const QString shared = home + "/shared";
    const QString key = home + "/.ssh/id_ed25519";
    ASSERT_TRUE(writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY----- AAAAC3NzaC1lZDI1NTE5"));
    ASSERT_TRUE(writeFile(home + "/Documents/tax.txt", "unshared tax return"));
    ASSERT_TRUE(writeFile(home + "/Single/alone.txt", "shared alone"));
    ASSERT_TRUE(writeFile(shared + "/plain.txt", "plain text"));
    ASSERT_TRUE(hardLink(key, shared + "/notes.txt"));
    ASSERT_TRUE(hardLink(home + "/Documents/tax.txt", shared + "/tax.txt"));
    ASSERT_TRUE(hardLink(key, home + "/Single/key.txt"));
    ASSERT_TRUE(QDir().mkpath(home + "/Other"));
    ASSERT_TRUE(hardLink(home + "/Single/alone.txt", home + "/Other/alone-copy.txt"));
    // A link to the second name of the key: the link's own checks pass.
    ASSERT_TRUE(QFile::link(shared + "/notes.txt", shared + "/notes-link.txt"));
    // The folder and each file in it, as sharing a folder writes them; two files shared alone.
    for (const char* f : {"", "/plain.txt", "/notes.txt", "/tax.txt", "/notes-link.txt"})
        h.index.nominate(shared + f);
    h.index.nominate(home + "/Single/alone.txt");
    h.index.nominate(home + "/Single/key.txt");
    for (const char* f : {"/plain.txt", "/notes.txt", "/tax.txt"}) {
        h.index.file(shared + f);
        h.index.analysis(shared + f, QStringLiteral("summary of ") + f);
    }

    struct Case {
        QString path;
        QString text;
        QString audit;
    };
    const std::vector<Case> cases = {
        {shared + "/plain.txt", "plain text", "ok · text · 10 chars|ok"},
        {shared + "/notes.txt", kSensitive, "denied · sensitive path|deny"},
        {shared + "/notes-link.txt", kNotNominated, "denied · not allowlisted|warn"},
        {shared + "/tax.txt", kHardLinked, "denied · hard link|warn"},
        {home + "/Single/key.txt", kSensitive, "denied · sensitive path|deny"},
        {home + "/Single/alone.txt", "shared alone", "ok · text · 12 chars|ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolText t = h.call("read_file_content", {{"path", c.path}});
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.isError, c.text != "plain text" && c.text != "shared alone");
        EXPECT_EQ(h.index.auditRows().last(), "read|" + c.path + "|" + c.audit);
    }

    // What the index keeps of them is held back the same way.
    for (const char* tool : {"get_summary", "get_metadata"}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(h.call(tool, {{"path", shared + "/notes.txt"}}).text, kSensitive);
        EXPECT_EQ(h.call(tool, {{"path", shared + "/tax.txt"}}).text, kHardLinked);
        EXPECT_EQ(h.call(tool, {{"path", shared + "/plain.txt"}}).isError, false);
    }
    h.index.chunk(shared + "/notes.txt", 0, "the private key of the server");
    h.index.chunk(shared + "/tax.txt", 0, "the private key of the tax office");
    h.index.chunk(shared + "/plain.txt", 0, "the private key of the plain file");
    const QJsonObject passages = h.json("retrieve_passages", {{"query", "private key"}}).toObject();
    EXPECT_EQ(fieldOf(passages.value("passages").toArray(), "path"), QStringList{shared + "/plain.txt"});
}

// A shared file swapped again and again with a link to the private key while
// it is read: whatever the timing, the key is never served, and every answer
// is the shared text or a refusal, each with its audit row.
TEST(McpReadAccess, ALinkSwappedDuringReadsNeverServesTheKey)
{
    ServerHarness h;
    const QString home = h.home.home();
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY----- b3BlbnNzaC1rZXktdjE";
    ASSERT_TRUE(writeFile(home + "/.ssh/id_rsa", key));
    const QString shared = home + "/shared";
    ASSERT_TRUE(writeFile(shared + "/report.txt", "quarterly report"));
    const QString target = shared + "/report.txt";
    h.index.nominate(shared);
    h.index.nominate(target);
    h.start();

    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray linkTemp = QFile::encodeName(shared + "/.swap-link");
    const QByteArray fileTemp = QFile::encodeName(shared + "/.swap-file");
    const QByteArray keyName = QFile::encodeName(home + "/.ssh/id_rsa");
    std::atomic<bool> stop{false};
    std::atomic<int> flips{0};
    std::thread flipper([&] {
        while (!stop.load()) {
            // Each rename replaces the name at once: readers see the file or the link.
            ::unlink(linkTemp.constData());
            if (::symlink(keyName.constData(), linkTemp.constData()) == 0)
                ::rename(linkTemp.constData(), targetName.constData());
            // The shared file comes back as a fresh copy with a single name
            // (a second name of another file is refused in a shared folder).
            if (writeFile(shared + "/.swap-file", "quarterly report"))
                ::rename(fileTemp.constData(), targetName.constData());
            flips.fetch_add(1);
            // The shared file stays a moment before the link comes back, so
            // that reads find it too on a busy machine (without the pause the
            // link held the name nearly all the time there, and every read
            // was refused).
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    const int kReads = 2000;
    int servedShared = 0;
    int refusals = 0;
    for (int i = 0; i < kReads; ++i) {
        const ToolText t = h.call("read_file_content", {{"path", target}});
        if (t.text.toUtf8().contains("PRIVATE KEY")) {
            ADD_FAILURE() << "the key was served at read " << i;
            break;
        }
        if (!t.isError) {
            EXPECT_EQ(t.text, "quarterly report");
            ++servedShared;
        } else {
            ++refusals;
        }
    }
    stop = true;
    flipper.join();
    EXPECT_GT(flips.load(), 0);
    EXPECT_GT(servedShared, 0);
    const QStringList rows = h.index.auditRows();
    EXPECT_EQ(servedShared + refusals, kReads);
    EXPECT_EQ(rows.size(), kReads);
    EXPECT_EQ(rows.filter("|ok · text · 16 chars|ok").size(), servedShared);
}

// Nothing is served when its audit row cannot be written: a writer holding
// the lock past the busy time-out, a missing audit table. Refusals stay
// refusals; once the row can be written again, answers come back.
TEST(McpReadAccess, NothingIsServedWithoutItsAuditRow)
{
    ServerHarness h;
    const QString shared = h.home.home() + "/shared";
    ASSERT_TRUE(writeFile(shared + "/a.txt", "alpha"));
    h.index.file(shared + "/a.txt");
    h.index.nominate(shared + "/a.txt");
    h.index.analysis(shared + "/a.txt", "Alpha summary", "Alpha");
    h.index.embed(shared + "/a.txt", "alpha text");
    McpServer server(MCPStore::init(MCPStore::databasePath(), 100), &SentenceEmbedding::shared(),
                     [](const QByteArray&) {});
    auto call = [&](const QString& name, const QJsonObject& args) { return toolText(server.callTool(name, args)); };
    const std::vector<std::pair<QString, QJsonObject>> served = {
        {"read_file_content", {{"path", shared + "/a.txt"}}},
        {"get_summary", {{"path", shared + "/a.txt"}}},
        {"get_metadata", {{"path", shared + "/a.txt"}}},
        {"list_files", {}},
        {"search_files", {{"query", "a"}}},
        {"list_tags", {}},
        {"semantic_search", {{"query", "alpha"}}},
    };

    struct Block {
        const char* what;
        std::function<void()> start;
        std::function<void()> end;
    };
    sqlite3* writer = nullptr; // a second connection of its own, as the app's writer is
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(h.index.dbPath()).constData(), &writer, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    const std::vector<Block> blocks = {
        {"a writer holds the lock",
         [&] { ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); },
         [&] { ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }},
        {"the audit table is missing", [&] { h.index.run("ALTER TABLE audit_event RENAME TO audit_kept"); },
         [&] { h.index.run("ALTER TABLE audit_kept RENAME TO audit_event"); }},
    };
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.what);
        const qsizetype before = h.index.auditRows().size();
        b.start();
        for (const auto& [name, args] : served) {
            const ToolText t = call(name, args);
            EXPECT_TRUE(t.isError) << name.toStdString();
            EXPECT_EQ(t.text, kBusy) << name.toStdString();
        }
        EXPECT_EQ(call("read_file_content", {{"path", shared + "/none.txt"}}).text, kNotNominated);
        b.end();
        EXPECT_EQ(h.index.auditRows().size(), before);
        for (const auto& [name, args] : served)
            EXPECT_FALSE(call(name, args).isError) << name.toStdString();
        EXPECT_EQ(h.index.auditRows().size(), before + qsizetype(served.size()));
    }

    // A lock given up within the busy time-out is waited for.
    McpServer patient(MCPStore::init(MCPStore::databasePath(), 60000), nullptr, [](const QByteArray&) {});
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([&] {
        ::usleep(200 * 1000);
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    const ToolText t = toolText(patient.callTool("read_file_content", {{"path", shared + "/a.txt"}}));
    release.join();
    EXPECT_EQ(t.text, "alpha");
    EXPECT_EQ(h.index.auditRows().last(), "read|" + shared + "/a.txt|ok · text · 5 chars|ok");
    sqlite3_close_v2(writer);
}

// The same rules in the real helper: a link in a shared folder to an unshared
// file is refused, and with the app's writer holding the lock past the busy
// time-out nothing is served until the audit row can be written.
TEST(McpReadAccess, TheHelperProcessRefusesLinksOutAndUnrecordedReads)
{
    TempHome home;
    IndexFixture index(home);
    const QString shared = home.home() + "/shared";
    ASSERT_TRUE(writeFile(shared + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(home.home() + "/Documents/tax.txt", "unshared"));
    ASSERT_TRUE(QFile::link(home.home() + "/Documents/tax.txt", shared + "/tax.txt"));
    for (const char* f : {"", "/a.txt", "/tax.txt"})
        index.nominate(shared + f);
    LiveMcp mcp;
    EXPECT_EQ(toolText(mcp.callTool("read_file_content", {{"path", shared + "/tax.txt"}})).text, kNotNominated);

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(index.dbPath()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ToolText busy = toolText(mcp.callTool("read_file_content", {{"path", shared + "/a.txt"}}));
    EXPECT_TRUE(busy.isError);
    EXPECT_EQ(busy.text, kBusy);
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(writer);
    EXPECT_EQ(toolText(mcp.callTool("read_file_content", {{"path", shared + "/a.txt"}})).text, "alpha");
    EXPECT_EQ(index.auditRows(), (QStringList{"read|" + shared + "/tax.txt|denied · not allowlisted|warn",
                                              "read|" + shared + "/a.txt|ok · text · 5 chars|ok"}));
}

// The real helper over its standard input and output: a second name of the
// private key in a shared folder is the key, and a second name of an
// unshared file there is refused for being one.
TEST(McpReadAccess, TheHelperProcessRefusesHardLinksInASharedFolder)
{
    TempHome home;
    IndexFixture index(home);
    const QString shared = home.home() + "/shared";
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----"));
    ASSERT_TRUE(writeFile(home.home() + "/Documents/tax.txt", "unshared"));
    ASSERT_TRUE(writeFile(shared + "/a.txt", "alpha"));
    ASSERT_TRUE(hardLink(home.home() + "/.ssh/id_ed25519", shared + "/key.txt"));
    ASSERT_TRUE(hardLink(home.home() + "/Documents/tax.txt", shared + "/tax.txt"));
    for (const char* f : {"", "/a.txt", "/key.txt", "/tax.txt"})
        index.nominate(shared + f);
    LiveMcp mcp;
    EXPECT_EQ(toolText(mcp.callTool("read_file_content", {{"path", shared + "/key.txt"}})).text, kSensitive);
    EXPECT_EQ(toolText(mcp.callTool("read_file_content", {{"path", shared + "/tax.txt"}})).text, kHardLinked);
    EXPECT_EQ(toolText(mcp.callTool("read_file_content", {{"path", shared + "/a.txt"}})).text, "alpha");
    EXPECT_EQ(index.auditRows(), (QStringList{"read|" + shared + "/key.txt|denied · sensitive path|deny",
                                              "read|" + shared + "/tax.txt|denied · hard link|warn",
                                              "read|" + shared + "/a.txt|ok · text · 5 chars|ok"}));
}
