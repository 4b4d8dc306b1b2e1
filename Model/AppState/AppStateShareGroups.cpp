// What outside assistants may read, as the AI access screen manages it
// (`AppState.access`): what AccessState reaches of the rest of the
// application — the shared ids and the allow-list, Find's scope and order,
// the assistant clients, the clipboard, the desktop and the bridge.
#include "Model/AppState/AppState.h"

#include "Model/Access/AssistantHandoffs.h"
#include "Model/Access/MCPHTTPServer.h"
#include "Platform/Desktop/AppLauncher.h"
#include "Platform/Desktop/DesktopClipboard.h"

#include <QDir>

AccessState* AppState::makeAccess()
{
    AccessState::Services s;
    s.nominated = [this] { return nominated(); };
    s.setNominated = [this](const IdSet& ids) { setNominated(ids); };
    s.sharedIds = [this] { return sharedIds(); };
    s.nominatePaths = [this](const QStringList& paths) { return nominatePaths(paths); };
    s.unshareFile = [this](const ScannedFile& file) { unshareForInsights(file); };
    s.scopePath = [this]() -> OptText {
        if (const OptText source = m_find->sourceScope())
            return source;
        return m_find->scopeRootPath();
    };
    s.orderSQL = [this] { return orderSQL(); };
    s.localClients = [this] { return localClients(); };
    s.copyText = [](const QString& text) { DesktopClipboard::putText(text); };
    s.openClientApp = [this](const LocalClient& client) {
        const LocalClients::Desktop desktop = clientDesktop;
        const auto target = AssistantHandoffs::launchTarget(client, desktop);
        if (!target)
            return false;
        if (target->kind == AssistantHandoffs::LaunchTarget::Kind::desktopId)
            return AppLauncher::launchDesktopId(target->value, desktop.applicationFolders);
        return AppLauncher::openPath(target->value);
    };
    s.openWebApp = [](const QUrl& url) { AppLauncher::openWebAddress(url); };
    s.bridgeRunning = [this] { return m_bridge->httpRunning(); };
    s.startBridge = [this] {
        m_bridge->toggleHTTP();
        return m_bridge->serverToken();
    };
    s.bridgeToken = [this] { return m_bridge->httpToken(); };
    s.bridgeConfig = [this](const QString& token) { return m_bridge->httpConfigJSON(token); };
    s.homeFolder = [] { return QDir::homePath(); };
    auto* access = new AccessState(featureContext(), std::move(s), this);
    connect(this, &AppState::localClientsChanged, access, &AccessState::clientsChanged);
    return access;
}
