// The assistant clients of the AI access screen: detecting which are
// installed and list korvane-mcp, wiring korvane-mcp into one's configuration
// file, and bringing a client's application forward.
#include "Model/Access/AccessState.h"

#include "Model/Access/AssistantHandoffs.h"
#include "Platform/Desktop/AppLauncher.h"
#include "Platform/Desktop/DesktopClipboard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

void AccessState::refreshLocalClients()
{
    const QString command = m_services.serverPath;
    const LocalClients::Desktop desktop = clientDesktop;
    const quint64 run = ++m_clientsRun;
    QPointer<AccessState> self(this);
    (void)QtConcurrent::run([self, command, desktop, run] {
        const QList<LocalClient> clients = LocalClients::detect(command, desktop);
        QMetaObject::invokeMethod(
            qApp,
            [self, clients, run] {
                // Only the newest detection publishes.
                if (self && self->m_clientsRun == run)
                    self->setLocalClients(clients);
            },
            Qt::QueuedConnection);
    });
}

void AccessState::connectClient(const QString& id)
{
    const auto it = std::find_if(m_localClients.cbegin(), m_localClients.cend(),
                                 [&id](const LocalClient& c) { return c.id == id; });
    if (it == m_localClients.cend())
        return;
    const LocalClients::Outcome outcome = LocalClients::connect(*it, m_services.serverPath);
    if (outcome.ok)
        toast(outcome.message);
    else
        toastFailure(outcome.message);
    refreshLocalClients();
}

void AccessState::putText(const QString& text) const
{
    if (m_services.copyText)
        m_services.copyText(text);
    else
        DesktopClipboard::putText(text);
}

bool AccessState::launchClient(const LocalClient& client) const
{
    if (m_services.openClientApp)
        return m_services.openClientApp(client);
    const auto target = AssistantHandoffs::launchTarget(client, clientDesktop);
    if (!target)
        return false;
    if (target->kind == AssistantHandoffs::LaunchTarget::Kind::desktopId)
        return AppLauncher::launchDesktopId(target->value, clientDesktop.applicationFolders);
    return AppLauncher::openPath(target->value);
}
