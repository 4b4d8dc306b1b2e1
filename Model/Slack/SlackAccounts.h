// Where the state object gets the user's Slack connections (from the keyring)
// and the per-workspace sync settings (from the settings file) when it starts.
// SlackStoredAccounts is the real reader; tests hand in their own.
#pragma once

#include <QVariantMap>

#include <functional>

class QObject;
class Settings;

class SlackAccounts {
public:
    virtual ~SlackAccounts() = default;

    // Every stored connection, by team id (SlackKeychain.loadAll).
    virtual QVariantMap loadConnections() = 0;

    // The same without waiting for the keyring, for the state object's start:
    // `done` gets the connections on the main thread, unless `context` is
    // destroyed first. This default, for readers that never wait, hands them
    // over before it returns.
    virtual void loadConnectionsLater(QObject* context, std::function<void(QVariantMap)> done)
    {
        (void)context;
        done(loadConnections());
    }

    // The per-workspace settings by team id, with settings made for the
    // connections that have none (SlackWorkspaceStore.load).
    virtual QVariantMap loadWorkspaces(const QVariantMap& connections, const Settings& settings) = 0;

    // Why the last loadConnections() may have missed connections (the
    // keyring did not answer); empty when it read everything.
    virtual QString connectionsProblem() const { return {}; }
};
