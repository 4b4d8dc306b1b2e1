// The vault screens' lists as list models: the items chosen for a vault, the
// vaults in the vault folder, and the protected items.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Vault/ProtectedRegistry.h"

#include <QtQml/qqmlregistration.h>

#include "Model/Models/StateTypes.h"

using EncItem = AppStateTypes::EncItem;
using VaultInfo = AppStateTypes::VaultInfo;

class EncItemModel : public RowListModel<EncItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through VaultState")
public:
    // Numbered above Qt::UserRole, clear of Qt's own roles: PathRole is Qt::UserRole + 1, SizeRole
    // is Qt::UserRole + 4.
    enum Role { PathRole = Qt::UserRole + 1, NameRole, IsDirRole, SizeRole };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<EncItem>& rows);
};

class VaultInfoModel : public RowListModel<VaultInfo> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through VaultState")
public:
    // The numbers are valid for this model alone: Qt::UserRole + 3 is MethodRole here but
    // IsDirRole in EncItemModel.
    enum Role { PathRole = Qt::UserRole + 1, NameRole, MethodRole, FilesRole, SizeRole };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Takes the complete new list, not additions to the old one.
    void show(const QList<VaultInfo>& rows);
};

// Rows carry passwords, so VaultState fills this model only with the list's key in hand and
// empties it in lockRegistry().
class ProtectedItemModel : public RowListModel<ProtectedItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through VaultState")
public:
    // date: a QDateTime
    enum Role { NameRole = Qt::UserRole + 1, OriginalPathRole, LockPathRole, IsDirRole, DateRole, PasswordRole };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<ProtectedItem>& rows);
};
