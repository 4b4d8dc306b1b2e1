#include "Model/Access/LocalClients.h"

#include "Platform/DesktopApps.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPainter>
#include <QPixmap>

namespace {

using Format = LocalClient::Format;
using Category = LocalClient::Category;

LocalClient entry(const char* id, const char* name, const char* blurb, const char* icon, const char* downloadURL,
                  QStringList bundleIDs, QStringList appPaths, QStringList cliProbes, const char* configPath,
                  Category category, Format format = Format::jsonMcpServers)
{
    LocalClient c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.blurb = QString::fromUtf8(blurb);
    c.icon = QString::fromUtf8(icon);
    c.downloadURL = QString::fromUtf8(downloadURL);
    c.bundleIDs = std::move(bundleIDs);
    c.appPaths = std::move(appPaths);
    c.cliProbes = std::move(cliProbes);
    c.configPath = QString::fromUtf8(configPath);
    c.format = format;
    c.supportsStdio = true;
    c.category = category;
    c.verified = category == Category::client;
    return c;
}

// VS Code keeps an extension's files in a folder named by the extension's id;
// Cline's id is saoudrizwan.claude-dev.
constexpr const char* kClineStorage = "~/.config/Code/User/globalStorage/saoudrizwan.claude-dev";

// The Claude desktop application as Linux builds install it.
const QStringList kClaudeDesktopIDs{QStringLiteral("claude-desktop.desktop"),
                                    QStringLiteral("com.anthropic.claude.desktop")};

std::optional<QByteArray> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QVariant toQml(const LocalClient& c)
{
    return QVariantMap{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("name"), c.name},
        {QStringLiteral("blurb"), c.blurb},
        {QStringLiteral("icon"), c.icon},
        {QStringLiteral("downloadURL"), c.downloadURL},
        {QStringLiteral("bundleIDs"), c.bundleIDs},
        {QStringLiteral("appPaths"), c.appPaths},
        {QStringLiteral("cliProbes"), c.cliProbes},
        {QStringLiteral("configPath"), c.configPath},
        {QStringLiteral("format"),
         c.format == Format::codexToml ? QStringLiteral("codexToml") : QStringLiteral("jsonMcpServers")},
        {QStringLiteral("supportsStdio"), c.supportsStdio},
        {QStringLiteral("category"), c.category == Category::agent ? QStringLiteral("agent") : QStringLiteral("client")},
        {QStringLiteral("verified"), c.verified},
        {QStringLiteral("installed"), c.installed},
        {QStringLiteral("connected"), c.connected},
    };
}

