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
    return itemFrom(m_secrets->lookup(serviceName, account));
}

SlackKeychain::Item SlackKeychain::itemFrom(const SecretStore::Lookup& found)
{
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
    keep(load, gone);
    return load;
}

void SlackKeychain::keep(const Load& load, const QStringList& gone)
{
    QMutexLocker lock(&m_lock);
    if (!gone.isEmpty()) {
        // Team ids whose item is no longer in the keyring (removed elsewhere).
        QStringList kept = accounts();
        for (const QString& account : gone)
            kept.removeAll(account);
        setAccounts(kept);
    }
    m_cached = load.connections;
}

// One load without waiting: the listed items one after another, then the
// earlier single item, each asked when the previous answer came.
struct SlackKeychain::LaterLoad {
    QPointer<QObject> context;
    std::function<void(Load)> done;
    QStringList accounts;
    qsizetype next = 0;
    bool legacyAsked = false;
    Load load;
    QStringList gone;
};

void SlackKeychain::loadAllLater(QObject* context, std::function<void(Load)> done)
{
    std::optional<Connections> cached;
    {
        QMutexLocker lock(&m_lock);
        cached = m_cached;
    }
    if (cached) { // handed over without the lock: `done` may save or clear
        done({*cached, true, {}});
        return;
    }
    auto later = std::make_shared<LaterLoad>();
    later->context = context;
    later->done = std::move(done);
    later->accounts = accounts();
    loadNextLater(later);
}

void SlackKeychain::loadNextLater(std::shared_ptr<LaterLoad> later)
{
    if (!later->context)
        return;
    const bool legacy = later->next >= later->accounts.size();
    if (legacy && later->legacyAsked) {
        keep(later->load, later->gone);
        later->done(later->load);
        return;
    }
    const QString account = legacy ? QString::fromLatin1(legacyAccount) : later->accounts.at(later->next++);
    later->legacyAsked = legacy;
    m_secrets->lookupLater(serviceName, account, later->context, [this, later, account, legacy](SecretStore::Lookup found) {
        const Item item = itemFrom(found);
        if (item.status == SecretStore::Lookup::Status::unavailable) {
            later->load.keyringAnswered = false;
            later->load.error = item.error;
            qCWarning(lcSlackKeychain) << "The keyring did not answer; Slack connections were not read:" << item.error;
            later->done(later->load);
            return;
        }
        if (legacy && item.connection) {
            // The earlier item's content wins over a per-workspace item.
            later->load.connections.insert(item.connection->teamID, *item.connection);
            migrateLegacyLater(later, *item.connection);
            return;
        }
        if (item.status == SecretStore::Lookup::Status::missing && !legacy)
            later->gone << account;
        if (item.connection)
            later->load.connections.insert(item.connection->teamID, *item.connection);
        loadNextLater(later);
    });
}

// The earlier single item moves to its per-workspace place; it is removed
// only once the new one is written.
void SlackKeychain::migrateLegacyLater(std::shared_ptr<LaterLoad> later, const SlackConnection& legacy)
{
    {
        QMutexLocker lock(&m_lock);
        QStringList listed = accounts();
        if (!listed.contains(legacy.teamID))
            setAccounts(listed << legacy.teamID);
    }
    m_secrets->writeLater(
        serviceName, legacy.teamID, QString::fromUtf8(legacy.toJson()), later->context,
        [this, later](SecretStore::Result written) {
            if (!written.ok) {
                qCWarning(lcSlackKeychain) << "Could not store the moved Slack connection:" << written.error;
                loadNextLater(later);
                return;
            }
            m_secrets->removeLater(serviceName, QString::fromLatin1(legacyAccount), later->context,
                                   [this, later](SecretStore::Result) { loadNextLater(later); });
        });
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
