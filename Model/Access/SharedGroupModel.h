// The blocks of shared files the AI access screen shows, one row per block:
// its id, title, second line, kind ("dir" or "set"), how many files it holds,
// and its files as a FileRowModel. A block that keeps its id across a refresh
// keeps its row and its file model, so an open block stays as it is.
#pragma once

#include "Model/Models/FileRowModel.h"
#include "Model/Models/RowListModel.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

struct SharedGroupRow {
    QString id;
    QString label;
    QString sub;
    QString kind;
    int fileCount = 0;
    FileRowModel* files = nullptr; // owned by the model
};

class SharedGroupModel : public RowListModel<SharedGroupRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shared blocks belong to the AI access state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        LabelRole,
        SubRole,
        KindRole,
        FileCountRole,
        FilesRole,
    };
    Q_ENUM(Role)

    explicit SharedGroupModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setGroups(const QList<AppStateTypes::SharedDisplayGroup>& groups);
    // The blocks as last set, files included.
    const QList<AppStateTypes::SharedDisplayGroup>& groups() const { return m_groups; }

    // Row `row` as an object ({} outside the list): groupId, label, sub,
    // kind, fileCount.
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<AppStateTypes::SharedDisplayGroup> m_groups;
};
