// The sync settings and last results of one connected workspace: which
// conversations, where the files go, which upload dates, how often it syncs
// on its own and how the last runs went.
//
// JSON form: one object with the field names as keys; optional fields are
// left out when absent and a null reads as missing; dates count seconds,
// with fraction, since 1 January 2001 UTC.
#pragma once

#include "Model/Slack/SlackAutoSyncFrequency.h"
#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackDateRange.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

class Settings;

struct SlackWorkspaceSettings {
    // The permission set granted at sign-in that includes direct messages.
    static constexpr int currentScopeVersion = 2;

    QString teamID;
    QString teamName = QStringLiteral("Slack");
    QString userID;
    QSet<QString> selectedChannelIDs;
    std::optional<QString> downloadDestinationPath;
    SlackDatePrecision datePrecision = SlackDatePrecision::all;
    QDateTime dateStart;
    QDateTime dateEnd;
    std::optional<QDateTime> lastSync;
    int scopeVersion = currentScopeVersion;
    SlackAutoSyncFrequency autoSyncFrequency = SlackAutoSyncFrequency::off;
    std::optional<QDateTime> nextSyncAt;
    std::optional<QDateTime> lastAutoSyncAt;
    std::optional<QString> lastAutoSyncError;

    bool operator==(const SlackWorkspaceSettings&) const = default;

    // Fresh settings for a connection: no conversations, no folder, every
    // upload date, one year up to `now`. With `legacy`, the choices an
    // earlier version kept under separate "korvane.slack.*" keys are taken
    // over instead (their dates count from 1970).
    static SlackWorkspaceSettings make(const SlackConnection& connection, const Settings* legacy,
                                       const QDateTime& now = QDateTime::currentDateTime());

    QJsonObject toJson() const;
    // Nothing when teamID is missing, a value has another JSON type, or the
    // precision or frequency is none of its labels. Missing keys take their
    // defaults (dates: one year up to `now`).
    static std::optional<SlackWorkspaceSettings> fromJson(const QJsonObject& o,
                                                          const QDateTime& now = QDateTime::currentDateTime());

    // Now minus one calendar year (now itself when that date cannot be formed).
    static QDateTime oneYearBefore(const QDateTime& now);
};

Q_DECLARE_METATYPE(SlackWorkspaceSettings)
