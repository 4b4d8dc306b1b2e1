#include "Model/Slack/SlackSyncError.h"

QString SlackSyncError::errorDescription() const
{
    switch (m_kind) {
    case Kind::api: {
        QString words = m_payload;
        words.replace(QLatin1Char('_'), QLatin1Char(' '));
        return QStringLiteral("Slack: ") + words;
    }
    case Kind::oauth: return m_payload;
    case Kind::invalidResponse: return QStringLiteral("Slack returned an invalid response.");
    case Kind::notConnected: return QStringLiteral("Connect Slack before syncing files.");
    case Kind::noChannels: return QStringLiteral("Choose at least one Slack channel to sync.");
    case Kind::reconnectRequired:
        return QStringLiteral("Your Slack session expired. Reconnect Slack to continue syncing.");
    }
    return {};
}
