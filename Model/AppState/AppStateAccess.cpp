// Assistant access: the two switches shared with korvane-mcp through marker
// files, and the loopback bridge's published status.
#include "Model/AppState/AppState.h"

#include "Model/Access/MCPHTTPServer.h"
#include "Platform/Desktop/AppLauncher.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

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

QString AppState::mcpSentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.disabled"); }

QString AppState::libraryMetaSentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.librarymeta"); }

void AppState::loadMCPEnabled() { setMcpEnabled(!QFileInfo::exists(mcpSentinel())); }

void AppState::loadLibraryMeta() { setLibraryMetaEnabled(QFileInfo::exists(libraryMetaSentinel())); }

void AppState::setMCPEnabled(bool on)
{
    if (!setMarker(mcpSentinel(), !on)) {
        loadMCPEnabled();
        flashToast(on ? QStringLiteral("Couldn't turn AI access on: ") + mcpSentinel() + QStringLiteral(" can't be removed")
                      : QStringLiteral("Couldn't turn AI access off: ") + mcpSentinel() + QStringLiteral(" can't be written"));
        return;
    }
    setMcpEnabled(on);
    flashToast(on ? QStringLiteral("AI access on — assistants can read what you share")
                  : QStringLiteral("AI access off — assistants can't read your files until you turn it back on"));
}

void AppState::setLibraryMeta(bool on)
{
    if (!setMarker(libraryMetaSentinel(), on)) {
        loadLibraryMeta();
        flashToast(on ? QStringLiteral("Couldn't turn whole-library discovery on: ") + libraryMetaSentinel()
                            + QStringLiteral(" can't be written")
                      : QStringLiteral("Couldn't turn whole-library discovery off: ") + libraryMetaSentinel()
                            + QStringLiteral(" can't be removed"));
        return;
    }
    setLibraryMetaEnabled(on);
    flashToast(on ? QStringLiteral("Assistants can now discover across your whole library (names & summaries — never content)")
                  : QStringLiteral("Whole-library discovery off — assistants see only nominated files"));
}

QString AppState::chatGPTURL() const
{
    if (!m_httpURL.isEmpty())
        return m_httpURL;
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(httpDefaultPort);
}

void AppState::openChatGPTApp()
{
    // ChatGPT has no desktop application here: its web application stands in.
    const QUrl url(QStringLiteral("https://chatgpt.com/"));
    if (openExternalURL)
        openExternalURL(url);
    else
        AppLauncher::openWebAddress(url);
}

void AppState::copyText(const QString& text) { DesktopClipboard::putText(text); }

void AppState::copyPrompt(const QString& text)
{
    DesktopClipboard::putText(text);
    flashToast(QStringLiteral("Prompt copied"));
}

void AppState::copyAgentConfig(const QString& name)
{
    copyMCPConfig();
    flashToast(QStringLiteral("MCP config copied for ") + name);
}

void AppState::setupHTTPStatus()
{
    QPointer<AppState> self(this);
    httpServer().onStatus = [self](bool running) {
        if (!self)
            return;
        self->setHttpRunning(running);
        if (running) {
            self->setHttpURL(QStringLiteral("http://127.0.0.1:%1/mcp").arg(self->httpServer().port()));
            self->setHttpToken(self->httpServer().token());
        } else {
            self->setHttpURL(QString());
            self->setHttpToken(QString());
        }
    };
    const bool fromSetting = m_settings.flag(httpEnabledKey).value_or(false);
    if (fromSetting || qgetenv("PELLITH_HTTP") == "1")
        httpServer().start(mcpServerPath(), httpDefaultPort);
}

void AppState::toggleHTTP()
{
    const bool wasRunning = m_httpRunning;
    if (wasRunning)
        httpServer().stop();
    else
        httpServer().start(mcpServerPath(), httpDefaultPort);
    m_settings.setBool(httpEnabledKey, !wasRunning);
}

QString AppState::httpConfigJSON() const { return httpConfigJSON(m_httpToken); }

QString AppState::httpConfigJSON(const QString& token) const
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
