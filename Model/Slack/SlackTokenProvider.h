// Hands out Slack connections whose access token is good for at least five
// more minutes, renewing rotating tokens with SlackOAuth::refresh when they
// are about to expire. Callers who ask for the same workspace while its
// renewal is in flight wait for that one renewal and share its outcome, so
// Slack never sees the same refresh token twice.
//
// A renewed pair is written to the keyring before anyone receives it: Slack
// has already spent the old refresh token, and a process that ended before
// its caller saved would otherwise be left with nothing that works.
//
// valid blocks the calling thread until the connection is ready (the
// renewal runs on the thread of the caller that started it, through its own
// event loop); the other operations return at once. Thread-safe.
#pragma once

#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackOAuth.h"
#include "Model/Slack/SlackResult.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

class SlackKeychain;

class SlackTokenProvider {
public:
    // Tokens with less than this many seconds left are renewed first.
    static constexpr int minimumLifetime = 300;

    // `keychain` receives every renewed connection; `oauth` says where Slack
    // is and what time it is (its cancel flag is the provider's own).
    explicit SlackTokenProvider(SlackKeychain& keychain, SlackOAuth::Options oauth = {});
    ~SlackTokenProvider();

    // The process's own, over SlackKeychain::shared().
    static SlackTokenProvider& shared();

    // The newest connection known for the workspace (the given one when
    // none is), renewed first when its token is about to expire. Fails with
    // reconnectRequired when Slack refuses the refresh token, with a passing
    // failure (network, busy Slack, cancellation) otherwise.
    SlackResult<SlackConnection> valid(const SlackConnection& connection);
    // Records a connection as the newest of its workspace (after a sign-in).
    void remember(const SlackConnection& connection);
    // Drops the workspace: its newest connection, and its renewal in flight,
    // which ends as cancelled for everyone waiting. Nothing for no team.
    void forget(const std::optional<QString>& teamID);

    std::optional<SlackConnection> latest(const QString& teamID) const;
    // Callers waiting for the workspace's renewal in flight, its starter
    // included; 0 when none is in flight.
    int waiting(const QString& teamID) const;

private:
    struct Renewal;
    bool expiring(const SlackConnection& connection) const;

    SlackKeychain& m_keychain;
    SlackOAuth::Options m_oauth;
    mutable QMutex m_lock; // guards both tables and the keyring writes
    QMap<QString, SlackConnection> m_latest;
    QMap<QString, std::shared_ptr<Renewal>> m_refreshes;
};
