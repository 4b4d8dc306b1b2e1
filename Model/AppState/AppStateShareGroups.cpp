// What outside assistants may read, as the AI access screen manages it
// (`AppState.access`): what AccessState reaches of the rest of the
// application — Find's ticked results, scope and order, the sources,
// korvane-mcp's path and the bridge.
#include "Model/AppState/AppState.h"

#include "Platform/InstallLayout.h"

#include "Model/Access/MCPHTTPServer.h"

AccessState* AppState::makeAccess()
{
    AccessState::Services s;
    s.resultSelection = [this] { return m_find->selectedResultFiles(); };
    s.clearResultSelection = [this] { m_find->clearResultSelection(); };
    s.roots = [this] { return m_sources->roots(); };
    s.scopePath = [this]() -> std::optional<QString> {
        if (const std::optional<QString> source = m_find->sourceScope())
            return source;
        return m_find->scopeRootPath();
    };
    s.orderSQL = [this] { return m_find->orderSQL(); };
    s.serverPath = InstallLayout::mcpServerPath();
    s.bridgeRunning = [this] { return m_bridge->httpRunning(); };
    s.startBridge = [this] {
        m_bridge->toggleHTTP();
        return m_bridge->serverToken();
    };
    s.bridgeToken = [this] { return m_bridge->httpToken(); };
    s.bridgeConfig = [this](const QString& token) { return m_bridge->httpConfigJSON(token); };
    return new AccessState(featureContext(), std::move(s), this);
}
