// Slack sync as the screens see it (`AppState.slack`): the connected
// workspaces and their settings, each workspace's conversation list, the
// busy flags, progress and last error per workspace, and the operations the
// Slack section of the Sources screen and the channel picker call: signing
// in through the browser, disconnecting, loading conversations, editing a
// workspace's settings, and the sync runs (one workspace, all of them, the
// scheduled ones, and the reload that keeps the sources and the systemd
// timer in step).
//
// Main thread only. Everything that talks to Slack or the disk (the code
// exchange, token renewals, conversation lists, the file sync) runs on the
// thread pool and publishes back here; every published value changes on the
// main thread, and each change also emits `changed()` (QML bindings that
// read the maps through the invokables below depend on `revision`).
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Slack/SlackAPIClient.h"
#include "Model/Slack/SlackAutoSyncFrequency.h"
#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackDateRange.h"
#include "Model/Slack/SlackFileSync.h"
#include "Model/Slack/SlackOAuth.h"
#include "Model/Slack/SlackRecords.h"
#include "Model/Slack/SlackViewModels.h"
#include "Model/Slack/SlackWorkspaceSettings.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SlackAccounts;
class SlackKeychain;
class SlackTokenProvider;

class SlackState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Slack state belongs to AppState")

public:
    using Connections = QMap<QString, SlackConnection>;
    using Workspaces = QMap<QString, SlackWorkspaceSettings>;
    using ChannelLists = QMap<QString, QList<SlackChannel>>;
    using ProgressByTeam = QMap<QString, SlackSyncProgress>;
    using TextByTeam = QMap<QString, QString>;

    // The index sources, as far as a sync run touches them (AppState's
    // SourcesState in the application).
    struct Sources {
        std::function<QList<SuggestedRoot>()> roots;
        std::function<void(const QList<SuggestedRoot>&)> setRoots;
        std::function<void()> saveRoots;
        // Selects or adds the folder as a source, saves the sources and
        // scans it, without the progress popup.
        std::function<void(const QString& path)> indexFolder;
        std::function<bool()> scanning;
        std::function<std::optional<QString>()> indexingFolder;
    };

    // What Slack sync reaches of the rest of the application and the system.
    struct Services {
        // The keyring items (save, clear) and the start-up readers (the
        // reload reads connections and settings through `accounts`).
        std::shared_ptr<SlackKeychain> keychain;
        std::shared_ptr<SlackAccounts> accounts;
        std::shared_ptr<SlackTokenProvider> tokens;
        // Where Slack's Web API is and how its waits behave (tests: the fake
        // Slack on loopback). Each request gets its own cancel flag.
        SlackAPIClient::Options api;
        // The code exchange's options (base, clock).
        SlackOAuth::Options oauth;
        // The browser page of the sign-in (empty: SlackOAuth::defaultAuthorizePage()).
        QUrl authorizePage;
        // Opens a link in the user's browser; false when nothing could.
        std::function<bool(const QUrl&)> openURL;
        // The folder panel of the download destination.
        Prompter* prompter = nullptr;
        // SlackScheduleLauncher::updateRegistration(hasEnabledSchedules).
        std::function<void(bool hasEnabledSchedules)> updateSchedule;
        // Keeps the machine from idle sleep while a sync runs; the returned
        // function ends that (called exactly once).
        std::function<std::function<void()>(const QString& reason)> holdAwake;
        // A path as the screens show it ("~/Downloads").
        std::function<QString(const QString& path)> abbreviate;
        Sources sources;
    };

    // Scanner polls while a run waits for indexing.
    static constexpr int scanPollMs = 500;

    // `connections` and `workspaces` are what the state object read at its
    // creation (SlackAccounts::loadConnections / loadWorkspaces).
    SlackState(FeatureContext context, Services services, Connections connections, Workspaces workspaces,
               QObject* parent = nullptr);
    ~SlackState() override;

    // ---- Published state (every setter also emits changed()) ----
    KORVANE_PUBLISHED_(Connections, connections, setConnections)
    KORVANE_PUBLISHED_(Workspaces, workspaces, setWorkspaces)
    KORVANE_PUBLISHED_(ChannelLists, channelsByTeam, setChannelsByTeam)
    KORVANE_PUBLISHED_(QSet<QString>, loadingTeams, setLoadingTeams)
    KORVANE_PUBLISHED_(QSet<QString>, syncingTeams, setSyncingTeams)
    KORVANE_PUBLISHED_(ProgressByTeam, syncProgressByTeam, setSyncProgressByTeam)
    KORVANE_PUBLISHED_(TextByTeam, syncErrorsByTeam, setSyncErrorsByTeam)
    // A sign-in is under way (waiting for the browser or exchanging the code).
    KORVANE_PROPERTY(bool, connecting, setConnecting, false)
    // A run over all workspaces is under way.
    KORVANE_PROPERTY(bool, syncAllRunning, setSyncAllRunning, false)
    // The workspace whose channel picker is open; empty while it is closed.
    KORVANE_PROPERTY(QString, pickerTeamID, setPickerTeamID)
    // Grows by one at every change of the Slack state.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int workspaceCount READ workspaceCount NOTIFY changed)
    Q_PROPERTY(bool syncingAny READ syncingAny NOTIFY changed)
    // The workspace rows of the Slack section, in `workspaceList()` order.
    Q_PROPERTY(SlackWorkspaceRows* workspaceRows READ workspaceRows CONSTANT)
    // The open picker's conversations, filtered by its search text.
    Q_PROPERTY(SlackChannelRows* pickerChannels READ pickerChannels CONSTANT)

