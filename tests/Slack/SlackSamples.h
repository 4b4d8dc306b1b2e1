// Small Slack values the Slack tests build their fixtures from.
#pragma once

#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackRecords.h"

namespace SlackSamples {

// A connection to workspace `teamID` whose token does not expire.
inline SlackConnection connection(const QString& teamID, const QString& teamName)
{
    SlackConnection c;
    c.accessToken = QStringLiteral("xoxp-") + teamID;
    c.teamID = teamID;
    c.teamName = teamName;
    c.userID = QStringLiteral("U1");
    return c;
}

inline SlackChannel channel(const QString& id, const QString& name, SlackConversationKind kind,
                            bool archived = false)
{
    SlackChannel c;
    c.id = id;
    c.name = name;
    c.kind = kind;
    c.isPrivate = kind != SlackConversationKind::publicChannel;
    c.isArchived = archived;
    return c;
}

} // namespace SlackSamples
