// The rows of the Find screen's browse listing: every entry of the shown
// folder on disk, indexed or not, with a folder's totals once they are known.
// Its owner hands it the listing and the totals found since; rows whose
// values changed are reported one by one, another folder resets the list.
// The rows are in the order the list's header chose: by name (ignoring
// case), modified time or size, ascending; descending is that order reversed
// as a whole, so entries that compare equal come out reversed too.
#pragma once

#include "Model/Models/FileRowModel.h"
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
    // "name", "modified" or "size".
    Q_PROPERTY(QString sortField READ sortField NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)

public:
    using BrowseEntry = AppStateTypes::BrowseEntry;
    using BrowseDirectoryFacts = AppStateTypes::BrowseDirectoryFacts;

    // A row's file reads as a FileRowModel row (its roles and names); these
    // follow them.
    enum Role {
        // Whether the entry is in the index (only indexed rows can be selected).
        IndexedRole = FileRowModel::FileRole + 1,
        // A folder's bytes and file count on disk; absent until they are known.
        FolderBytesRole,
        FolderFileCountRole,
        SelectedRole = FileRowModel::SelectedRole,
    };
    Q_ENUM(Role)

    explicit BrowseEntryModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }

    // Shows `entries`; a folder without totals of its own takes those of
    // `facts` (by path) when they are there.
    void setEntries(const QList<BrowseEntry>& entries, const QMap<QString, BrowseDirectoryFacts>& facts);
    QString sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAscending; }
    // A header title was clicked: the same field turns the direction round,
    // another field sorts by it ascending. Unknown fields change nothing.
    Q_INVOKABLE void sortBy(const QString& field);
    // The ids of the indexed rows, in row order: what a range selection spans.
    QList<qint64> selectableIds() const;
    // `entries` in the order of `field` and `ascending` (stable).
    static QList<BrowseEntry> sorted(QList<BrowseEntry> entries, const QString& field, bool ascending);

    // Marks the rows whose file ids are in `ids` (only changed marks are reported).
    void setSelectedIds(const QSet<qint64>& ids);

    // Row `row` as an object ({} outside the list).
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row that shows `path`, or -1.
    Q_INVOKABLE int rowOf(const QString& path) const;

Q_SIGNALS:
    void countChanged();
    void sortChanged();

private:
    void show(const QList<BrowseEntry>& entries);

    QSet<qint64> m_selected;
    QList<BrowseEntry> m_given; // as handed in, before sorting
    QString m_sortField = QStringLiteral("name");
    bool m_sortAscending = true;
};
