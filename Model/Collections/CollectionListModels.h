// The collections and the selected collection's links as list models, for
// the collections screen.
#pragma once

#include "Model/Models/Collections.h"
#include "Model/Models/RowListModel.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

// Every collection, in the store's order.
class CollectionListModel : public RowListModel<FileCollection> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Collection lists belong to the collections state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Numbering starts above Qt::UserRole to stay clear of Qt's own roles. A new role also needs a
    // case in data() and a name in roleNames().
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ItemCountRole,
        AvailableCountRole,
        MissingCountRole,
        TotalSizeRole,
        CreatedAtRole,
        UpdatedAtRole,
    };
    using RowListModel::RowListModel;

    // Counts top-level rows; the property is only as fresh as countChanged, which the setter's
    // callback emits.
    int count() const { return rowCount(); }
    void setCollections(const QList<FileCollection>& collections);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_SIGNAL void countChanged();
};

// One link of the selected collection with its tick.
struct CollectionItemRow {
    // Holds the link by value, so a row stays valid after the list it was built from changes.
    CollectionItem item;
    // Comes from the set of paths given to setItems(), not from the link itself, so a tick change
    // means setting the items again.
    bool ticked = false;
};

// The selected collection's links, in the store's order.
class CollectionItemModel : public RowListModel<CollectionItemRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Collection items belong to the collections state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdentityRole = Qt::UserRole + 1,
        PathRole,
        AvailableRole,
        DisplayNameRole,
        DisplaySizeRole,
        SnapshotNameRole,
        SnapshotSizeRole,
        SnapshotModifiedRole,
        AddedAtRole,
        TickedRole,
        IsDirRole,
        ExtRole,
        FileRole,
    };
    using RowListModel::RowListModel;

    int count() const { return rowCount(); }
    // Takes links and ticks together, because a row shows both and neither can be updated alone.
    void setItems(const QList<CollectionItem>& items, const QSet<QString>& ticked);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_SIGNAL void countChanged();
};
