// The assistant clients: which are installed and wired, and writing the
// korvane-mcp entry into their configuration files in a temporary home.
#include "Model/Access/LocalClients.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

LocalClient localClient(const QString& id)
{
    for (const LocalClient& c : LocalClients::catalog()) {
        if (c.id == id)
            return c;
    }
    ADD_FAILURE() << "no localClient " << id.toStdString();
    return {};
}

QJsonObject readJson(const QString& path) { return QJsonDocument::fromJson(readAll(path)).object(); }

// The entry connect() writes: the command, no arguments, and the data
// folder's root, which a client's reduced environment would drop.
QJsonObject korvaneEntry(const QString& command)
{
    return {{"command", command},
            {"args", QJsonArray()},
            {"env", QJsonObject{{"XDG_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME")}}}};
}

// The file parsed by Python's own TOML reader, as JSON.
QJsonObject readToml(const QString& path)
{
    QProcess python;
    python.start("python3", {"-c", "import sys, json, tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], 'rb'))))",
                             path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void writeOrFail(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(writeFile(path, bytes)); }

void makeExecutable(const QString& path)
{
    writeOrFail(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

QString desktopEntry(const QString& name, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1\n%2").arg(name, extra);
}

} // namespace

TEST(LocalClients, DetectsInstalledClientsAndTheirKorvaneEntries)
{
    TempHome home;
    QTemporaryDir user, system, bin;
    const LocalClients::Desktop desktop{{user.path(), system.path()}, {bin.path()}};
    const QString h = home.home();
    writeOrFail(system.filePath("cursor.desktop"), desktopEntry("Cursor").toUtf8());
    // The user's hidden entry uninstalls the system's.
    writeOrFail(user.filePath("windsurf.desktop"), desktopEntry("Windsurf", "Hidden=true\n").toUtf8());
    writeOrFail(system.filePath("windsurf.desktop"), desktopEntry("Windsurf").toUtf8());
    writeOrFail(bin.filePath("windsurf"), "not executable");
    // Only the second of Claude's ids, listed but not shown.
    writeOrFail(system.filePath("com.anthropic.claude.desktop"), desktopEntry("Claude", "NoDisplay=true\n").toUtf8());
    makeExecutable(bin.filePath("code"));
    ASSERT_TRUE(QDir().mkpath(h + "/.codex"));
    ASSERT_TRUE(QDir().mkpath(h + "/.config/nemoclaw"));

    writeOrFail(h + "/.cursor/mcp.json", R"({"mcpServers":{"korvane":"anything"}})");
    writeOrFail(h + "/.codeium/windsurf/mcp_config.json", R"({"mcpServers":["korvane"]})");
    writeOrFail(h + "/.codex/config.toml", "[mcp_servers.korvane]\ncommand = \"/elsewhere\"\n");
    writeOrFail(h + "/.nemoclaw/mcp.json", R"({"mcpServers":{"korvane":{}}})");

    const QList<LocalClient> clients = LocalClients::detect("/usr/libexec/korvane/korvane-mcp", desktop);
    QStringList ids, installed, connected;
    for (const LocalClient& c : clients) {
        ids << c.id;
        if (c.installed)
            installed << c.id;
        if (c.connected)
            connected << c.id;
    }
    EXPECT_EQ(ids, (QStringList{"claude-desktop", "claude-code", "codex", "cursor", "windsurf", "cline", "openclaw",
                                "nemoclaw", "nanoclaw"}));
    EXPECT_EQ(installed, (QStringList{"claude-desktop", "codex", "cursor", "cline", "nemoclaw"}));
    EXPECT_EQ(connected, (QStringList{"codex", "cursor", "nemoclaw"}));
}

TEST(LocalClients, ConnectKeepsEverythingElseAndABackupOfTheFileAsItWas)
{
    TempHome home;
    const LocalClient claude = localClient("claude-desktop");
    const QString path = home.home() + "/.config/Claude/claude_desktop_config.json";
    const QByteArray before = R"({"globalShortcut": "Ctrl+Space", "mcpServers": {"korvane": {"command": "/old"},
        "notes": {"command": "npx", "args": ["notes-mcp"], "env": {"NOTES_KEY": "k-123"}}}})";
    writeOrFail(path, before);

    const auto outcome = LocalClients::connect(claude, "/opt/korvane/korvane-mcp");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, "Wired Korvane into Claude Desktop. Restart it to load the tools.");
    const QJsonObject after = readJson(path);
    EXPECT_EQ(after.value("globalShortcut").toString(), "Ctrl+Space");
    const QJsonObject servers = after.value("mcpServers").toObject();
    EXPECT_EQ(servers.value("notes"), QJsonDocument::fromJson(before).object().value("mcpServers").toObject().value("notes"));
    EXPECT_EQ(servers.value("korvane").toObject(),
              korvaneEntry("/opt/korvane/korvane-mcp"));
    EXPECT_FALSE(readAll(path).contains("\\/")); // slashes as they are
    const QString backup = LocalClients::backupPath(path);
    EXPECT_EQ(readAll(backup), before);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(backup) & others); // it may hold other servers' keys
    EXPECT_TRUE(LocalClients::isConnected(claude));

    // "mcpServers" that is no object ends up holding korvane alone; a missing
    // file is made, with its folders.
    writeOrFail(path, R"({"mcpServers": "none", "theme": "dark"})");
    ASSERT_TRUE(LocalClients::connect(claude, "/k").ok);
    EXPECT_EQ(readJson(path),
              (QJsonObject{{"theme", "dark"}, {"mcpServers", QJsonObject{{"korvane", korvaneEntry("/k")}}}}));
    const LocalClient cline = localClient("cline");
    ASSERT_TRUE(LocalClients::connect(cline, "/k").ok);
    const QString clinePath = home.home() + "/.config/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json";
    EXPECT_EQ(readJson(clinePath).value("mcpServers").toObject().keys(), QStringList{"korvane"});
    EXPECT_FALSE(QFileInfo::exists(LocalClients::backupPath(clinePath))); // nothing to keep

    // A file kept elsewhere through a link is written where it lives.
    const QString kept = home.home() + "/dotfiles/cursor.json";
    writeOrFail(kept, R"({"mcpServers": {}})");
    ASSERT_TRUE(QDir().mkpath(home.home() + "/.cursor"));
    ASSERT_TRUE(QFile::link(kept, home.home() + "/.cursor/mcp.json"));
    ASSERT_TRUE(LocalClients::connect(localClient("cursor"), "/k").ok);
    EXPECT_TRUE(QFileInfo(home.home() + "/.cursor/mcp.json").isSymLink());
    EXPECT_TRUE(readJson(kept).value("mcpServers").toObject().contains("korvane"));
}

