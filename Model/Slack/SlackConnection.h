// One signed-in Slack workspace: the user's access token (with its refresh
// token and expiry when the workspace issues expiring tokens) and who signed
// in where. Keyed by the team id everywhere.
//
// Its JSON form (the keyring item's secret) is one compact object with the
// keys accessToken, refreshToken?, expiresAt?, teamID, teamName, userID;
// expiresAt counts seconds, with fraction, since 1 January 2001 UTC.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

struct SlackConnection {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt; // never renewed when absent
    QString teamID;
    QString teamName;
    QString userID;

    bool operator==(const SlackConnection& o) const
    {
        return accessToken == o.accessToken && refreshToken == o.refreshToken && expiresAt == o.expiresAt
            && teamID == o.teamID && teamName == o.teamName && userID == o.userID;
    }

    QByteArray toJson() const;
    // Nothing when the bytes are not such an object, a required key is
    // missing or a value has another JSON type.
    static std::optional<SlackConnection> fromJson(const QByteArray& json);
};

Q_DECLARE_METATYPE(SlackConnection)
