// The messages of a conversation, oldest first, one row per message: who
// wrote it, its text, the files shown with it and the activity lines kept with
// an answer. A reply added at the end is inserted as one row, a message
// changed in place (a streamed answer) reports that row only, so the chat's
// list keeps its place while the conversation grows.
#pragma once

#include "Model/Models/ChatRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A conversation's messages belong to its state object")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The newest message when it is an answer (the assistant's): its id and
    // text; empty while the newest is the person's.
    Q_PROPERTY(QString newestReplyId READ newestReplyId NOTIFY newestReplyChanged)
    Q_PROPERTY(QString newestReply READ newestReply NOTIFY newestReplyChanged)
    // The newest reply of a conversation shown in place of another (a saved
    // one opened), which stood there before it came: "" once a reply is added.
    Q_PROPERTY(QString standingReplyId READ standingReplyId NOTIFY newestReplyChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RoleRole,      // "user" or "assistant"
        TextRole,
        FilesRole,     // the files as row objects
        FileCountRole,
        ActivityRole,  // list of text
    };
    Q_ENUM(Role)

    explicit ChatMessageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_messages.size()); }
    const QList<ChatMsg>& messages() const { return m_messages; }
    QString newestReplyId() const;
    QString newestReply() const;

    QString standingReplyId() const;

    // Shows `next`: rows added after the messages already shown are inserted,
    // changed rows reported; any other change resets the list.
    void setMessages(const QList<ChatMsg>& next);
    // Shows another conversation, `next`, in place of this one: its newest
    // reply is one that stood there, not one just come.
    void showConversation(const QList<ChatMsg>& next);

Q_SIGNALS:
    void countChanged();
    void newestReplyChanged();

private:
    void applyMessages(const QList<ChatMsg>& next);

    QList<ChatMsg> m_messages;
    QString m_standingId;
};
