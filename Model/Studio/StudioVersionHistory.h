// The rows of the version history (QML type `StudioVersionHistory`): one
// row per version of the studio document, newest first, with its number
// ("v3"), its note (or "Version 3" when it has none), whether it is the one
// on show, and its picture once rendered. Clicking a row shows its version;
// "Restore" copies it to the end as the newest version.
//
// The history owns its picture renderer: while it has a studio it asks for
// the pictures of every version, again whenever the versions change, and a
// history made anew renders them anew.
#pragma once

#include "Model/Studio/StudioState.h"
#include "Model/Studio/StudioVersionThumbnails.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>



class StudioVersionHistory : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The row of the version on show (-1 with no versions).
    Q_PROPERTY(int showingRow READ showingRow NOTIFY showingRowChanged)

public:
    enum Role {
        VersionIxRole = Qt::UserRole + 1,
        LabelRole,
        NoteRole,
        ShowingRole,
        HasImageRole,
        ImageRole,
        RowHelpRole,
        RestoreHelpRole,
    };

    explicit StudioVersionHistory(QObject* parent = nullptr);

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    StudioVersionThumbnails* renderer() { return &m_renderer; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The version of row `row` (rows run newest first).
    Q_INVOKABLE int versionAt(int row) const;
    int showingRow() const;
    Q_INVOKABLE void show(int versionIx);
    Q_INVOKABLE void restore(int versionIx);

Q_SIGNALS:
    void studioChanged();
    void countChanged();
    void showingRowChanged();

private:
    void reload();
    void requestPictures();
    void pictureReady(size_t key);

    QPointer<StudioState> m_studio;
    QList<QMetaObject::Connection> m_links;
    QStringList m_versions;
    StudioVersionThumbnails m_renderer;
};
