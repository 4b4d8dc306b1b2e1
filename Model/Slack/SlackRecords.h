// The records that carry Slack's Web API answers into the app: the answers of
// conversations.list, users.list and files.list as read from JSON, and the
// values the rest of the app works with (a conversation, its kind, a file).
//
// Keys are Slack's own (snake case). An absent key and a JSON null mean the
// same; a present value of another JSON type makes the whole answer unreadable.
#pragma once

#include "Model/Slack/SlackResult.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

enum class SlackConversationKind { publicChannel, privateChannel, directMessage, groupDirectMessage };

// "publicChannel", "privateChannel", "directMessage", "groupDirectMessage".
QString slackConversationKindText(SlackConversationKind kind);
std::optional<SlackConversationKind> slackConversationKindFromText(const QString& text);

// One conversation as the channel picker and the sync know it.
struct SlackChannel {
    QString id;
    QString name;
    bool isPrivate = false;
    bool isArchived = false;
    SlackConversationKind kind = SlackConversationKind::publicChannel;

    bool operator==(const SlackChannel&) const = default;

    QJsonObject toJson() const;
    // All five keys are required; a kind text outside the four fails.
    static std::optional<SlackChannel> fromJson(const QJsonObject& o);
};

// One file of files.list that can be downloaded.
struct SlackRemoteFile {
    QString id;
    QString name;   // name, else title, else "Slack file <id>"
    qint64 size = 0;
    double timestamp = 0; // seconds since 1970 (timestamp, else created)
    std::optional<QString> downloadURL; // url_private_download, else url_private

    bool operator==(const SlackRemoteFile&) const = default;
};

struct ChannelListResponse {
    struct Channel {
        QString id;
        std::optional<QString> name;
        std::optional<bool> isPrivate, isIM, isMPIM, isArchived;
        std::optional<QString> user;
        std::optional<QString> purpose; // purpose.value
    };
    bool ok = false;
    std::optional<QString> error;
    QList<Channel> channels;
    std::optional<QString> nextCursor; // response_metadata.next_cursor

    static SlackResult<ChannelListResponse> decode(const QByteArray& json);
};

struct UserListResponse {
    struct Member {
        QString id;
        std::optional<QString> name;
        std::optional<QString> realName;
        std::optional<QString> profileDisplayName;
        std::optional<QString> profileRealName;

        // The first present of the profile's display_name and real_name, the
        // member's real_name and name, trimmed; else "Slack user".
        QString displayName() const;
    };
    bool ok = false;
    std::optional<QString> error;
    QList<Member> members;
    std::optional<QString> nextCursor;

    static SlackResult<UserListResponse> decode(const QByteArray& json);
};

struct FileListResponse {
    bool ok = false;
    std::optional<QString> error;
    QList<SlackRemoteFile> files;
    std::optional<qint64> pages; // paging.pages, when paging is present

    static SlackResult<FileListResponse> decode(const QByteArray& json);
};

namespace SlackNaming {

// A listed conversation as a SlackChannel; `people` maps user ids to
// display names (for direct messages).
SlackChannel channel(const ChannelListResponse::Channel& c, const QHash<QString, QString>& people);

// The name of a group direct message: its purpose after the colon, else its
// "mpdm-" name made readable, else "Group direct message".
QString groupDMName(const ChannelListResponse::Channel& c);

} // namespace SlackNaming

Q_DECLARE_METATYPE(SlackChannel)
