#include "Model/Assistant/ChatMessageModel.h"

#include "Model/Models/FileRowModel.h"

ChatMessageModel::ChatMessageModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ChatMessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMsg& m = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return m.id.toString(QUuid::WithoutBraces);
    case RoleRole:
        return m.role == ChatMsg::Role::user ? QStringLiteral("user") : QStringLiteral("assistant");
    case Qt::DisplayRole:
    case TextRole:
        return m.text;
    case FilesRole: {
        QVariantList files;
        files.reserve(m.files.size());
        for (const ScannedFile& f : m.files)
            files << FileRowModel::toMap(f);
        return files;
    }
    case FileCountRole:
        return int(m.files.size());
    case ActivityRole:
        return m.activity;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {
        {IdRole, "messageId"}, {RoleRole, "role"},           {TextRole, "text"},
        {FilesRole, "files"},  {FileCountRole, "fileCount"}, {ActivityRole, "activity"},
    };
}

namespace {

const ChatMsg* newestAnswer(const QList<ChatMsg>& messages)
{
    return !messages.isEmpty() && messages.last().role == ChatMsg::Role::assistant ? &messages.last() : nullptr;
}

} // namespace

QString ChatMessageModel::newestReplyId() const
{
    const ChatMsg* m = newestAnswer(m_messages);
    return m ? m->id.toString(QUuid::WithoutBraces) : QString();
}

QString ChatMessageModel::newestReply() const
{
    const ChatMsg* m = newestAnswer(m_messages);
    return m ? m->text : QString();
}

QString ChatMessageModel::standingReplyId() const
{
    return m_standingId == newestReplyId() ? m_standingId : QString();
}

void ChatMessageModel::setMessages(const QList<ChatMsg>& next)
{
    const QString idBefore = newestReplyId();
    const QString textBefore = newestReply();
    const QString standingBefore = standingReplyId();
    applyMessages(next);
    if (newestReplyId() != idBefore || newestReply() != textBefore || standingReplyId() != standingBefore)
        Q_EMIT newestReplyChanged();
}

void ChatMessageModel::showConversation(const QList<ChatMsg>& next)
{
    const QString idBefore = newestReplyId();
    const QString textBefore = newestReply();
    const QString standingBefore = standingReplyId();
    applyMessages(next);
    m_standingId = newestReplyId();
    if (newestReplyId() != idBefore || newestReply() != textBefore || standingReplyId() != standingBefore)
        Q_EMIT newestReplyChanged();
}

void ChatMessageModel::applyMessages(const QList<ChatMsg>& next)
{
    // The shown messages must still be the first ones, by identity.
    bool prefix = next.size() >= m_messages.size();
    for (qsizetype i = 0; prefix && i < m_messages.size(); ++i)
        prefix = next[i].id == m_messages[i].id;
    if (!prefix) {
        const bool countMoves = next.size() != m_messages.size();
        beginResetModel();
        m_messages = next;
        endResetModel();
        if (countMoves)
            Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        if (next[i] == m_messages[i])
            continue;
        m_messages[i] = next[i];
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
    if (next.size() > m_messages.size()) {
        beginInsertRows({}, int(m_messages.size()), int(next.size() - 1));
        m_messages.append(next.mid(m_messages.size()));
        endInsertRows();
        Q_EMIT countChanged();
    }
}
