// Where the state object gets the user's Slack connections (from the keyring)
// and the per-workspace sync settings (from the settings file) when it starts.
// SlackStoredAccounts is the real reader; this default finds no connections
// (tests and benches that are not about Slack).
#pragma once

#include "Model/Models/NotBuilt.h"

#include <QVariantMap>

#include <functional>

class QObject;
class Settings;

class SlackAccounts {
public:
    virtual ~SlackAccounts() = default;

    // Every stored connection, by team id (SlackKeychain.loadAll).
    virtual QVariantMap loadConnections()
    {
        NotBuilt::note("SlackKeychain.loadAll");
        return {};
    }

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
    virtual QVariantMap loadWorkspaces(const QVariantMap& connections, const Settings& settings)
    {
        NotBuilt::note("SlackWorkspaceStore.load");
        return {};
    }

    // Why the last loadConnections() may have missed connections (the
    // keyring did not answer); empty when it read everything.
    virtual QString connectionsProblem() const { return {}; }
};
