/*
 * Feeds three lists to QML: the items chosen for a vault, the vaults, and the protected items. A
 * view asks roleNames() for the names its delegates bind to, then data() for one field of one row,
 * which rowAt() finds. New contents come in whole through show(), which passes replaceRows() two
 * comparisons: one for whether two rows stand for the same thing, one for whether their contents
 * are equal.
 */
#include "Model/Vault/VaultListModels.h"

// ---- the items chosen for the next vault ----

QHash<int, QByteArray> EncItemModel::roleNames() const
{
    // A role must be here, in the enum and in the switch of data(); one missing here has no name
    // for a delegate to bind to.
    return {{PathRole, "path"}, {NameRole, "name"}, {IsDirRole, "isDir"}, {SizeRole, "size"}};
}

QVariant EncItemModel::data(const QModelIndex& index, int role) const
{
    const EncItem* r = rowAt(index);
    // No row at this index gives an invalid QVariant.
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r->name;
    case PathRole:
        return r->path;
    case IsDirRole:
        return r->isDir;
    case SizeRole:
        return r->size;
    default:
        return {};
    }
}

void EncItemModel::show(const QList<EncItem>& rows)
{
    // The path is the identity and the rest is content: a folder whose size went from 10 to 20
    // bytes is the same row, changed.
    replaceRows(
        rows, [](const EncItem& a, const EncItem& b) { return a.path == b.path; },
        [](const EncItem& a, const EncItem& b) { return a.name == b.name && a.isDir == b.isDir && a.size == b.size; },
        {});
}

// ---- the vaults in the vault folder ----

QHash<int, QByteArray> VaultInfoModel::roleNames() const
{
    return {{PathRole, "path"}, {NameRole, "name"}, {MethodRole, "method"}, {FilesRole, "files"}, {SizeRole, "size"}};
}

QVariant VaultInfoModel::data(const QModelIndex& index, int role) const
{
    const VaultInfo* r = rowAt(index);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r->name;
    case PathRole:
        return r->path;
    case MethodRole:
        return r->method;
    case FilesRole:
        return r->files;
    case SizeRole:
        return r->size;
    default:
        return {};
    }
}

void VaultInfoModel::show(const QList<VaultInfo>& rows)
{
    replaceRows(
        rows, [](const VaultInfo& a, const VaultInfo& b) { return a.path == b.path; },
        [](const VaultInfo& a, const VaultInfo& b) {
            return a.name == b.name && a.method == b.method && a.files == b.files && a.size == b.size;
        },
        {});
}

// ---- the protected items ----

QHash<int, QByteArray> ProtectedItemModel::roleNames() const
{
    return {{NameRole, "name"},   {OriginalPathRole, "originalPath"}, {LockPathRole, "lockPath"},
            {IsDirRole, "isDir"}, {DateRole, "date"},                 {PasswordRole, "password"}};
}

QVariant ProtectedItemModel::data(const QModelIndex& index, int role) const
{
    const ProtectedItem* r = rowAt(index);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r->name;
    case OriginalPathRole:
        return r->originalPath;
    case LockPathRole:
        return r->lockPath;
    case IsDirRole:
        return r->isDir;
    case DateRole:
        return r->date;
    case PasswordRole:
        return r->password;
    default:
        return {};
    }
}

void ProtectedItemModel::show(const QList<ProtectedItem>& rows)
{
    // The zip's path is the identity, not the original's: one original can be locked twice, into
    // two zips with different passwords.
    replaceRows(
        rows, [](const ProtectedItem& a, const ProtectedItem& b) { return a.lockPath == b.lockPath; },
        [](const ProtectedItem& a, const ProtectedItem& b) { return a == b; }, {});
}