public:
    Q_SIGNAL void changed();
    // runDueSlackSyncs() has finished its due runs (the headless start quits then).
    Q_SIGNAL void dueSyncsFinished();
    // A reload (refreshSlackFileSync) has taken the keyring's answer.
    Q_SIGNAL void reloaded();

    int revision() const { return m_revision; }
    int workspaceCount() const { return int(workspaceList().size()); }
    bool syncingAny() const { return !m_syncingTeams.isEmpty(); }
    SlackWorkspaceRows* workspaceRows() const { return m_rows; }
    SlackChannelRows* pickerChannels() const { return m_pickerChannels; }

    // Settings of the workspaces that have a connection, by team name
    // (case-insensitive, the user's locale).
    QList<SlackWorkspaceSettings> workspaceList() const;
    // Some workspace of workspaceList() syncs on its own.
    bool hasEnabledSchedules() const;

    // For the views: the settings of a workspace as a map (empty without
    // settings): teamID, teamName, selectedCount, destination (path or
    // empty), destinationShown (abbreviated), datePrecision ("All" …),
    // dateStart, dateEnd, frequency ("Off" …), lastSync, nextSyncAt,
    // lastAutoSyncAt, lastAutoSyncError (absent dates are invalid).
    Q_INVOKABLE QVariantMap workspaceInfo(const QString& teamID) const;

    // ---- Connection operations ----
    Q_INVOKABLE void connectSlack();
    Q_INVOKABLE void cancelSlackConnect();
    Q_INVOKABLE void disconnectSlack(const QString& teamID);
    Q_INVOKABLE void loadSlackChannels(const QString& teamID);
    Q_INVOKABLE void toggleSlackChannel(const QString& channelID, const QString& teamID);
    Q_INVOKABLE void setSlackChannelSelection(const QStringList& channelIDs, bool selected, const QString& teamID);
    Q_INVOKABLE void chooseSlackDownloadDestination(const QString& teamID);
    // The folder panel's answer (also for tests).
    void setSlackDownloadDestination(const QString& path, const QString& teamID);
    void setSlackDatePrecision(SlackDatePrecision precision, const QString& teamID);
    void setSlackDateStart(const QDateTime& date, const QString& teamID);
    void setSlackDateEnd(const QDateTime& date, const QString& teamID);
    void setSlackAutoSyncFrequency(SlackAutoSyncFrequency frequency, const QString& teamID);
    // The same by label, for QML ("All"/"Year"/"Month"/"Day"; "Off"/"Hourly"/…).
    Q_INVOKABLE void setSlackDatePrecisionText(const QString& precision, const QString& teamID);
    Q_INVOKABLE void setSlackDateStartQml(const QDateTime& date, const QString& teamID) { setSlackDateStart(date, teamID); }
    Q_INVOKABLE void setSlackDateEndQml(const QDateTime& date, const QString& teamID) { setSlackDateEnd(date, teamID); }
    Q_INVOKABLE void setSlackAutoSyncFrequencyText(const QString& frequency, const QString& teamID);
    // Opens the picker of a workspace and loads its conversations (the row's "Settings").
    Q_INVOKABLE void openSlackPicker(const QString& teamID);
    // Closes the picker (close button, "Cancel", dismissal); saves nothing.
    Q_INVOKABLE void closeSlackPicker();

    // The sign-in waiting for its callback link, resumed once: with the link,
    // or with nothing when it was cancelled.
    std::function<void(std::optional<QUrl> link)> oauthWaiter;
    // The "korvane://slack-callback" link (IncomingLinks::handleIncomingURL): takes
    // the waiter out and resumes it. False when no sign-in waited.
    bool resumeSignIn(const QUrl& link);

    // ---- Sync runs ----
    Q_INVOKABLE void saveSlackChannelsAndSync(const QString& teamID);
    Q_INVOKABLE void syncSlackFiles(const QString& teamID);
    Q_INVOKABLE void syncAllSlackWorkspaces();
    // Runs the due scheduled syncs one after another; dueSyncsFinished() at the end.
    Q_INVOKABLE void runDueSlackSyncs();
    // Reloads connections and settings, drops workspaces signed in under an
    // earlier permission set, refreshes their source entries and the timer.
    // The keyring is asked without waiting; the reload is done when it has
    // answered. `Now` waits for it (the headless run, which has no window).
    Q_INVOKABLE void refreshSlackFileSync();
    void refreshSlackFileSyncNow();

    // One run; `done(ok)` on the main thread when it has ended. `automatic`:
    // a scheduled run.
    void performSlackSync(const QString& teamID, bool automatic, std::function<void(bool ok)> done);

    // Saves every workspace's settings to the settings file.
    void saveWorkspaces();