TEST(LocalClients, AServerPathWithQuotesAndBackslashesStaysValid)
{
    TempHome home;
    const QString command = home.home() + "/odd \"name\"\\dir\tx/korvane-mcp";
    ASSERT_TRUE(LocalClients::connect(localClient("cursor"), command).ok);
    EXPECT_EQ(readJson(home.home() + "/.cursor/mcp.json").value("mcpServers").toObject().value("korvane").toObject().value("command").toString(),
              command);

    const QString toml = home.home() + "/.codex/config.toml";
    writeOrFail(toml, "model = \"o3\"\n[mcp_servers.other]\ncommand = \"x\"\n");
    ASSERT_TRUE(LocalClients::connect(localClient("codex"), command).ok);
    const QJsonObject parsed = readToml(toml);
    EXPECT_EQ(parsed.value("model").toString(), "o3");
    const QJsonObject servers = parsed.value("mcp_servers").toObject();
    EXPECT_EQ(servers.value("other").toObject().value("command").toString(), "x");
    EXPECT_EQ(servers.value("korvane").toObject(), korvaneEntry(command));
}

TEST(LocalClients, TheCodexTableIsAppendedOnceAndNeverTouchedAgain)
{
    TempHome home;
    const LocalClient codex = localClient("codex");
    const QString path = home.home() + "/.codex/config.toml";

    // A missing file is made with its folder; it starts with an empty line.
    auto outcome = LocalClients::connect(codex, "/k");
    EXPECT_EQ(outcome.message, "Wired Korvane into Codex CLI. Restart it to load the tools.");
    const QByteArray env = "env = { XDG_DATA_HOME = \"" + QFile::encodeName(home.dataHome()) + "\" }\n";
    EXPECT_EQ(readAll(path), "\n[mcp_servers.korvane]\ncommand = \"/k\"\nargs = []\n" + env);

    // A file without its final line feed gets one first.
    writeOrFail(path, "model = \"o3\"");
    ASSERT_TRUE(LocalClients::connect(codex, "/k").ok);
    const QByteArray once = "model = \"o3\"\n\n[mcp_servers.korvane]\ncommand = \"/k\"\nargs = []\n" + env;
    EXPECT_EQ(readAll(path), once);
    EXPECT_EQ(readAll(LocalClients::backupPath(path)), "model = \"o3\"");

    outcome = LocalClients::connect(codex, "/elsewhere");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, "Korvane is already in Codex CLI's config.");
    EXPECT_EQ(readAll(path), once);
}

