// The Slack connections in the login keyring (Secret Service): one item per
// workspace under the service "app.vesperinkorvane.Korvane.slack-file-sync",
// the account being the team id and the secret the connection's compact JSON.
//
// The keyring cannot list the items of a service, so the team ids that have
// an item (not secret) are kept in the settings file under
// "korvane.slack.keyringAccounts"; loadAll reads each of them.
//
// An in-memory copy of every connection is kept from the first complete
// read; save and clear update it, and later loads return it. A keyring that
// does not answer is never taken for an empty one: the load says so, nothing
// is cached and nothing is migrated or removed.
#pragma once

#include "Model/Slack/SlackConnection.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Settings.h"

#include <QMap>
#include <QMutex>
#include <QPointer>

#include <functional>

#include <memory>
#include <optional>

class SlackKeychain {
public:
    static constexpr char service[] = "app.vesperinkorvane.Korvane.slack-file-sync";
    // Where an earlier version kept its single connection.
    static constexpr char legacyAccount[] = "connection";
    // Settings key of the team ids that have a keyring item.
    static constexpr char accountsKey[] = "korvane.slack.keyringAccounts";

    using Connections = QMap<QString, SlackConnection>;

    struct Load {
        Connections connections;     // by team id
        bool keyringAnswered = true; // false: `connections` may lack some
        QString error;               // the keyring's words when it did not answer
    };

    SlackKeychain(std::shared_ptr<SecretStore> secrets, Settings settings);

    // The process's own, on the user's keyring and settings file.
    static SlackKeychain& shared();

    // Every stored connection, by the team id inside each. Moves the earlier
    // single item to its per-workspace place (the old item is removed only
    // once the new one is written).
    Load loadAll();
    // The same without waiting for the keyring (for the main thread at
    // start-up): `done` gets the load on the main thread, exactly once,
    // unless `context` is destroyed first. An earlier complete read is
    // handed over at once, before this returns.
    void loadAllLater(QObject* context, std::function<void(Load)> done);
    // Writes (replacing in place) the workspace's item; the previous item is
    // kept when the keyring refuses.
    SecretStore::Result save(const SlackConnection& connection);
    // Removes the workspace's item and forgets it.
    SecretStore::Result clear(const QString& teamID);

private:
    struct Item {
        SecretStore::Lookup::Status status;
        std::optional<SlackConnection> connection; // when found and readable
        QString error;
    };
    Item loadItem(const QString& account);
    static Item itemFrom(const SecretStore::Lookup& found);
    struct LaterLoad;
    void loadNextLater(std::shared_ptr<LaterLoad> later);
    void migrateLegacyLater(std::shared_ptr<LaterLoad> later, const SlackConnection& legacy);
    // Forgets the team ids whose item is gone and keeps the complete load.
    void keep(const Load& load, const QStringList& gone);
    QStringList accounts() const;
    void setAccounts(const QStringList& accounts);

    std::shared_ptr<SecretStore> m_secrets;
    Settings m_settings;
    mutable QMutex m_lock; // guards m_cached and the accounts list
    std::optional<Connections> m_cached;
};
