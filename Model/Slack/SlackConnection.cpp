/*
 * Writes a connection as a JSON object and reads it back with strict type checks. Both directions
 * spell out the same keys, so renaming one on a single side makes stored connections unreadable or
 * loses an optional value. Reading is all or nothing: one bad value rejects the whole object.
 */
#include "Model/Slack/SlackConnection.h"

#include "Model/Slack/SlackReferenceDate.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray SlackConnection::toJson() const
{
    QJsonObject o{{QStringLiteral("accessToken"), accessToken},
                  {QStringLiteral("teamID"), teamID},
                  {QStringLiteral("teamName"), teamName},
                  {QStringLiteral("userID"), userID}};
    if (refreshToken)
        o.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (expiresAt)
        o.insert(QStringLiteral("expiresAt"), SlackReferenceDate::toSeconds(*expiresAt));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SlackConnection> SlackConnection::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    SlackConnection c;
    // Pairs each key with its field in c. Only the type is checked, so an empty string passes.
    const std::pair<const char*, QString*> required[] = {
        {"accessToken", &c.accessToken}, {"teamID", &c.teamID}, {"teamName", &c.teamName}, {"userID", &c.userID}};
    for (const auto& [key, field] : required) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return std::nullopt;
        *field = v.toString();
    }
    // Absent and null both mean no refresh token; a number or an object rejects everything.
    const QJsonValue refresh = o.value(QLatin1String("refreshToken"));
    if (refresh.isString())
        c.refreshToken = refresh.toString();
    else if (!refresh.isUndefined() && !refresh.isNull())
        return std::nullopt;
    const QJsonValue expires = o.value(QLatin1String("expiresAt"));
    if (expires.isDouble()) {
        c.expiresAt = SlackReferenceDate::fromSeconds(expires.toDouble());
        // Dropping an unusable expiry instead would make the token look like one that never
        // expires.
        if (!c.expiresAt)
            return std::nullopt;
    } else if (!expires.isUndefined() && !expires.isNull()) {
        return std::nullopt;
    }
    return c;
}
