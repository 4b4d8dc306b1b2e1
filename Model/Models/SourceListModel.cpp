#include "Model/Models/SourceListModel.h"

namespace {

bool sameValues(const SuggestedRoot& a, const SuggestedRoot& b)
{
    return a.id == b.id && a.name == b.name && a.path == b.path && a.url == b.url && a.meta == b.meta &&
           a.icon == b.icon && a.selected == b.selected;
}

QVariant urlValue(const SuggestedRoot& r) { return r.url ? QVariant(r.url->toString()) : QVariant(); }

} // namespace

SourceListModel::SourceListModel(QObject* parent) : QAbstractListModel(parent) {}

int SourceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_roots.size());
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SuggestedRoot& r = m_roots.at(index.row());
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
            {RootRole, "root"}};
}

void SourceListModel::setRoots(const QList<SuggestedRoot>& roots)
{
    bool sameRows = roots.size() == m_roots.size();
    for (qsizetype i = 0; sameRows && i < roots.size(); ++i)
        sameRows = roots[i].id == m_roots[i].id;
    if (!sameRows) {
        const bool countMoves = roots.size() != m_roots.size();
        beginResetModel();
        m_roots = roots;
        endResetModel();
        if (countMoves)
            Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (sameValues(roots[i], m_roots[i]))
            continue;
        m_roots[i] = roots[i];
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

QVariantMap SourceListModel::get(int row) const
{
    if (row < 0 || row >= m_roots.size())
        return {};
    return toMap(m_roots.at(row));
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
