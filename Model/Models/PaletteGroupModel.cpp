#include "Model/Models/PaletteGroupModel.h"

#include <QHash>

PaletteGroupModel::PaletteGroupModel(QObject* parent) : RowListModel(parent) {}

QVariant PaletteGroupModel::data(const QModelIndex& index, int role) const
{
    const PaletteGroupRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row->title;
    case ItemCountRole:
        return row->itemCount;
    case FirstRowRole:
        return row->firstRow;
    case FilesRole:
        return QVariant::fromValue(row->files);
    default:
        return {};
    }
}

QHash<int, QByteArray> PaletteGroupModel::roleNames() const
{
    return {{TitleRole, "title"}, {ItemCountRole, "itemCount"}, {FirstRowRole, "firstRow"}, {FilesRole, "files"}};
}

void PaletteGroupModel::setGroups(const QList<AppStateTypes::PaletteGroup>& groups, int firstRow)
{
    // A title shown now keeps its file model, whether or not its row stays.
    QHash<QString, FileRowModel*> spare;
    for (const PaletteGroupRow& r : m_rows)
        spare.insert(r.title, r.files);
    QList<PaletteGroupRow> next;
    next.reserve(groups.size());
    int at = firstRow;
    for (const AppStateTypes::PaletteGroup& g : groups) {
        FileRowModel* files = spare.take(g.title);
        if (!files)
            files = new FileRowModel(this);
        files->setFiles(g.items);
        next << PaletteGroupRow{g.title, int(g.items.size()), at, files};
        at += int(g.items.size());
    }
    replaceRows(
        next, [](const PaletteGroupRow& a, const PaletteGroupRow& b) { return a.title == b.title; },
        [](const PaletteGroupRow& a, const PaletteGroupRow& b) {
            return a.itemCount == b.itemCount && a.firstRow == b.firstRow && a.files == b.files;
        },
        [this] { Q_EMIT countChanged(); });
    // Views let go of a dropped group's files only once the reset is handled.
    for (FileRowModel* files : std::as_const(spare))
        files->deleteLater();
}
