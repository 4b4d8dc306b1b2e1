#include "Model/Slack/SlackStoredAccounts.h"

#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackWorkspaceStore.h"
#include "Platform/Settings.h"

SlackStoredAccounts::SlackStoredAccounts(std::shared_ptr<SlackKeychain> keychain) : m_keychain(std::move(keychain))
{
}

SlackKeychain& SlackStoredAccounts::keychain()
{
    return m_keychain ? *m_keychain : SlackKeychain::shared();
}

QVariantMap SlackStoredAccounts::loadConnections()
{
    return took(keychain().loadAll());
}

void SlackStoredAccounts::loadConnectionsLater(QObject* context, std::function<void(QVariantMap)> done)
{
    keychain().loadAllLater(context, [this, done = std::move(done)](const SlackKeychain::Load& load) {
        done(took(load));
    });
}

QVariantMap SlackStoredAccounts::took(const SlackKeychain::Load& load)
{
    {
        QMutexLocker lock(&m_lock);
        m_keyringAnswered = load.keyringAnswered;
        m_problem = load.keyringAnswered
            ? QString()
            : QStringLiteral("The keyring did not answer, so Slack connections could not be read (%1).").arg(load.error);
    }
    return SlackMapEdits::variantValues(load.connections);
}

QVariantMap SlackStoredAccounts::loadWorkspaces(const QVariantMap& connections, const Settings& settings)
{
    bool answered = true;
    {
        QMutexLocker lock(&m_lock);
        answered = m_keyringAnswered;
    }
    SlackWorkspaceStore::Workspaces workspaces;
    if (answered) {
        QMap<QString, SlackConnection> byTeam;
        for (auto it = connections.cbegin(); it != connections.cend(); ++it)
            if (it->canConvert<SlackConnection>())
                byTeam.insert(it.key(), it->value<SlackConnection>());
        Settings writable = settings; // a handle on the same file
        workspaces = SlackWorkspaceStore::load(byTeam, writable);
    } else {
        workspaces = SlackWorkspaceStore::read(settings).workspaces;
    }
    return SlackMapEdits::variantValues(workspaces);
}

QString SlackStoredAccounts::connectionsProblem() const
{
    QMutexLocker lock(&m_lock);
    return m_problem;
}
