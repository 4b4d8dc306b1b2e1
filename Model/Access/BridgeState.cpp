// The assistant-access switches shared with korvane-mcp through marker files,
// and the loopback bridge's published status.
#include "Model/Access/BridgeState.h"

#include "Model/Access/MCPHTTPServer.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/AppLauncher.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>

namespace {

// Creates (empty) or removes `path`; true when the file system then shows
// the asked-for state.
bool setMarker(const QString& path, bool present)
{
    if (present) {
        Paths::makePrivateFolder(QFileInfo(path).absolutePath());
        Paths::createPrivateFile(path);
    } else {
        QFile::remove(path);
    }
    return QFileInfo::exists(path) == present;
}

} // namespace

BridgeState::BridgeState(FeatureContext context, QString serverPath, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_serverPath(std::move(serverPath))
{
}

QString BridgeState::mcpSentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.disabled"); }

QString BridgeState::libraryMetaSentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.librarymeta"); }

void BridgeState::loadMCPEnabled() { setMcpEnabled(!QFileInfo::exists(mcpSentinel())); }

void BridgeState::loadLibraryMeta() { setLibraryMetaEnabled(QFileInfo::exists(libraryMetaSentinel())); }

void BridgeState::setMCPEnabled(bool on)
{
    if (!setMarker(mcpSentinel(), !on)) {
        loadMCPEnabled();
        m_context.flashFailure(on ? QStringLiteral("Couldn't turn AI access on: ") + mcpSentinel()
                                        + QStringLiteral(" can't be removed")
                                  : QStringLiteral("Couldn't turn AI access off: ") + mcpSentinel()
                                        + QStringLiteral(" can't be written"));
        return;
    }
    setMcpEnabled(on);
    m_context.flashToast(on ? QStringLiteral("AI access on — assistants can read what you share")
                            : QStringLiteral("AI access off — assistants can't read your files until you turn it back on"));
}

void BridgeState::setLibraryMeta(bool on)
{
    if (!setMarker(libraryMetaSentinel(), on)) {
        loadLibraryMeta();
        m_context.flashFailure(on ? QStringLiteral("Couldn't turn whole-library discovery on: ") + libraryMetaSentinel()
                                        + QStringLiteral(" can't be written")
                                  : QStringLiteral("Couldn't turn whole-library discovery off: ") + libraryMetaSentinel()
                                        + QStringLiteral(" can't be removed"));
        return;
    }
    setLibraryMetaEnabled(on);
    m_context.flashToast(
        on ? QStringLiteral("Assistants can now discover across your whole library (names & summaries — never content)")
           : QStringLiteral("Whole-library discovery off — assistants see only nominated files"));
}

QString BridgeState::chatGPTURL() const
{
    if (!m_httpURL.isEmpty())
        return m_httpURL;
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(httpDefaultPort);
}

void BridgeState::openChatGPTApp()
{
    // ChatGPT has no desktop application here: its web application stands in.
    const QUrl url(QStringLiteral("https://chatgpt.com/"));
    if (openExternalURL)
        openExternalURL(url);
    else
        AppLauncher::openWebAddress(url);
}

void BridgeState::setupHTTPStatus(MCPHTTPServer* server)
{
    m_server = server;
    QPointer<BridgeState> self(this);
    server->onStatus = [self, server](bool running) {
        if (!self)
            return;
        self->setHttpRunning(running);
        if (running) {
            self->setHttpURL(QStringLiteral("http://127.0.0.1:%1/mcp").arg(server->port()));
            self->setHttpToken(server->token());
        } else {
            self->setHttpURL(QString());
            self->setHttpToken(QString());
        }
    };
    const bool fromSetting = m_context.settings->flag(SettingsKeys::httpEnabled).value_or(false);
    if (fromSetting || qgetenv("PELLITH_HTTP") == "1")
        server->start(m_serverPath, httpDefaultPort);
}

void BridgeState::toggleHTTP()
{
    const bool wasRunning = m_httpRunning;
    if (wasRunning)
        m_server->stop();
    else
        m_server->start(m_serverPath, httpDefaultPort);
    m_context.settings->setBool(SettingsKeys::httpEnabled, !wasRunning);
}

QString BridgeState::serverToken() const { return m_server ? m_server->token() : QString(); }

QString BridgeState::httpConfigJSON() const { return httpConfigJSON(m_httpToken); }

QString BridgeState::httpConfigJSON(const QString& token) const
{
    // Address and token need no escaping: digits, letters, ':', '/' and '.'.
    return QStringList{
        QStringLiteral("{"),
        QStringLiteral("  \"mcpServers\": {"),
        QStringLiteral("    \"korvane\": {"),
        QStringLiteral("      \"url\": \"") + chatGPTURL() + QStringLiteral("\","),
        QStringLiteral("      \"headers\": { \"Authorization\": \"Bearer ") + token + QStringLiteral("\" }"),
        QStringLiteral("    }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    }
        .join(QLatin1Char('\n'));
}

void BridgeState::copyText(const QString& text) { DesktopClipboard::putText(text); }

void BridgeState::copyPrompt(const QString& text)
{
    DesktopClipboard::putText(text);
    m_context.flashToast(QStringLiteral("Prompt copied"));
}

QString BridgeState::mcpConfigText(const QString& serverPath)
{
    // The path goes through the JSON writer, so quotes and backslashes in it
    // stay valid JSON.
    QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{serverPath}).toJson(QJsonDocument::Compact));
    quoted = quoted.mid(1, quoted.size() - 2);
    return QStringList{QStringLiteral("{"), QStringLiteral("  \"mcpServers\": {"),
                       QStringLiteral("    \"korvane\": { \"command\": ") + quoted + QStringLiteral(" }"),
                       QStringLiteral("  }"), QStringLiteral("}")}
        .join(QLatin1Char('\n'));
}

void BridgeState::copyMCPConfig() { DesktopClipboard::putText(mcpConfigText(m_serverPath)); }

void BridgeState::copyAgentConfig(const QString& name)
{
    copyMCPConfig();
    m_context.flashToast(QStringLiteral("MCP config copied for ") + name);
}
