// The rows of the Find screen's browse listing: every entry of the shown
// folder on disk, indexed or not, with a folder's totals once they are known.
// Its owner hands it the listing and the totals found since; rows whose
// values changed are reported one by one, another folder resets the list.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Models/StateTypes.h"

#include <QMap>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class BrowseEntryModel : public RowListModel<AppStateTypes::BrowseEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The browse listing belongs to the Find screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using BrowseEntry = AppStateTypes::BrowseEntry;
    using BrowseDirectoryFacts = AppStateTypes::BrowseDirectoryFacts;

    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        ExtRole,
        SizeRole,
        ModifiedRole,
        IsDirRole,
        IsPackageRole,
        ThumbnailKeyRole,
        IndexedRole,
        // A folder's bytes and file count on disk; absent until they are known.
        FolderBytesRole,
        FolderFileCountRole,
        SelectedRole,
        FileRole, // the file of the row as one object, for delegates that hand it on
    };
    Q_ENUM(Role)

    explicit BrowseEntryModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }

    // Shows `entries`; a folder without totals of its own takes those of
    // `facts` (by path) when they are there.
    void setEntries(const QList<BrowseEntry>& entries, const QMap<QString, BrowseDirectoryFacts>& facts);
    // Marks the rows whose file ids are in `ids` (only changed marks are reported).
    void setSelectedIds(const QSet<qint64>& ids);

    // Row `row` as an object ({} outside the list).
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row that shows `path`, or -1.
    Q_INVOKABLE int rowOf(const QString& path) const;

Q_SIGNALS:
    void countChanged();

private:
    QSet<qint64> m_selected;
};
