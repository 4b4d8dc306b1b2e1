/*
 * Three list models hand clean-up records to QML, each built on the row store it inherits. A
 * setter passes the new list to `replaceRows` with a test for "same row", a test for "same
 * content" and a callback that emits `countChanged`. Views then read through `data`, which finds
 * the row and returns a stored field or a value worked out on the spot, under the names
 * `roleNames` gives.
 */
#include "Model/Cleanup/CleanupModels.h"

#include "Model/Cleanup/CleanupQml.h"
#include "Model/Models/Published.h"
#include "Model/Cleanup/DuplicatesView.h"
#include "Model/Cleanup/SimilarDuplicates.h"

using AppStateTypes::TrashEntry;

QVariant TrashEntryModel::data(const QModelIndex& index, int role) const
{
    const TrashEntry* e = rowAt(index);
    if (!e)
        return {};
    switch (role) {
    case NameRole: return e->name;
    case PathRole: return e->path;
    case SizeRole: return e->size;
    case DeletedRole: return e->deleted;
    case IsDirRole: return e->isDir;
    default: return {};
    }
}

QHash<int, QByteArray> TrashEntryModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {SizeRole, "size"}, {DeletedRole, "deleted"}, {IsDirRole, "isDir"}};
}

void TrashEntryModel::setEntries(const QList<TrashEntry>& entries)
{
    // The path alone identifies an item, so a changed size or date is the same row with new
    // content, not another row.
    replaceRows(
        entries, [](const TrashEntry& a, const TrashEntry& b) { return a.path == b.path; },
        [](const TrashEntry& a, const TrashEntry& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}

QVariant DupGroupModel::data(const QModelIndex& index, int role) const
{
    const DupGroup* g = rowAt(index);
    if (!g)
        return {};
    switch (role) {
    case IdRole: return toQml(g->id);
    case NameRole: return g->name();
    case SizeRole: return g->size;
    case PathsRole: return g->paths;
    case CopiesRole: return int(g->paths.size());
    // One copy stays, so three paths of 10 bytes give 20. The clamp keeps a set without paths at 0
    // instead of a negative size.
    case ReclaimableRole: return g->size * qint64(std::max<qsizetype>(0, g->paths.size() - 1));
    case RemoveHintRole: return DuplicatesView::removeHint(g->paths);
    default: return {};
    }
}

QHash<int, QByteArray> DupGroupModel::roleNames() const
{
    // The role is called `groupId` because `id` has its own meaning in QML.
    return {{IdRole, "groupId"},  {NameRole, "name"},       {SizeRole, "size"},
            {PathsRole, "paths"},  {CopiesRole, "copies"},   {ReclaimableRole, "reclaimable"},
            {RemoveHintRole, "removeHint"}};
}

void DupGroupModel::setGroups(const QList<DupGroup>& groups)
{
    // The path lists are compared in order, so a set whose first path changes counts as changed
    // even with the same members. That matters because the first path is the copy that stays.
    replaceRows(
        groups, [](const DupGroup& a, const DupGroup& b) { return a.id == b.id; },
        [](const DupGroup& a, const DupGroup& b) { return a.paths == b.paths && a.size == b.size; },
        [this] { Q_EMIT countChanged(); });
}

QVariant SemDupGroupModel::data(const QModelIndex& index, int role) const
{
    const SemDupGroup* g = rowAt(index);
    if (!g)
        return {};
    switch (role) {
    case IdRole: return toQml(g->id);
    case FilesRole: return toQml(g->files);
    // The cast fixes the variant's type to double, the number type QML works with.
    case SimilarityRole: return double(g->similarity);
    case LabelRole: return SimilarDuplicates::label(*g);
    case WastedRole: return g->wastedBytes;
    case ByNameRole: return g->byName;
    case RemovableRole: return g->removable;
    case ToneRole: return DuplicatesView::pillTone(*g);
    default: return {};
    }
}

QHash<int, QByteArray> SemDupGroupModel::roleNames() const
{
    return {{IdRole, "groupId"},     {FilesRole, "files"},         {SimilarityRole, "similarity"},
            {LabelRole, "label"},    {WastedRole, "wastedBytes"},  {ByNameRole, "byName"},
            {RemovableRole, "removable"}, {ToneRole, "tone"}};
}

void SemDupGroupModel::setGroups(const QList<SemDupGroup>& groups)
{
    replaceRows(
        groups, [](const SemDupGroup& a, const SemDupGroup& b) { return a.id == b.id; },
        [](const SemDupGroup& a, const SemDupGroup& b) { return a.files == b.files && a.removable == b.removable && a.identical == b.identical; },
        [this] { Q_EMIT countChanged(); });
}
