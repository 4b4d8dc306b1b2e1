// The user's Slack connections from the keyring and the workspaces' settings
// from the settings file, for the state object's start. Connections come as
// SlackConnection values and settings as SlackWorkspaceSettings values, each
// under its team id.
//
// When the keyring does not answer, the stored settings are returned as they
// are: a workspace whose connection could not be read is neither dropped nor
// rewritten.
#pragma once

#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackKeychain.h"

#include <QMutex>

class SlackStoredAccounts : public SlackAccounts {
public:
    // `keychain` empty: the process's own.
    explicit SlackStoredAccounts(std::shared_ptr<SlackKeychain> keychain = {});

    QVariantMap loadConnections() override;
    void loadConnectionsLater(QObject* context, std::function<void(QVariantMap)> done) override;
    QVariantMap loadWorkspaces(const QVariantMap& connections, const Settings& settings) override;
    QString connectionsProblem() const override;

private:
    SlackKeychain& keychain();
    QVariantMap took(const SlackKeychain::Load& load);

    std::shared_ptr<SlackKeychain> m_keychain;
    mutable QMutex m_lock;
    bool m_keyringAnswered = true;
    QString m_problem;
};