private:
    void touch(); // revision + 1, rows refreshed, changed()
    void validSlackConnection(const QString& teamID,
                              std::function<void(const SlackResult<SlackConnection>&)> done);
    void fetchSlackChannels(const QString& teamID, bool openPicker);
    void recordSlackSyncFailure(const QString& message, const QString& teamID, bool automatic);
    void applyStoredConnections(const QVariantMap& stored);
    void registerSlackRoot(const QString& folder, const SlackConnection& connection, std::optional<int> available);
    void indexSlackRootAndWait(const QString& path, std::function<void()> done);
    // Applies `change` to a copy of the workspace's settings, writes it back
    // and saves; nothing without settings.
    bool editWorkspace(const QString& teamID, const std::function<void(SlackWorkspaceSettings&)>& change);

    // ---- Sync runs: the steps of one run after its checks ----
    struct SyncRun;
    void syncWithConnection(std::shared_ptr<SyncRun> run);
    void syncChannels(std::shared_ptr<SyncRun> run, const QList<SlackChannel>& channels);
    void finishSlackSync(std::shared_ptr<SyncRun> run, const SlackSyncSummary& summary);
    void failSlackSync(std::shared_ptr<SyncRun> run, const SlackFailure& failure);
    // Runs `teamIDs` one after another from `index`, then `finished`.
    void runSlackSyncsInTurn(QStringList teamIDs, int index, bool automatic, std::function<void()> finished);
    // Calls `fn` once `ready` holds, looking every scanPollMs.
    void whenScanner(std::function<bool()> ready, std::function<void()> fn);

    FeatureContext m_context;
    Services m_services;
    int m_revision = 0;
    SlackWorkspaceRows* m_rows = nullptr;
    SlackChannelRows* m_pickerChannels = nullptr;

    // Sign-in bookkeeping.
    QUuid m_oauthAttemptID;
    // Set by cancelSlackConnect(): the latest attempt's code exchange stops
    // and its late answer is dropped.
    std::shared_ptr<std::atomic_bool> m_oauthCancel;
    void endSignIn(const QUuid& attempt, const std::optional<SlackFailure>& failure);
    void finishSignIn(const QUuid& attempt, const SlackConnection& connection);
    // Single-workspace runs started from the screen, and the run over all.
    QSet<QString> m_syncTasks;
    bool m_syncAllTask = false;
    bool m_dueRunning = false;
};
