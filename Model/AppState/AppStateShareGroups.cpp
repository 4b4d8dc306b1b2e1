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
    s.find = m_find;
    s.roots = [this] { return m_sources->roots(); };
    s.serverPath = InstallLayout::mcpServerPath();
    s.bridge = m_bridge;
    return new AccessState(featureContext(), std::move(s), this);
}
