// The record a workspace's Slack folder keeps of its last complete sync,
// ".slack-sync.json": for every Slack file id, where its copy was put and
// the size and upload time Slack listed for it.
//
// One compact JSON object: {"files": {id: {"path", "size", "timestamp"}},
// "syncedAt"}, `timestamp` in seconds since 1970 (Slack's time), `syncedAt`
// in seconds since 1 January 2001 UTC.
#pragma once

#include "Model/Slack/SlackResult.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

struct SlackSyncManifest {
    struct Record {
        QString path;       // absolute path of the local copy
        qint64 size = 0;    // as listed by Slack
        double timestamp = 0; // upload time, seconds since 1970

        bool operator==(const Record&) const = default;
    };

    QHash<QString, Record> files; // by Slack file id
    QDateTime syncedAt;

    static constexpr const char* fileName = ".slack-sync.json";

    QByteArray toJson() const;
    // Nothing unless every key is present with its JSON type.
    static std::optional<SlackSyncManifest> fromJson(const QByteArray& json);

    // The manifest at `path`; nothing when it is missing, unreadable or does
    // not decode.
    static std::optional<SlackSyncManifest> read(const QString& path);
    // Replaces the file at `path` in one step: a reader sees the old manifest
    // or the new one, never part of either. A link at `path` is replaced, not
    // followed.
    SlackDone write(const QString& path) const;
};
