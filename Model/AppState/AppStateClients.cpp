// Assistant clients: detecting which are installed and list korvane-mcp, and
// wiring korvane-mcp into one's configuration file.
#include "Model/AppState/AppState.h"

#include <algorithm>

// Detection runs as a background job on copies of the command path and desktop and returns a
// closure that stores the list; connecting a client looks its id up in that list, then starts
// detection again whatever the outcome was.
void AppState::detectLocalClients()
{
    const QString command = mcpServerPath();
    const LocalClients::Desktop desktop = clientDesktop;
    inBackground(m_clientsRun, [this, command, desktop]() -> std::function<void()> {
        QList<LocalClient> clients = LocalClients::detect(command, desktop);
        return [this, clients] { setLocalClients(clients); };
    });
}

void AppState::refreshLocalClients() { detectLocalClients(); }

void AppState::connectClient(const QString& id)
{
    const auto it = std::find_if(m_localClients.cbegin(), m_localClients.cend(),
                                 [&id](const LocalClient& c) { return c.id == id; });
    // An id that is not in the last detected list is ignored without a toast.
    if (it == m_localClients.cend())
        return;
    const LocalClients::Outcome outcome = LocalClients::connect(*it, mcpServerPath());
    m_shell->flashToast(outcome.message);
    detectLocalClients();
}
