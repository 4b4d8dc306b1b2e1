#include "Model/Slack/SlackKeychain.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSlackKeychain, "korvane.slack.keychain")

const QString serviceName = QString::fromLatin1(SlackKeychain::service);
} // namespace

SlackKeychain::SlackKeychain(std::shared_ptr<SecretStore> secrets, Settings settings)
    : m_secrets(secrets ? std::move(secrets) : SecretStore::keyring())
    , m_settings(std::move(settings))
{
}

SlackKeychain& SlackKeychain::shared()
{
    static SlackKeychain keychain(SecretStore::keyring(), Settings());
    return keychain;
}

QStringList SlackKeychain::accounts() const
{
    return m_settings.textList(QLatin1String(accountsKey)).value_or(QStringList{});
}

void SlackKeychain::setAccounts(const QStringList& accounts)
{
    Settings settings = m_settings;
    settings.setTextList(QLatin1String(accountsKey), accounts);
}

SlackKeychain::Item SlackKeychain::loadItem(const QString& account)
{
    const SecretStore::Lookup found = m_secrets->lookup(serviceName, account);
    Item item{found.status, std::nullopt, found.error};
    // An item that does not read as a connection is skipped and left alone.
    if (found.status == SecretStore::Lookup::Status::found)
        item.connection = SlackConnection::fromJson(found.secret.toUtf8());
    return item;
}

SlackKeychain::Load SlackKeychain::loadAll()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_cached)
            return {*m_cached, true, {}};
    }
    // The keyring is asked without holding the lock.
    Load load;
    auto unanswered = [&load](const Item& item) {
        if (item.status != SecretStore::Lookup::Status::unavailable)
            return false;
        load.keyringAnswered = false;
        load.error = item.error;
        return true;
    };
    QStringList gone;
    for (const QString& account : accounts()) {
        const Item item = loadItem(account);
        if (unanswered(item))
            break;
        if (item.status == SecretStore::Lookup::Status::missing)
            gone << account;
        if (item.connection)
            load.connections.insert(item.connection->teamID, *item.connection);
    }

    if (load.keyringAnswered) {
        const Item legacy = loadItem(QString::fromLatin1(legacyAccount));
        if (!unanswered(legacy) && legacy.connection) {
            // The earlier item's content wins over a per-workspace item.
            load.connections.insert(legacy.connection->teamID, *legacy.connection);
            if (save(*legacy.connection).ok)
                m_secrets->remove(serviceName, QString::fromLatin1(legacyAccount));
        }
    }

    if (!load.keyringAnswered) {
        qCWarning(lcSlackKeychain) << "The keyring did not answer; Slack connections were not read:" << load.error;
        return load;
    }
    QMutexLocker lock(&m_lock);
    if (!gone.isEmpty()) {
        // Team ids whose item is no longer in the keyring (removed elsewhere).
        QStringList kept = accounts();
        for (const QString& account : gone)
            kept.removeAll(account);
        setAccounts(kept);
    }
    m_cached = load.connections;
    return load;
}

SecretStore::Result SlackKeychain::save(const SlackConnection& connection)
{
    const QByteArray json = connection.toJson();
    {
        // The team id is listed before the item exists: an id without an
        // item is skipped on reading, an item nobody lists would be lost.
        QMutexLocker lock(&m_lock);
        QStringList listed = accounts();
        if (!listed.contains(connection.teamID))
            setAccounts(listed << connection.teamID);
    }
    // Written over the existing item in one step: a refused write leaves the
    // stored connection as it was.
    const SecretStore::Result written = m_secrets->write(serviceName, connection.teamID, QString::fromUtf8(json));
    if (!written.ok) {
        qCWarning(lcSlackKeychain) << "Could not store the Slack connection of" << connection.teamID << ":"
                                   << written.error;
        return written;
    }
    QMutexLocker lock(&m_lock);
    if (!m_cached)
        m_cached = Connections{};
    m_cached->insert(connection.teamID, connection);
    return written;
}

SecretStore::Result SlackKeychain::clear(const QString& teamID)
{
    const SecretStore::Result removed = m_secrets->remove(serviceName, teamID);
    QMutexLocker lock(&m_lock);
    // While the item is still there, its id stays listed, so the next start
    // finds it again rather than losing track of a stored token.
    if (removed.ok) {
        QStringList listed = accounts();
        if (listed.removeAll(teamID) > 0)
            setAccounts(listed);
    } else {
        qCWarning(lcSlackKeychain) << "Could not remove the Slack connection of" << teamID << ":" << removed.error;
    }
    if (m_cached)
        m_cached->remove(teamID);
    return removed;
}
