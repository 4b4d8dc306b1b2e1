// A list of sources (folders and drives) as a screen shows them: one row per
// source entry with its name, location, label and symbol, and the whole entry
// as one object for the source cards. The state object owns one per list the
// Sources screen draws and refills it whenever the sources or the dismissed
// suggestions change.
#pragma once

#include "Model/Models/ScanRecords.h"

#include "Model/Models/RowListModel.h"

#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class SourceListModel : public RowListModel<SuggestedRoot> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Source lists belong to the state object")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        UrlRole,
        MetaRole,
        IconRole,
        SelectedRole,
        RootRole, // the whole entry as one object, for the source cards
        LocationRole, // the folder: the URL's path, else the path text
        OfflineRole,  // the source looks disconnected: its folder's file system is not there
    };
    Q_ENUM(Role)

    explicit SourceListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<SuggestedRoot>& roots() const { return m_rows; }

    // Shows `roots`. When they are the same entries in the same order as now,
    // only the rows whose values changed are reported; otherwise the list is
    // reset.
    void setRoots(const QList<SuggestedRoot>& roots);

    // The locations of the sources that look disconnected; rows whose state
    // changes are reported.
    void setOffline(const QSet<QString>& locations);

    // Row `row` as an object ({} outside the list), for a view's actions.
    Q_INVOKABLE QVariantMap get(int row) const;

    static QVariantMap toMap(const SuggestedRoot& root);

Q_SIGNALS:
    void countChanged();

private:
    QSet<QString> m_offline;
};
