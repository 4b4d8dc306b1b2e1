// The Slack views' lists: the workspace rows of the Slack section and the
// conversations of the open channel picker, with the texts each row shows.
// SlackState owns both and refreshes them at every change of its state.
#pragma once

#include "Model/Slack/SlackFileSync.h"
#include "Model/Slack/SlackRecords.h"
#include "Model/Slack/SlackWorkspaceSettings.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SlackState;

// One row per workspace of SlackState::workspaceList(), in that order.
class SlackWorkspaceRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through SlackState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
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
    Q_SIGNAL void countChanged();
    int count() const { return int(m_rows.size()); }

    // Rebuilds the rows from the state at `now` (relative dates).
    void refresh(const SlackState& state, const QDateTime& now);
    // The moment of the last refresh (the picker's relative dates use it too).
    QDateTime refreshedAt() const { return m_now; }

    // ---- The row texts ----
    // "not synced yet", or "synced " and how long ago (abbreviated).
    static QString lastSyncText(const std::optional<QDateTime>& lastSync, const QDateTime& now);
    // " · next in 2 hr." while the workspace syncs on its own and has a next
    // date; else empty.
    static QString nextSyncText(const SlackWorkspaceSettings& settings, const QDateTime& now);
    // "3 conversations · not synced yet" and the next sync, if any.
    static QString summaryLine(const SlackWorkspaceSettings& settings, const QDateTime& now);
    // "1.5 MB downloaded · 3.0 MB selected" (negative counts read 0.0 MB).
    static QString byteLine(const SlackSyncProgress& progress);
    // Files done of the run's files, 0…1 (0 without files).
    static double fraction(const SlackSyncProgress& progress);
    // The run's error when there is one, else the last scheduled run's;
    // blank texts count as none.
    static QString errorText(const SlackWorkspaceSettings& settings, const std::optional<QString>& runError);

private:
    QList<QVariantMap> m_rows;
    QDateTime m_now;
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
    // The search field holds something (even only spaces).
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY refreshed)
    // The line under "Auto sync": how the schedule stands.
    Q_PROPERTY(QString autoSyncCaption READ autoSyncCaption NOTIFY refreshed)
    Q_PROPERTY(int count READ count NOTIFY refreshed)
    // The picker's workspace; its conversation list is loading; its last error.
    Q_PROPERTY(QString teamID READ teamID NOTIFY refreshed)
    Q_PROPERTY(bool loading READ loading NOTIFY refreshed)
    Q_PROPERTY(QString syncError READ syncError NOTIFY refreshed)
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
    bool searching() const { return !m_search.isEmpty(); }
    int count() const { return int(m_rows.size()); }
    int selectedCount() const { return m_selectedCount; }
    QString autoSyncCaption() const { return m_autoSyncCaption; }
    QString teamID() const { return m_teamID; }
    bool loading() const { return m_loading; }
    QString syncError() const { return m_syncError; }

    // Rebuilds the rows from the state (the picker's workspace).
    void refresh(const SlackState& state);

    // ---- The picker's texts and search ----
    // The words a search matches besides the name: "public channel",
    // "private channel", "direct message dm", "group direct message dm".
    static QString searchWords(SlackConversationKind kind);
    // The symbol of a kind ("number", "lock.fill", …).
    static QString kindSymbol(SlackConversationKind kind);
    // "PRIVATE", "DM", "GROUP DM"; empty for a public channel.
    static QString badge(SlackConversationKind kind);
    // The conversations the search lists, in their order: all of them for a
    // blank search, else those whose name or kind words contain it (ignoring
    // case), and the archived ones when "archived" contains it.
    static QList<SlackChannel> filter(const QList<SlackChannel>& channels, const QString& search);
    // "N matches · S selected" while `search` is not empty, else "S of T selected".
    static QString countsFor(const QString& search, int matches, int selected, int total);
    // The auto-sync line for a workspace's settings (none: no settings).
    static QString autoSyncCaptionFor(const SlackWorkspaceSettings* settings, const QDateTime& now);

private:
    void rebuild();

    const SlackState* m_state = nullptr;
    QString m_search;
    QList<QVariantMap> m_rows;
    QString m_countsText;
    bool m_listEmpty = true;
    QStringList m_listedIDs;
    int m_selectedCount = 0;
    QString m_autoSyncCaption;
    QString m_teamID;
    bool m_loading = false;
    QString m_syncError;
};
