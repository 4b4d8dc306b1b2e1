#include "Model/Slack/SlackViewModels.h"

#include "Model/Slack/SlackState.h"

SlackWorkspaceRows::SlackWorkspaceRows(QObject* parent) : QAbstractListModel(parent) {}
int SlackWorkspaceRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
QVariant SlackWorkspaceRows::data(const QModelIndex&, int) const { return {}; }
QHash<int, QByteArray> SlackWorkspaceRows::roleNames() const { return {}; }
void SlackWorkspaceRows::refresh(const SlackState&, const QDateTime&) {}

SlackChannelRows::SlackChannelRows(QObject* parent) : QAbstractListModel(parent) {}
int SlackChannelRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
QVariant SlackChannelRows::data(const QModelIndex&, int) const { return {}; }
QHash<int, QByteArray> SlackChannelRows::roleNames() const { return {}; }
void SlackChannelRows::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
}
void SlackChannelRows::refresh(const SlackState& state) { m_state = &state; }
void SlackChannelRows::rebuild() {}
