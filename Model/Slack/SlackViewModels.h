// The Slack views' lists: the workspace rows of the Slack section and the
// conversations of the open channel picker, with the texts each row shows.
// SlackState owns both and refreshes them at every change of its state.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SlackState;

// One row per workspace of SlackState::workspaceList(), in that order.
class SlackWorkspaceRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through SlackState")
public:
    enum Role {
        TeamIDRole = Qt::UserRole + 1,
        TeamNameRole,
        PillTextRole,     // "Syncing" while syncing, else the frequency's label
        SyncingRole,
        LoadingRole,
        HasProgressRole,  // syncing and a progress report exists
        ProgressMessageRole,
        ByteLineRole,     // "1.5 MB downloaded · 3.0 MB selected"
        SummaryLineRole,  // "3 conversations · not synced yet"
        ErrorTextRole,    // the run's error, else the last scheduled run's; empty: none
        FractionRole,     // completed / total clamped to 0…1
        SelectedCountRole,
    };

    explicit SlackWorkspaceRows(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilds the rows from the state at `now` (relative dates).
    void refresh(const SlackState& state, const QDateTime& now);

private:
    QList<QVariantMap> m_rows;
};

// The conversations of the picker's workspace (SlackState::pickerTeamID),
// filtered by `search`.
class SlackChannelRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through SlackState")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // "2 matches · 1 selected" while searching, else "1 of 5 selected".
    Q_PROPERTY(QString countsText READ countsText NOTIFY refreshed)
    // The workspace's conversation list itself is empty (not just the search).
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY refreshed)
    // The ids of the listed (filtered) conversations ("All" / "None").
    Q_PROPERTY(QStringList listedIDs READ listedIDs NOTIFY refreshed)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindSymbolRole, // the icon of the kind
        BadgeRole,      // "PRIVATE", "DM", "GROUP DM" or empty
        ArchivedRole,
        SelectedRole,
    };

    explicit SlackChannelRows(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString search() const { return m_search; }
    void setSearch(const QString& search);
    Q_SIGNAL void searchChanged();
    Q_SIGNAL void refreshed();
    QString countsText() const { return m_countsText; }
    bool listEmpty() const { return m_listEmpty; }
    QStringList listedIDs() const { return m_listedIDs; }

    // Rebuilds the rows from the state (the picker's workspace).
    void refresh(const SlackState& state);

private:
    void rebuild();

    const SlackState* m_state = nullptr;
    QString m_search;
    QList<QVariantMap> m_rows;
    QString m_countsText;
    bool m_listEmpty = true;
    QStringList m_listedIDs;
};