TEST(LocalClients, AFileThatIsNoJsonObjectIsRefusedAndLeftAlone)
{
    TempHome home;
    const LocalClient cursor = localClient("cursor");
    const QString path = home.home() + "/.cursor/mcp.json";
    for (const QByteArray& content : {QByteArray("[1, 2]"), QByteArray("not json"), QByteArray("{\"mcpServers\": {"),
                                      QByteArray("\"text\"")}) {
        writeOrFail(path, content);
        const auto outcome = LocalClients::connect(cursor, "/k");
        EXPECT_FALSE(outcome.ok) << content.constData();
        EXPECT_EQ(outcome.message, "Couldn't write ~/.cursor/mcp.json: it is not a JSON object, so it was left as it is");
        EXPECT_EQ(readAll(path), content);
        EXPECT_FALSE(QFileInfo::exists(LocalClients::backupPath(path)));
    }
    // Only white space holds nothing to keep.
    writeOrFail(path, " \n");
    EXPECT_TRUE(LocalClients::connect(cursor, "/k").ok);

    // Something that cannot be read is not taken for an empty file.
    const LocalClient codex = localClient("codex");
    ASSERT_TRUE(QDir().mkpath(home.home() + "/.codex/config.toml"));
    const auto outcome = LocalClients::connect(codex, "/k");
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.startsWith("Couldn't write ~/.codex/config.toml: ")) << outcome.message.toStdString();
}

TEST(LocalClients, AWriteThatFailsOrDiesHalfwayLeavesTheOldFile)
{
    TempHome home;
    const LocalClient claudeCode = localClient("claude-code");
    const QString path = home.home() + "/.claude.json";
    const QByteArray before = R"({"numStartups": 12, "projects": {"/src/app": {"allowedTools": []}}})";
    writeOrFail(path, before);

    AtomicFile::Options failing;
    failing.beforeCommit = [](QSaveFile& pending) {
        pending.write("{\"half"); // what a crash would have left in the new file
        return false;
    };
    const auto outcome = LocalClients::connect(claudeCode, "/k", failing);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.startsWith("Couldn't write ~/.claude.json: ")) << outcome.message.toStdString();
    EXPECT_EQ(readAll(path), before);

    // A process killed while it writes: this test program again, dying in the write.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANE_DIE_WRITING_HOME", home.home());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LocalClientsChild.DiesWhileWriting"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(path)).isObject());
}