namespace LocalClients {

QList<LocalClient> catalog()
{
    return {
        entry("claude-desktop", "Claude Desktop", "Anthropic's desktop app. Reads ~/.config/Claude.",
              "circle.hexagongrid.fill", "https://claude.ai/download", kClaudeDesktopIDs,
              {QStringLiteral("claude-desktop")}, {}, "~/.config/Claude/claude_desktop_config.json", Category::client),
        entry("claude-code", "Claude Code", "Anthropic's CLI. User-scoped MCP in ~/.claude.json.",
              "chevron.left.forwardslash.chevron.right", "https://docs.anthropic.com/en/docs/claude-code/overview", {},
              {}, {QStringLiteral("~/.claude.json"), QStringLiteral("~/.claude")}, "~/.claude.json", Category::client),
        entry("codex", "Codex CLI", "OpenAI's coding CLI. MCP in ~/.codex/config.toml.", "terminal.fill",
              "https://github.com/openai/codex", {}, {}, {QStringLiteral("~/.codex")}, "~/.codex/config.toml",
              Category::client, Format::codexToml),
        entry("cursor", "Cursor", "AI code editor. Global MCP in ~/.cursor/mcp.json.", "cursorarrow.rays",
              "https://cursor.com/downloads", {QStringLiteral("cursor.desktop")}, {QStringLiteral("cursor")}, {},
              "~/.cursor/mcp.json", Category::client),
        entry("windsurf", "Windsurf", "Codeium's editor. MCP in ~/.codeium/windsurf/mcp_config.json.", "wind",
              "https://windsurf.com/download", {QStringLiteral("windsurf.desktop")}, {QStringLiteral("windsurf")}, {},
              "~/.codeium/windsurf/mcp_config.json", Category::client),
        entry("cline", "Cline · VS Code", "VS Code MCP extension. Writes Cline's settings file.",
              "puzzlepiece.extension.fill", "https://marketplace.visualstudio.com/items?itemName=saoudrizwan.claude-dev",
              {QStringLiteral("code.desktop"), QStringLiteral("com.visualstudio.code.desktop")},
              {QStringLiteral("code")}, {QString::fromUtf8(kClineStorage)},
              "~/.config/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json",
              Category::client),
        entry("openclaw", "OpenClaw",
              "General-purpose agent framework. Point it at Korvane so it knows where your files are.", "pawprint.fill",
              "https://duckduckgo.com/?q=OpenClaw%20MCP%20server%20configuration", {}, {},
              {QStringLiteral("~/.openclaw"), QStringLiteral("~/.config/openclaw")}, "~/.openclaw/mcp.json",
              Category::agent),
        entry("nemoclaw", "NemoClaw", "NVIDIA's sandboxed agent layer. Give it a read-only, allow-listed file index.",
              "shield.lefthalf.filled", "https://duckduckgo.com/?q=NemoClaw%20MCP%20server%20configuration", {}, {},
              {QStringLiteral("~/.nemoclaw"), QStringLiteral("~/.config/nemoclaw")}, "~/.nemoclaw/mcp.json",
              Category::agent),
        entry("nanoclaw", "NanoClaw",
              "Lightweight, security-first agent (native Claude). Korvane gives it precise file awareness.",
              "circle.grid.cross.fill", "https://duckduckgo.com/?q=NanoClaw%20MCP%20server%20configuration", {}, {},
              {QStringLiteral("~/.nanoclaw"), QStringLiteral("~/.config/nanoclaw")}, "~/.nanoclaw/mcp.json",
              Category::agent),
    };
}

Desktop currentDesktop() { return {DesktopApps::applicationFolders(), DesktopApps::programFolders()}; }

QString expandHome(const QString& path)
{
    if (path == QLatin1String("~"))
        return Paths::homeFolder();
    if (path.startsWith(QLatin1String("~/")))
        return Paths::homeFolder() + path.mid(1);
    return path;
}

QString backupPath(const QString& configFile) { return configFile + QStringLiteral(".korvane.bak"); }

QString tomlBasicString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

bool isInstalled(const LocalClient& client, const Desktop& desktop)
{
    for (const QString& id : client.bundleIDs) {
        if (DesktopApps::findEntry(id, desktop.applicationFolders))
            return true;
    }
    for (const QString& program : client.appPaths) {
        if (program.contains(QLatin1Char('/')) ? exists(expandHome(program))
                                               : DesktopApps::findProgram(program, desktop.programFolders).has_value())
            return true;
    }
    for (const QString& probe : client.cliProbes) {
        if (exists(expandHome(probe)))
            return true;
    }
    return false;
}

bool isConnected(const LocalClient& client)
{
    if (!client.supportsStdio || client.configPath.isEmpty())
        return false;
    const std::optional<QByteArray> text = readFile(expandHome(client.configPath));
    if (!text)
        return false;
    if (client.format == Format::codexToml)
        return text->contains("[mcp_servers.korvane]");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue servers = doc.object().value(QStringLiteral("mcpServers"));
    return servers.isObject() && servers.toObject().contains(QStringLiteral("korvane"));
}

QList<LocalClient> detect(const QString& serverCommand, const Desktop& desktop)
{
    Q_UNUSED(serverCommand)
    QList<LocalClient> out = catalog();
    for (LocalClient& c : out) {
        c.installed = isInstalled(c, desktop);
        c.connected = c.supportsStdio && isConnected(c);
    }
    return out;
}

Outcome connect(const LocalClient& client, const QString& serverCommand, const AtomicFile::Options& writeOptions)
{
    if (!client.supportsStdio || client.configPath.isEmpty())
        return {false, client.name + QStringLiteral(" uses cloud connectors, not local stdio. Start the HTTP bridge and add it there.")};
    const auto failed = [&](const QString& why) {
        return Outcome{false, QStringLiteral("Couldn't write ") + client.configPath + QStringLiteral(": ") + why};
    };
    const QString path = expandHome(client.configPath);
    QDir().mkpath(QFileInfo(path).absolutePath());

    // What is there now. A file that exists but cannot be read is not taken
    // for an empty one: writing over it would lose it.
    std::optional<QByteArray> before;
    if (exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return failed(f.errorString());
        before = f.readAll();
    }

    QByteArray after;
    if (client.format == Format::codexToml) {
        const QByteArray text = before.value_or(QByteArray());
        if (text.contains("[mcp_servers.korvane]"))
            return {true, QStringLiteral("Korvane is already in ") + client.name + QStringLiteral("'s config.")};
        // Bytes, not decoded text: the rest of the user's file stays exactly
        // as it was.
        after = text;
        if (!after.isEmpty() && !after.endsWith('\n'))
            after += '\n';
        after += "\n[mcp_servers.korvane]\n";
        after += "command = " + tomlBasicString(serverCommand).toUtf8() + '\n';
        after += "args = []\n";
        after += "env = { XDG_DATA_HOME = " + tomlBasicString(Paths::userDataRoot()).toUtf8() + " }\n";
    } else {
        QJsonObject root;
        // Only white space holds nothing that could be lost.
        if (before && !before->trimmed().isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(*before, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                return failed(QStringLiteral("it is not a JSON object, so it was left as it is"));
            root = doc.object();
        }
        const QJsonValue serversValue = root.value(QStringLiteral("mcpServers"));
        QJsonObject servers = serversValue.isObject() ? serversValue.toObject() : QJsonObject();
        // The data folder goes with the command: a client that starts its
        // servers with a reduced environment drops XDG_DATA_HOME, and the
        // helper would look for the index in the wrong place.
        servers.insert(QStringLiteral("korvane"),
                       QJsonObject{{QStringLiteral("command"), serverCommand},
                                   {QStringLiteral("args"), QJsonArray()},
                                   {QStringLiteral("env"),
                                    QJsonObject{{QStringLiteral("XDG_DATA_HOME"), Paths::userDataRoot()}}}});
        root.insert(QStringLiteral("mcpServers"), servers);
        // Keys come out sorted, slashes unescaped.
        after = QJsonDocument(root).toJson(QJsonDocument::Indented);
    }

    if (before != after) {
        if (before) {
            // The file as it was, beside it; owner-only, since configuration
            // files often hold other servers' keys.
            AtomicFile::Options backup;
            backup.ownerOnly = true;
            if (const auto why = AtomicFile::write(backupPath(path), *before, backup))
                return failed(*why);
        }
        if (const auto why = AtomicFile::write(path, after, writeOptions))
            return failed(*why);
    }
    return {true, QStringLiteral("Wired Korvane into ") + client.name + QStringLiteral(". Restart it to load the tools.")};
}

} // namespace LocalClients

namespace {

QHash<QString, std::optional<QImage>>& iconCache()
{
    static QHash<QString, std::optional<QImage>> cache;
    return cache;
}

} // namespace

const QHash<QString, QStringList>& ClientIconCache::vendorBundleIDs()
{
    // Codex has no vendor application on this desktop.
    static const QHash<QString, QStringList> ids{{QStringLiteral("claude-code"), kClaudeDesktopIDs}};
    return ids;
}

std::optional<QImage> ClientIconCache::icon(const LocalClient& client, const LocalClients::Desktop& desktop)
{
    auto& cache = iconCache();
    if (const auto it = cache.constFind(client.id); it != cache.cend())
        return *it;
    std::optional<QImage> found;
    const QStringList ids = vendorBundleIDs().value(client.id) + client.bundleIDs;
    for (const QString& id : ids) {
        const std::optional<DesktopApps::Entry> e = DesktopApps::findEntry(id, desktop.applicationFolders);
        if (!e)
            continue;
        // The first installed application decides; it may have no icon.
        const QIcon icon = QDir::isAbsolutePath(e->icon) ? QIcon(e->icon) : QIcon::fromTheme(e->icon);
        const QImage image = icon.isNull() ? QImage() : icon.pixmap(66, 66).toImage();
        if (!image.isNull()) {
            // Centred on a clear square when the icon is not square.
            QImage square(66, 66, QImage::Format_ARGB32_Premultiplied);
            square.fill(Qt::transparent);
            const QImage fitted = image.scaled(66, 66, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&square);
            painter.drawImage((66 - fitted.width()) / 2, (66 - fitted.height()) / 2, fitted);
            painter.end();
            found = square;
        }
        break;
    }
    cache.insert(client.id, found);
    return found;
}

void ClientIconCache::clear() { iconCache().clear(); }
