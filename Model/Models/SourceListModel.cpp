#include "Model/Models/SourceListModel.h"

#include <utility>

namespace {

bool sameValues(const SuggestedRoot& a, const SuggestedRoot& b)
{
    return a.id == b.id && a.name == b.name && a.path == b.path && a.url == b.url && a.meta == b.meta &&
           a.icon == b.icon && a.selected == b.selected;
}

QVariant urlValue(const SuggestedRoot& r) { return r.url ? QVariant(r.url->toString()) : QVariant(); }

QString locationOf(const SuggestedRoot& r) { return r.url ? r.url->path() : r.path; }

} // namespace

SourceListModel::SourceListModel(QObject* parent) : RowListModel(parent) {}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    const SuggestedRoot* row = rowAt(index);
    if (!row)
        return {};
    const SuggestedRoot& r = *row;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case IdRole:
        return r.id.toString(QUuid::WithoutBraces);
    case PathRole:
        return r.path;
    case UrlRole:
        return urlValue(r);
    case LocationRole:
        return locationOf(r);
    case OfflineRole:
        return m_offline.contains(locationOf(r));
    case MetaRole:
        return r.meta;
    case IconRole:
        return r.icon;
    case SelectedRole:
        return r.selected;
    case RootRole:
        return toMap(r);
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceListModel::roleNames() const
{
    return {{IdRole, "sourceId"}, {NameRole, "name"},         {PathRole, "path"}, {UrlRole, "url"},
            {MetaRole, "meta"},   {IconRole, "icon"},         {SelectedRole, "selected"},
            {RootRole, "root"},   {LocationRole, "location"}, {OfflineRole, "offline"}};
}

void SourceListModel::setRoots(const QList<SuggestedRoot>& roots)
{
    replaceRows(
        roots, [](const SuggestedRoot& a, const SuggestedRoot& b) { return a.id == b.id; }, sameValues,
        [this] { Q_EMIT countChanged(); });
}

void SourceListModel::setOffline(const QSet<QString>& locations)
{
    if (locations == m_offline)
        return;
    const QSet<QString> before = std::exchange(m_offline, locations);
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const QString location = locationOf(m_rows.at(row));
        if (before.contains(location) != m_offline.contains(location)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {OfflineRole});
        }
    }
}

QVariantMap SourceListModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return toMap(m_rows.at(row));
}

QVariantMap SourceListModel::toMap(const SuggestedRoot& r)
{
    return QVariantMap{{"id", r.id.toString(QUuid::WithoutBraces)},
                       {"name", r.name},
                       {"path", r.path},
                       {"url", urlValue(r)},
                       {"meta", r.meta},
                       {"icon", r.icon},
                       {"selected", r.selected}};
}
