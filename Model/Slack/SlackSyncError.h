// The one error of the Slack features, with the sentence the user sees. The
// state object shows it in its notices and keeps it as a workspace's last
// sync error; the Slack section shows it in the workspace's row.
#pragma once

#include <QString>

class SlackSyncError {
public:
    enum class Kind { api, oauth, invalidResponse, notConnected, noChannels, reconnectRequired };

    // A refused or failed Web API call, with Slack's error code (snake case)
    // or one of the client's own codes.
    static SlackSyncError api(const QString& code) { return {Kind::api, code}; }
    // A sign-in failure carrying its whole message.
    static SlackSyncError oauth(const QString& message) { return {Kind::oauth, message}; }
    static SlackSyncError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static SlackSyncError notConnected() { return {Kind::notConnected, {}}; }
    static SlackSyncError noChannels() { return {Kind::noChannels, {}}; }
    static SlackSyncError reconnectRequired() { return {Kind::reconnectRequired, {}}; }

    Kind kind() const { return m_kind; }
    // The code of `api`, the message of `oauth`; empty otherwise.
    const QString& payload() const { return m_payload; }

    // The sentence shown to the user.
    QString errorDescription() const;

    bool operator==(const SlackSyncError&) const = default;

private:
    SlackSyncError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    QString m_payload;
};
