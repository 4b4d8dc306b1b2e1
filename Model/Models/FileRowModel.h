// The list of files a screen shows (search results, browse rows, the palette,
// clean-up and shared-file lists): one row per file with its name, path,
// size, dates, type group, a key that changes whenever the file's picture
// may have changed, and whether the row is selected. Every screen that lists
// files binds to one of these; the feature object that owns it replaces the
// rows (by row where the same files stay in the same order, else by reset)
// and marks the selection.
#pragma once

#include "Model/Models/FileRow.h"
#include "Model/Models/ScannedFile.h"

#include "Model/Models/RowListModel.h"

#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FileRowModel : public RowListModel<ScannedFile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("File lists belong to the feature that shows them")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        ExtRole,
        GroupRole,
        SizeRole,
        ModifiedRole,
        AccessedRole,
        IsDirRole,
        IsPackageRole,
        ThumbnailKeyRole,
        SelectedRole,
        FileRowRole, // the row as the file actions take it (FileRow)
        FileRole, // the whole row as one object, for delegates that hand it on
    };
    Q_ENUM(Role)

    explicit FileRowModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // One of the roles above for `file` (`selected` is the row's mark); {}
    // for any other role. Lists of rows that carry a file and more read
    // their file's roles from here.
    static QVariant fileData(const ScannedFile& file, int role, bool selected);
    static QHash<int, QByteArray> fileRoleNames();

    int count() const { return int(m_rows.size()); }
    const QList<ScannedFile>& files() const { return m_rows; }

    // Shows `files`. When they are the same files in the same order as now,
    // only the rows whose values changed are reported; otherwise the list is
    // reset.
    void setFiles(const QList<ScannedFile>& files);
    // Replaces the row of `file.id`, if shown; returns whether it was.
    bool updateFile(const ScannedFile& file);
    // Marks the rows whose ids are in `ids` as selected (only rows whose mark
    // changes are reported).
    void setSelectedIds(const QSet<qint64>& ids);
    const QSet<qint64>& selectedIds() const { return m_selected; }

    // Row `row` as an object ({} outside the list), for a view's actions.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row that shows file `id`, or -1.
    Q_INVOKABLE int rowOf(qint64 id) const;

    // The file-part of the thumbnail cache's key: changes when the file's path,
    // modification time or size does.
    static QString thumbnailKey(const ScannedFile& file);
    // Whether two rows of one file read the same in every role.
    static bool sameValues(const ScannedFile& a, const ScannedFile& b);
    // The row object: the fields by name, and the row for the file actions
    // under "row".
    static QVariantMap toMap(const ScannedFile& file);
    // The file of a row object as a view hands it back (the fields toMap gives).
    static ScannedFile fromMap(const QVariantMap& map);

Q_SIGNALS:
    void countChanged();

private:
    QSet<qint64> m_selected;
};
