// The titled groups of the quick-search palette, one row per group: its
// title, how many files it shows, the position of its first file in the
// palette's flat row order (which the keyboard selection counts in), and its
// files as a FileRowModel. A group that keeps its title and place across a
// refresh keeps its row and its file model, so the palette's rows stay put.
#pragma once

#include "Model/Models/FileRowModel.h"
#include "Model/Models/RowListModel.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

struct PaletteGroupRow {
    QString title;
    int itemCount = 0;
    int firstRow = 0;
    FileRowModel* files = nullptr; // owned by the model
};

class PaletteGroupModel : public RowListModel<PaletteGroupRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The palette's groups belong to the palette")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ItemCountRole,
        FirstRowRole,
        FilesRole,
    };
    Q_ENUM(Role)

    explicit PaletteGroupModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Shows `groups`; their files are numbered in the flat order from
    // `firstRow` on (1 when a top hit comes first, else 0).
    void setGroups(const QList<AppStateTypes::PaletteGroup>& groups, int firstRow);

Q_SIGNALS:
    void countChanged();
};
