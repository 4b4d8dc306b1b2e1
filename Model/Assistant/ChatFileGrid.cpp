#include "Model/Assistant/ChatFileGrid.h"

#include "Model/Assistant/ChatPresentation.h"
#include "Model/Models/Format.h"
#include "Model/Models/TypeGroups.h"

ChatFileRowModel::ChatFileRowModel(QObject* parent) : FileRowModel(parent) {}

QVariant ChatFileRowModel::data(const QModelIndex& index, int role) const
{
    if (role < InWorkingSetRole)
        return FileRowModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ScannedFile& f = files().at(index.row());
    switch (role) {
    case InWorkingSetRole:
        return m_inSet.contains(f.id);
    case SizeTextRole:
        return byteSizeText(f.size);
    case CardHelpRole:
        return QStringLiteral("Click to have Korvane read ") + f.name + QStringLiteral(" — right-click for file actions");
    case IsPictureRole:
        return isPicture(f);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatFileRowModel::roleNames() const
{
    QHash<int, QByteArray> names = FileRowModel::roleNames();
    names.insert(InWorkingSetRole, "inWorkingSet");
    names.insert(SizeTextRole, "sizeText");
    names.insert(CardHelpRole, "cardHelp");
    names.insert(IsPictureRole, "isPicture");
    return names;
}

bool ChatFileRowModel::isPicture(const ScannedFile& file) { return TypeGroups::isPicture(file.ext, file.group, file.isDir); }

void ChatFileRowModel::setWorkingSetIds(const QSet<qint64>& ids)
{
    if (ids == m_inSet)
        return;
    const QSet<qint64> before = std::exchange(m_inSet, ids);
    for (qsizetype i = 0; i < files().size(); ++i) {
        const qint64 id = files().at(i).id;
        if (before.contains(id) != m_inSet.contains(id)) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, {InWorkingSetRole});
        }
    }
}

ChatFileGrid::ChatFileGrid(QObject* parent) : QObject(parent), m_rows(new ChatFileRowModel(this)) {}

void ChatFileGrid::setAssistant(AssistantState* assistant)
{
    if (assistant == m_assistant)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_assistant = assistant;
    if (assistant) {
        m_connections << connect(assistant, &AssistantState::workingSetChanged, this, &ChatFileGrid::follow);
        ChatMessageModel* messages = assistant->messages();
        m_connections << connect(messages, &QAbstractItemModel::modelReset, this, &ChatFileGrid::reload);
        // A message changed in place (an answer as it streams in) is read
        // again only when it is this one.
        m_connections << connect(messages, &QAbstractItemModel::dataChanged, this,
                                 [this, messages](const QModelIndex& top, const QModelIndex& bottom) {
                                     for (int row = top.row(); row <= bottom.row(); ++row)
                                         if (messages->data(messages->index(row), ChatMessageModel::IdRole).toString()
                                             == m_messageId) {
                                             reload();
                                             return;
                                         }
                                 });
    }
    reload();
    Q_EMIT sourceChanged();
}

void ChatFileGrid::setMessageId(const QString& id)
{
    if (id == m_messageId)
        return;
    m_messageId = id;
    reload();
    Q_EMIT sourceChanged();
}

QString ChatFileGrid::pagingText() const
{
    return ChatPresentation::pagingText(count(), m_limit);
}

void ChatFileGrid::loadMore()
{
    // The button pages the list it counts: this message's files.
    if (m_assistant)
        m_assistant->loadMore(count());
}

void ChatFileGrid::reload()
{
    m_all = m_assistant ? m_assistant->messageFiles(m_messageId) : QList<ScannedFile>();
    follow();
}

void ChatFileGrid::follow()
{
    static const QSet<qint64> none;
    const QSet<qint64>& inSet = m_assistant ? m_assistant->workingSetIds() : none;
    const AssistantResultSet* set =
        m_assistant && m_assistant->chat().resultSet ? &*m_assistant->chat().resultSet : nullptr;
    bool live = false;
    for (const ScannedFile& f : std::as_const(m_all))
        if (inSet.contains(f.id)) {
            live = true;
            break;
        }
    const int limit = live && set ? set->displayLimit : pageSize;
    const bool changed = live != m_live || limit != m_limit || count() != m_shownCount;
    m_live = live;
    m_limit = limit;
    m_shownCount = count();
    m_rows->setFiles(m_all.mid(0, std::max(limit, 0)));
    m_rows->setSelectedIds(set ? set->selectedIDs : none);
    m_rows->setWorkingSetIds(inSet);
    if (changed)
        Q_EMIT pageChanged();
}
