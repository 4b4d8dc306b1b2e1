// The loopback HTTP bridge through which connectors reach korvane-mcp: one per
// state object, created at start-up and listening on nothing until start()
// is called. The bridge itself arrives with the AI-access feature.
#pragma once

#include "Model/Models/NotBuilt.h"

#include <QString>

#include <functional>

class MCPHTTPServer {
public:
    virtual ~MCPHTTPServer() = default;

    // Starts korvane-mcp and the listener on 127.0.0.1:`port`.
    virtual void start(const QString& serverBinary, quint16 port)
    {
        NotBuilt::note("MCPHTTPServer (loopback bridge)");
    }
    virtual void stop() {}

    // Called on the main thread: true when the listener is ready, false when it
    // failed, was cancelled or stopped.
    std::function<void(bool)> onStatus;

    virtual quint16 port() const { return 0; }
    virtual QString token() const { return {}; }
};
