// Where the state object gets the user's Slack connections (from the keychain)
// and the per-workspace sync settings (from the settings file) when it starts.
// The Slack feature supplies the real reader; until then this default finds
// no connections.
#pragma once

#include "Model/Models/NotBuilt.h"

#include <QVariantMap>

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

    // The per-workspace settings by team id, with settings made for the
    // connections that have none (SlackWorkspaceStore.load).
    virtual QVariantMap loadWorkspaces(const QVariantMap& connections, const Settings& settings)
    {
        NotBuilt::note("SlackWorkspaceStore.load");
        return {};
    }
};