// Run only by the test above, in a process of its own.
TEST(LocalClientsChild, DiesWhileWriting)
{
    const QByteArray home = qgetenv("KORVANE_DIE_WRITING_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "runs as the child of LocalClients.AWriteThatFailsOrDiesHalfwayLeavesTheOldFile";
    qputenv("HOME", home);
    AtomicFile::Options dying;
    dying.beforeCommit = [](QSaveFile& pending) {
        pending.flush();
        ::raise(SIGKILL);
        return true;
    };
    LocalClients::connect(localClient("claude-code"), "/k", dying);
    ADD_FAILURE() << "still alive";
}

TEST(LocalClients, IconsComeFromTheDesktopEntryAndAreLookedUpOnce)
{
    TempHome home;
    ClientIconCache::clear();
    QTemporaryDir apps;
    const QString png = apps.filePath("claude.png");
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(png));
    writeOrFail(apps.filePath("claude-desktop.desktop"), desktopEntry("Claude", "Icon=" + png + "\n").toUtf8());
    const LocalClients::Desktop desktop{{apps.path()}, {}};

    const auto icon = ClientIconCache::icon(localClient("claude-desktop"), desktop);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(66, 66));
    // The command-line localClient borrows its vendor's application's icon.
    EXPECT_TRUE(ClientIconCache::icon(localClient("claude-code"), desktop).has_value());
    EXPECT_FALSE(ClientIconCache::icon(localClient("cursor"), desktop).has_value());
    QFile::remove(png);
    EXPECT_TRUE(ClientIconCache::icon(localClient("claude-desktop"), desktop).has_value()); // kept
    writeOrFail(apps.filePath("cursor.desktop"), desktopEntry("Cursor", "Icon=" + png + "\n").toUtf8());
    EXPECT_FALSE(ClientIconCache::icon(localClient("cursor"), desktop).has_value()); // a miss is kept too
    ClientIconCache::clear();
}

// A client that starts its servers with a reduced environment (the Python
// SDK keeps HOME, LOGNAME, PATH, SHELL, TERM and USER) still finds an index
// kept outside the default data folder: the entry carries its place.
TEST(LocalClients, TheEntryFindsTheIndexInAReducedEnvironment)
{
    TempHome home;
    const QString custom = home.root() + "/data-elsewhere";
    qputenv("XDG_DATA_HOME", QFile::encodeName(custom));
    { SQLiteStore store(custom); }
    const QString command = QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp");
    ASSERT_TRUE(LocalClients::connect(localClient("cursor"), command).ok);
    const QJsonObject entry =
        readJson(home.home() + "/.cursor/mcp.json").value("mcpServers").toObject().value("korvane").toObject();

    const auto listFiles = [&](const QJsonObject& entryEnv) {
        QProcessEnvironment env;
        const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
        for (const char* kept : {"HOME", "LOGNAME", "PATH", "SHELL", "TERM", "USER"})
            if (ours.contains(kept))
                env.insert(kept, ours.value(kept));
        for (auto it = entryEnv.begin(); it != entryEnv.end(); ++it)
            env.insert(it.key(), it.value().toString());
        QProcess mcp;
        mcp.setProcessEnvironment(env);
        mcp.start(entry.value("command").toString(), {});
        EXPECT_TRUE(mcp.waitForStarted(10000));
        mcp.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_files","arguments":{}}})"
                  "\n");
        mcp.closeWriteChannel();
        if (!mcp.waitForFinished(60000))
            mcp.kill();
        return QJsonDocument::fromJson(mcp.readAllStandardOutput())
            .object()
            .value("result")
            .toObject()
            .value("content")
            .toArray()
            .at(0)
            .toObject()
            .value("text")
            .toString();
    };
    EXPECT_TRUE(listFiles({}).startsWith("No Korvane index found")) << "the environment alone does not lead there";
    const QString text = listFiles(entry.value("env").toObject());
    EXPECT_TRUE(text.contains("\"total\"")) << text.toStdString();

    // An entry written without the variable: the helper falls back to what
    // the user's session says (environment.d), the place the app found it.
    ASSERT_TRUE(writeFile(home.configHome() + "/environment.d/60-data.conf",
                          "XDG_DATA_HOME=" + QFile::encodeName(custom) + "\n"));
    const QString fallback = listFiles({});
    EXPECT_TRUE(fallback.contains("\"total\"")) << fallback.toStdString();
}
