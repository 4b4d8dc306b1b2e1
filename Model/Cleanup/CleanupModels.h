// The lists of the clean-up screens as list models: the Bin's items, the
// exact duplicate sets and the near-duplicate sets. The clean-up state owns
// one of each and replaces its rows when the list changes.
#pragma once

#include "Model/Models/CleanupRecords.h"
#include "Model/Models/RowListModel.h"
#include "Model/Models/StateTypes.h"

#include <QtQml/qqmlregistration.h>

// The Bin's top-level items, largest first.
class TrashEntryModel : public RowListModel<AppStateTypes::TrashEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Bin's list belongs to the clean-up state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, SizeRole, DeletedRole, IsDirRole };
    Q_ENUM(Role)
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setEntries(const QList<AppStateTypes::TrashEntry>& entries);
    Q_SIGNAL void countChanged();
};

// Sets of identical files, most reclaimable space first; the first path of a
// set is the copy that stays (`removeHint` says which copy that is and which
// copies go).
class DupGroupModel : public RowListModel<DupGroup> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The duplicate sets belong to the clean-up state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SizeRole, PathsRole, CopiesRole, ReclaimableRole, RemoveHintRole };
    Q_ENUM(Role)
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setGroups(const QList<DupGroup>& groups);
    Q_SIGNAL void countChanged();
};

// Near-duplicate sets, most wasted space first; the first file is kept.
class SemDupGroupModel : public RowListModel<SemDupGroup> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The near-duplicate sets belong to the clean-up state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, FilesRole, SimilarityRole, LabelRole, WastedRole, ByNameRole, RemovableRole, ToneRole };
    Q_ENUM(Role)
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setGroups(const QList<SemDupGroup>& groups);
    Q_SIGNAL void countChanged();
};
