/*
 * Turns collections and collection links into list rows that QML reads by role name. Both setters
 * pass replaceRows two tests, one for whether two rows stand for the same thing and one for
 * whether their values match, plus a callback that emits countChanged. Reading goes the other way:
 * QML asks for a name from roleNames(), and data() answers from the row or with an empty value.
 */
#include "Model/Collections/CollectionListModels.h"

#include "Model/Models/FileRowModel.h"

void CollectionListModel::setCollections(const QList<FileCollection>& collections)
{
    // Rows are matched by id, so a renamed collection counts as the same row with new values.
    replaceRows(
        collections, [](const FileCollection& a, const FileCollection& b) { return a.id == b.id; },
        [](const FileCollection& a, const FileCollection& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}

QVariant CollectionListModel::data(const QModelIndex& index, int role) const
{
    const FileCollection* c = rowAt(index);
    if (!c)
        return {};
    switch (role) {
    case IdRole:
        return c->id;
    case Qt::DisplayRole:
    case NameRole:
        return c->name;
    case ItemCountRole:
        return c->itemCount;
    case AvailableCountRole:
        return c->availableCount;
    case MissingCountRole:
        // Derived, not stored: 12 links with 9 available files give 3 missing.
        return c->itemCount - c->availableCount;
    case TotalSizeRole:
        return c->totalSize;
    case CreatedAtRole:
        return c->createdAt;
    case UpdatedAtRole:
        return c->updatedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionListModel::roleNames() const
{
    // QML sees only the names listed here, so a new role needs an entry here as well as a case in
    // data().
    return {{IdRole, "collectionID"},     {NameRole, "name"},           {ItemCountRole, "itemCount"},
            {AvailableCountRole, "availableCount"}, {MissingCountRole, "missingCount"}, {TotalSizeRole, "totalSize"},
            {CreatedAtRole, "createdAt"}, {UpdatedAtRole, "updatedAt"}};
}

namespace {

bool sameLink(const CollectionItemRow& a, const CollectionItemRow& b) { return a.item.identity() == b.item.identity(); }

// Two missing files count as equal, a missing and a present one do not. Fields outside this list
// do not count as a change.
bool sameFile(const std::optional<ScannedFile>& a, const std::optional<ScannedFile>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->id == b->id && a->name == b->name && a->path == b->path && a->size == b->size
        && a->modified == b->modified && a->isDir == b->isDir && a->ext == b->ext;
}

// The tick is a value and not part of the identity, so ticking a link updates its row instead of
// making it a different one.
bool sameValues(const CollectionItemRow& a, const CollectionItemRow& b)
{
    return a.ticked == b.ticked && a.item.snapshotName == b.item.snapshotName
        && a.item.snapshotSize == b.item.snapshotSize && a.item.snapshotModified == b.item.snapshotModified
        && a.item.addedAt == b.item.addedAt && sameFile(a.item.file, b.item.file);
}

} // namespace

void CollectionItemModel::setItems(const QList<CollectionItem>& items, const QSet<QString>& ticked)
{
    QList<CollectionItemRow> rows;
    rows.reserve(items.size());
    // Ticks are looked up by the link's path; a ticked path with no link in the list has no
    // effect.
    for (const CollectionItem& item : items)
        rows.append({item, ticked.contains(item.path)});
    replaceRows(rows, sameLink, sameValues, [this] { Q_EMIT countChanged(); });
}

QVariant CollectionItemModel::data(const QModelIndex& index, int role) const
{
    const CollectionItemRow* row = rowAt(index);
    if (!row)
        return {};
    const CollectionItem& item = row->item;
    switch (role) {
    case IdentityRole:
        return item.identity();
    case PathRole:
        return item.path;
    case AvailableRole:
        return item.file.has_value();
    case Qt::DisplayRole:
    case DisplayNameRole:
        // The file's present name and size win; the snapshot taken for the link stands in when the
        // file is missing.
        return item.file ? item.file->name : item.snapshotName;
    case DisplaySizeRole:
        return item.file ? item.file->size : item.snapshotSize;
    case SnapshotNameRole:
        return item.snapshotName;
    case SnapshotSizeRole:
        return item.snapshotSize;
    case SnapshotModifiedRole:
        return item.snapshotModified;
    case AddedAtRole:
        return item.addedAt;
    case TickedRole:
        return row->ticked;
    case IsDirRole:
        return item.file && item.file->isDir;
    case ExtRole:
        return item.file ? item.file->ext : QString();
    case FileRole:
        // A missing file reaches QML as null rather than undefined, so bindings can compare with
        // null.
        return item.file ? QVariant(FileRowModel::toMap(*item.file)) : QVariant::fromValue(nullptr);
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionItemModel::roleNames() const
{
    return {{IdentityRole, "identity"},
            {PathRole, "path"},
            {AvailableRole, "available"},
            {DisplayNameRole, "displayName"},
            {DisplaySizeRole, "displaySize"},
            {SnapshotNameRole, "snapshotName"},
            {SnapshotSizeRole, "snapshotSize"},
            {SnapshotModifiedRole, "snapshotModified"},
            {AddedAtRole, "addedAt"},
            {TickedRole, "ticked"},
            {IsDirRole, "isDir"},
            {ExtRole, "ext"},
            {FileRole, "file"}};
}
