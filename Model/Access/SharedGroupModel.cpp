/*
 * Presents shared file groups to QML and reuses a group's file model while its id stays in the
 * list. setGroups matches the incoming groups to the present rows by id, then replaceRows puts the
 * new rows in place, which data and get read.
 */
#include "Model/Access/SharedGroupModel.h"

#include <QHash>

SharedGroupModel::SharedGroupModel(QObject* parent) : RowListModel(parent) {}

QVariant SharedGroupModel::data(const QModelIndex& index, int role) const
{
    const SharedGroupRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return row->label;
    case GroupIdRole:
        return row->id;
    case SubRole:
        return row->sub;
    case KindRole:
        return row->kind;
    case FileCountRole:
        return row->fileCount;
    case FilesRole:
        return QVariant::fromValue(row->files);
    default:
        return {};
    }
}

QHash<int, QByteArray> SharedGroupModel::roleNames() const
{
    return {{GroupIdRole, "groupId"}, {LabelRole, "label"},         {SubRole, "sub"},
            {KindRole, "kind"},       {FileCountRole, "fileCount"}, {FilesRole, "files"}};
}

QVariantMap SharedGroupModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const SharedGroupRow& r = m_rows.at(row);
    return {{QStringLiteral("groupId"), r.id},
            {QStringLiteral("label"), r.label},
            {QStringLiteral("sub"), r.sub},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("fileCount"), r.fileCount}};
}

void SharedGroupModel::setGroups(const QList<AppStateTypes::SharedDisplayGroup>& groups)
{
    m_groups = groups;
    QHash<QString, FileRowModel*> spare;
    for (const SharedGroupRow& r : m_rows)
        spare.insert(r.id, r.files);
    QList<SharedGroupRow> next;
    next.reserve(groups.size());
    for (const AppStateTypes::SharedDisplayGroup& g : groups) {
        // Taking a model out of spare means that whatever remains there at the end belongs to
        // vanished ids. With old ids A and B and new ids B and C, B keeps its model, C gets a new
        // one and A's is left over.
        FileRowModel* files = spare.take(g.id);
        if (!files)
            files = new FileRowModel(this);
        files->setFiles(g.files);
        next << SharedGroupRow{g.id, g.label, g.sub, g.kind, int(g.files.size()), files};
    }
    replaceRows(
        next, [](const SharedGroupRow& a, const SharedGroupRow& b) { return a.id == b.id; },
        [](const SharedGroupRow& a, const SharedGroupRow& b) {
            return a.label == b.label && a.sub == b.sub && a.kind == b.kind && a.fileCount == b.fileCount
                   && a.files == b.files;
        },
        [this] { Q_EMIT countChanged(); });
    // This has to follow replaceRows, since until then the old rows still point to these models.
    // deleteLater puts the deletion off until control returns to the event loop.
    for (FileRowModel* files : std::as_const(spare))
        files->deleteLater();
}
