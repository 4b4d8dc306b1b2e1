// The studio's lists as the sidebar and the projects drawer show them: the
// saved projects (newest first) and the imported brand kits (by name). Rows
// stay where the same items keep their order, so an open row menu survives a
// save elsewhere in the list; any other change resets the list.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioProject.h"

#include <QtQml/qqmlregistration.h>

// One row per saved project: its id, name, brand, sources, versions, the time
// of its last save, page label and template flag.
class StudioProjectRows : public RowListModel<StudioProject> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the studio state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        BrandIdRole,     // empty when the project names no brand
        SourceCountRole,
        VersionCountRole,
        UpdatedAtRole,   // date
        FolderRole,
        PageLabelRole,   // empty without a page size
        IsTemplateRole,
    };
    Q_ENUM(Role)

    explicit StudioProjectRows(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setProjects(const QList<StudioProject>& projects);

Q_SIGNALS:
    void countChanged();
};

// One row per brand kit: its id, name, colours, fonts and folder.
class BrandKitRows : public RowListModel<BrandKit> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the studio state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ColorsRole, FontsRole, FolderRole };
    Q_ENUM(Role)

    explicit BrandKitRows(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setKits(const QList<BrandKit>& kits);

Q_SIGNALS:
    void countChanged();
};
