// The assistant-access switches and the loopback bridge (`AppState.bridge`):
// the two switches korvane-mcp reads from marker files (access on or off,
// whole-library discovery), the HTTP bridge's status, address and token, the
// connect sheet's flag, and the client configurations and prompts put on the
// clipboard. Main thread only.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class MCPHTTPServer;

class BridgeState : public QObject {
    Q_OBJECT

public:
    // The settings file keeps the bridge's choice; the toast says what a
    // switch did. `serverPath` is korvane-mcp's executable.
    BridgeState(FeatureContext context, QString serverPath, QObject* parent = nullptr);

    KORVANE_PROPERTY(bool, mcpEnabled, setMcpEnabled, true)
    KORVANE_PROPERTY(bool, libraryMetaEnabled, setLibraryMetaEnabled, false)
    KORVANE_PROPERTY(bool, httpRunning, setHttpRunning, false)
    KORVANE_PROPERTY(QString, httpURL, setHttpURL)
    KORVANE_PROPERTY(QString, httpToken, setHttpToken)
    KORVANE_PROPERTY(bool, chatGPTGuideOpen, setChatGPTGuideOpen, false)

public:
    // The marker files shared with korvane-mcp: present means access off /
    // whole-library discovery on. Their content is never read.
    static QString mcpSentinel();
    static QString libraryMetaSentinel();
    // Flip the switches; when a marker cannot be written or removed the
    // switch shows the file's real state and an error toast says so.
    Q_INVOKABLE void setMCPEnabled(bool on);
    Q_INVOKABLE void setLibraryMeta(bool on);
    // Read the markers into the switches (at start and when the screen shows).
    Q_INVOKABLE void loadMCPEnabled();
    Q_INVOKABLE void loadLibraryMeta();

    // The bridge's address while it runs, else its default address.
    Q_INVOKABLE QString chatGPTURL() const;
    // The bridge's default port.
    static constexpr quint16 httpDefaultPort = 11456;
    // Opens ChatGPT for adding the bridge as a connector (its web application;
    // through `openExternalURL` when a test set it). Failures are not reported.
    Q_INVOKABLE void openChatGPTApp();
    // The bridge, once start-up made it; publishes its status from then on
    // and starts it when "korvane.httpEnabled" is set or PELLITH_HTTP is "1".
    void setupHTTPStatus(MCPHTTPServer* server);
    // Stops the bridge when it runs, else starts it (korvane-mcp, port
    // 11456), and records the choice as "korvane.httpEnabled" for the next
    // launch, even when the start then fails.
    Q_INVOKABLE void toggleHTTP();
    // The bridge's token now (also before its status arrived).
    QString serverToken() const;
    // The client configuration for the bridge: its address (the default one
    // while it is off) and the bearer token published last.
    Q_INVOKABLE QString httpConfigJSON() const;
    // The same with `token` in place of the published one.
    QString httpConfigJSON(const QString& token) const;

    // Plain text on the clipboard, without a word; with the toast "Prompt copied".
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void copyPrompt(const QString& text);
    // Puts the MCP client configuration for korvane-mcp on the clipboard.
    Q_INVOKABLE void copyMCPConfig();
    // copyMCPConfig() for an agent framework, named in the toast.
    Q_INVOKABLE void copyAgentConfig(const QString& name);
    // The MCP client configuration that starts korvane-mcp at `serverPath`.
    static QString mcpConfigText(const QString& serverPath);

    // Opens a web page in the browser (tests replace it).
    std::function<bool(const QUrl&)> openExternalURL;

private:
    FeatureContext m_context;
    QString m_serverPath;
    MCPHTTPServer* m_server = nullptr;
};
