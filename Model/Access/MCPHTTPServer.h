// The loopback HTTP bridge through which web assistants' connectors reach
// korvane-mcp: one per state object (AppState::httpServer()), created at
// start-up and listening on nothing until start() is called.
//
// It runs korvane-mcp children (MCPChildPool) and a listener on 127.0.0.1.
// Each connection carries one HTTP request: OPTIONS is answered at once; a
// POST to /mcp... with the bearer token and a JSON-RPC request has its message
// written to a child as one line, and the child's reply line (the one with the
// request's id) becomes the response; a notification is answered 202 at once
// and its message still goes to a child (a cancellation to the exchange it
// names). Everything else is refused (BridgeHTTP, which follows MCP's
// Streamable HTTP rules). Threads: the caller's (start, stop, onStatus: the
// main thread), one for the listener and its connections, and one per child
// for the exchanges with it. Requests are served in the order they came;
// slow tool calls never hold the first child, so quick ones are not held by
// them, and a connection that closes before its answer cancels its call.
//
// The token is the bridge's secret in the desktop keyring: read at the first
// start of the process and made (and stored there) when the keyring holds
// none, so a connector keeps working across restarts. The keyring is asked
// without waiting: the run begins when its answer comes (or its wait ends).
// When the keyring cannot keep the token, it holds for this process only. It
// is never logged.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class SecretStore;

class MCPHTTPServer {
public:
    struct Options {
        // Where the token is kept; the session's keyring when empty.
        std::shared_ptr<SecretStore> secrets;
        // The wait for the child's reply line (writing included); past it the
        // request gets the "no response" reply and a new child is started.
        int exchangeTimeoutMs = 60 * 1000;
        // How long a request waits for a busy child before a spare child is
        // started for it; how many children there may be; how long a spare
        // may stay idle before it is ended.
        int spareChildAfterMs = 2000;
        int maxChildren = 4;
        int spareChildIdleMs = 30 * 1000;
        // A connection that sends nothing for this long before its request is
        // complete (or does not take its response) is closed.
        int idleTimeoutMs = 30 * 1000;
        qsizetype maxHeadBytes = 64 * 1024;
        qsizetype maxBodyBytes = 8 * 1024 * 1024;
    };

    MCPHTTPServer();
    explicit MCPHTTPServer(Options options);
    virtual ~MCPHTTPServer();
    MCPHTTPServer(const MCPHTTPServer&) = delete;
    MCPHTTPServer& operator=(const MCPHTTPServer&) = delete;

    // Stops any current run, then starts korvane-mcp (`serverBinary`) and the
    // listener on 127.0.0.1:`port` (0: any free port). Success shows as
    // onStatus(true) once the listener is ready; an executable that is missing
    // or cannot be started leaves the bridge stopped without a word; a
    // listener that cannot be made writes "MCPHTTP: listener error ..." to
    // the log and stops the run.
    virtual void start(const QString& serverBinary, quint16 port);
    // Closes the listener and every connection, ends the child; when it was
    // running, onStatus(false) follows. The token stays.
    virtual void stop();

    // Called on the main thread: true when the listener is ready, false when it
    // failed, was cancelled or stopped.
    std::function<void(bool)> onStatus;

    // The port of the last ready report; 0 before the first.
    virtual quint16 port() const;
    // The bearer token ("Bearer " + token); empty before the first start.
    virtual QString token() const;
    // From the ready report until stop or failure.
    bool running() const;
    // The first child's process id; 0 when there is none.
    qint64 childPid() const;
    // Every child's process id, the first child's first.
    std::vector<qint64> childPids() const;

    // Where the token lives in the keyring.
    static inline const QString tokenService = QStringLiteral("app.vesperinkorvane.Korvane.bridge");
    static inline const QString tokenAccount = QStringLiteral("httpToken");

private:
    void stopRun();
    void loadToken(std::function<void()> then);
    void launch(const QString& serverBinary, quint16 port);

    struct Private;
    std::unique_ptr<Private> d;
};
