// Sync runs: one workspace, all of them, the scheduled ones, and the reload.
//
// A run checks the workspace's settings on the main thread, then moves step
// by step: the connection (token provider), the conversation list when none
// is known yet, the download (SlackFileSyncService), each on the thread pool
// and each continuing here on the main thread; then it records the outcome,
// registers the workspace folder as a source and indexes it. The machine is
// kept from idle sleep from the first step to the end of the indexing.
#include "Model/Slack/SlackState.h"

#include "Model/Models/Format.h"

#include "Model/Models/PostBack.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackSyncSchedule.h"
#include "Model/Slack/SlackTokenProvider.h"
#include "Platform/TimerSource.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace SlackMapEdits;

namespace {

const QString kNoDestination = QStringLiteral("Choose where Slack files should be downloaded.");
const QString kLegacyDropped = QStringLiteral("Reconnect Slack: new permissions are needed");
const QString kSourceIcon = QStringLiteral("number.square.fill");

// Ends the hold on idle sleep once: when the run ends, or when the run's
// steps are dropped (the state object went away meanwhile).
class WakeHold {
public:
    explicit WakeHold(std::function<void()> end) : m_end(std::move(end)) {}
    ~WakeHold() { release(); }
    WakeHold(const WakeHold&) = delete;
    WakeHold& operator=(const WakeHold&) = delete;
    void release()
    {
        if (auto end = std::exchange(m_end, nullptr))
            end();
    }

private:
    std::function<void()> m_end;
};

// The folder a source entry stands for.
QString entryFolder(const SuggestedRoot& root)
{
    if (root.url) {
        QString path = root.url->path();
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }
    return root.path;
}

} // namespace

struct SlackState::SyncRun {
    QString teamID;
    bool automatic = false;
    std::function<void(bool ok)> done;
    SlackWorkspaceSettings settings; // as the run found them
    std::unique_ptr<WakeHold> awake;
    SlackConnection connection;

    void end(bool ok)
    {
        awake->release();
        if (auto fn = std::exchange(done, nullptr))
            fn(ok);
    }
};

// ---- One run -----------------------------------------------------------------

void SlackState::performSlackSync(const QString& teamID, bool automatic, std::function<void(bool ok)> done)
{
    auto fail = [&done] {
        if (done)
            done(false);
    };
    const auto found = m_workspaces.constFind(teamID);
    if (found == m_workspaces.constEnd() || !m_connections.contains(teamID)) {
        setSyncErrorsByTeam(
            with(m_syncErrorsByTeam, teamID, SlackSyncError::notConnected().errorDescription()));
        return fail();
    }
    const SlackWorkspaceSettings settings = *found;
    if (!settings.downloadDestinationPath || settings.downloadDestinationPath->isEmpty()) {
        recordSlackSyncFailure(kNoDestination, teamID, automatic);
        if (!automatic)
            setPickerTeamID(teamID);
        return fail();
    }
    if (settings.selectedChannelIDs.isEmpty()) {
        recordSlackSyncFailure(SlackSyncError::noChannels().errorDescription(), teamID, automatic);
        if (!automatic)
            setPickerTeamID(teamID);
        return fail();
    }
    if (m_syncingTeams.contains(teamID))
        return fail();

    setSyncingTeams(withItem(m_syncingTeams, teamID));
    setSyncErrorsByTeam(without(m_syncErrorsByTeam, teamID));
    const SlackSyncProgress starting{0, int(settings.selectedChannelIDs.size()), QStringLiteral("Starting sync…"), 0, 0};
    setSyncProgressByTeam(with(m_syncProgressByTeam, teamID, starting));

    auto run = std::make_shared<SyncRun>();
    run->teamID = teamID;
    run->automatic = automatic;
    run->done = std::move(done);
    run->settings = settings;
    const QString reason = QStringLiteral("Syncing Slack files for ") + settings.teamName;
    run->awake = std::make_unique<WakeHold>(m_services.holdAwake ? m_services.holdAwake(reason) : nullptr);

    validSlackConnection(teamID, [this, run](const SlackResult<SlackConnection>& connection) {
        if (!connection.ok())
            return failSlackSync(run, connection.failure());
        run->connection = connection.value();
        syncWithConnection(run);
    });
}

void SlackState::syncWithConnection(std::shared_ptr<SyncRun> run)
{
    const QList<SlackChannel> known = m_channelsByTeam.value(run->teamID);
    if (!known.isEmpty())
        return syncChannels(run, known);
    // No conversation list yet: fetch it (the picker's loading flag stays off).
    SlackAPIClient::Options options = m_services.api;
    options.cancel = std::make_shared<std::atomic_bool>(false);
    const QString token = run->connection.accessToken;
    QPointer<SlackState> self(this);
    (void)QtConcurrent::run([self, run, options, token]() mutable {
        SlackResult<QList<SlackChannel>> listed = SlackAPIClient(token, options).listChannels();
        postBack<SlackState>(self, [run = std::move(run), listed = std::move(listed)](SlackState& st) mutable {
            if (!listed.ok())
                return st.failSlackSync(run, listed.failure());
            st.setChannelsByTeam(with(st.m_channelsByTeam, run->teamID, listed.value()));
            st.syncChannels(run, listed.value());
        });
    });
}

void SlackState::syncChannels(std::shared_ptr<SyncRun> run, const QList<SlackChannel>& channels)
{
    QList<SlackChannel> chosen;
    for (const SlackChannel& c : channels)
        if (run->settings.selectedChannelIDs.contains(c.id))
            chosen << c;
    // Every selected conversation has gone from the workspace.
    if (chosen.isEmpty())
        return failSlackSync(run, SlackSyncError::noChannels());

    const std::optional<SlackDateRange> range =
        SlackDateRange::make(run->settings.datePrecision, run->settings.dateStart, run->settings.dateEnd);
    SlackAPIClient::Options options = m_services.api;
    options.cancel = std::make_shared<std::atomic_bool>(false);
    const QString destination = *run->settings.downloadDestinationPath;
    const SlackConnection connection = run->connection;
    QPointer<SlackState> self(this);
    (void)QtConcurrent::run([self, run, options, connection, chosen, destination, range]() mutable {
        const QString teamID = run->teamID;
        SlackFileSyncService service(options);
        SlackResult<SlackSyncSummary> result =
            service.sync(connection, chosen, destination, range, [self, teamID](const SlackSyncProgress& report) {
                // One main-thread step per report; a late one may land after
                // the run has ended, and stays as the last word.
                postBack<SlackState>(self, [teamID, report](SlackState& st) {
                    st.setSyncProgressByTeam(with(st.m_syncProgressByTeam, teamID, report));
                });
            });
        postBack<SlackState>(self, [run = std::move(run), result = std::move(result)](SlackState& st) mutable {
            if (!result.ok())
                return st.failSlackSync(run, result.failure());
            st.finishSlackSync(run, result.value());
        });
    });
}

void SlackState::finishSlackSync(std::shared_ptr<SyncRun> run, const SlackSyncSummary& summary)
{
    const QDateTime now = m_context.now();
    // The workspace may have been disconnected meanwhile: then nothing to record.
    editWorkspace(run->teamID, [&](SlackWorkspaceSettings& w) {
        w.lastSync = now;
        if (run->automatic) {
            w.lastAutoSyncAt = now;
            w.lastAutoSyncError = std::nullopt;
            w.nextSyncAt = slackAutoSyncNextDate(w.autoSyncFrequency, now);
        }
    });

    registerSlackRoot(summary.root, run->connection, summary.available);
    if (m_services.sources.saveRoots)
        m_services.sources.saveRoots();
    const QString teamName = run->connection.teamName;
    m_context.flashToast(teamName + QStringLiteral(" downloaded ")
                         + QString::asprintf("%.1f MB", double(summary.downloadedBytes) / 1048576.0)
                         + (summary.notTrashed > 0
                                ? QStringLiteral(" · ") + QString::number(summary.notTrashed)
                                    + QStringLiteral(" no longer in Slack couldn't be moved to the Trash and stayed")
                                : QString())
                         + QStringLiteral(" · updating index"),
                         summary.notTrashed > 0 ? ToastKind::failure : ToastKind::note);

    QPointer<SlackState> self(this);
    indexSlackRootAndWait(summary.root, [self, run, teamName, available = summary.available] {
        if (!self)
            return;
        QSet<QString> syncing = self->m_syncingTeams;
        syncing.remove(run->teamID);
        self->setSyncingTeams(syncing);
        self->m_context.flashToast(teamName + QStringLiteral(" synced ") + QString::number(available)
                                   + (available == 1 ? QStringLiteral(" file") : QStringLiteral(" files")));
        run->end(true);
    });
}

void SlackState::failSlackSync(std::shared_ptr<SyncRun> run, const SlackFailure& failure)
{
    setSyncingTeams(without(m_syncingTeams, run->teamID));
    recordSlackSyncFailure(failure.description(), run->teamID, run->automatic);
    run->end(false);
}

void SlackState::recordSlackSyncFailure(const QString& message, const QString& teamID, bool automatic)
{
    setSyncErrorsByTeam(with(m_syncErrorsByTeam, teamID, message));
    if (!automatic)
        return;
    // A failed scheduled run waits for the next regular time, not the next tick.
    const QDateTime now = m_context.now();
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) {
        w.lastAutoSyncAt = now;
        w.lastAutoSyncError = message;
        w.nextSyncAt = slackAutoSyncNextDate(w.autoSyncFrequency, now);
    });
}

// ---- Sources and indexing -----------------------------------------------------

void SlackState::registerSlackRoot(const QString& folder, const SlackConnection& connection,
                                   std::optional<int> available)
{
    if (!m_services.sources.roots || !m_services.sources.setRoots)
        return;
    const QString name = QStringLiteral("Slack · ") + connection.teamName;
    const QString meta = available ? QStringLiteral("Slack File Sync · ") + countText(*available, QStringLiteral("file"), QStringLiteral("files"))
                                   : QStringLiteral("Slack File Sync");
    QList<SuggestedRoot> roots = m_services.sources.roots();
    for (SuggestedRoot& root : roots) {
        if (entryFolder(root) != folder)
            continue;
        root.name = name;
        root.meta = meta;
        root.icon = kSourceIcon;
        if (available)
            root.selected = true;
        m_services.sources.setRoots(roots);
        return;
    }
    if (!available)
        return;
    SuggestedRoot root;
    root.name = name;
    root.path = folder;
    root.url = QUrl::fromLocalFile(folder);
    root.meta = meta;
    root.icon = kSourceIcon;
    root.selected = true;
    roots << root;
    m_services.sources.setRoots(roots);
}

void SlackState::whenScanner(std::function<bool()> ready, std::function<void()> fn)
{
    if (ready()) {
        fn();
        return;
    }
    auto again = [this, ready = std::move(ready), fn = std::move(fn)]() mutable {
        whenScanner(std::move(ready), std::move(fn));
    };
    if (m_context.timers)
        m_context.timers->singleShot(scanPollMs, this, std::move(again));
    else
        QTimer::singleShot(scanPollMs, this, std::move(again));
}

void SlackState::indexSlackRootAndWait(const QString& path, std::function<void()> done)
{
    auto scanning = [this] { return m_services.sources.scanning && m_services.sources.scanning(); };
    // 1. Another scan first; 2. this folder's; 3. until it has ended.
    whenScanner([scanning] { return !scanning(); },
                [this, path, scanning, done = std::move(done)]() mutable {
                    if (m_services.sources.indexFolder)
                        m_services.sources.indexFolder(path);
                    whenScanner(
                        [this, path, scanning] {
                            const auto& folder = m_services.sources.indexingFolder;
                            return !scanning() || !folder || folder() != std::optional<QString>(path);
                        },
                        std::move(done));
                });
}

// ---- Entries ---------------------------------------------------------------------

void SlackState::syncSlackFiles(const QString& teamID)
{
    if (m_syncingTeams.contains(teamID) || m_syncTasks.contains(teamID))
        return;
    m_syncTasks.insert(teamID);
    QPointer<SlackState> self(this);
    performSlackSync(teamID, false, [self, teamID](bool) {
        if (self)
            self->m_syncTasks.remove(teamID);
    });
}

void SlackState::saveSlackChannelsAndSync(const QString& teamID)
{
    saveWorkspaces();
    setPickerTeamID(QString());
    syncSlackFiles(teamID);
}

void SlackState::runSlackSyncsInTurn(QStringList teamIDs, int index, bool automatic, std::function<void()> finished)
{
    if (index >= teamIDs.size()) {
        finished();
        return;
    }
    const QString teamID = teamIDs.at(index);
    QPointer<SlackState> self(this);
    // A failed workspace does not stop the others.
    performSlackSync(teamID, automatic,
                     [self, teamIDs = std::move(teamIDs), index, automatic, finished = std::move(finished)](bool) mutable {
                         if (self)
                             self->runSlackSyncsInTurn(std::move(teamIDs), index + 1, automatic, std::move(finished));
                     });
}

void SlackState::syncAllSlackWorkspaces()
{
    if (m_syncAllRunning || !m_syncingTeams.isEmpty() || m_syncAllTask)
        return;
    setSyncAllRunning(true);
    m_syncAllTask = true;
    QStringList teamIDs;
    for (const SlackWorkspaceSettings& w : workspaceList())
        teamIDs << w.teamID;
    QPointer<SlackState> self(this);
    runSlackSyncsInTurn(teamIDs, 0, false, [self] {
        if (!self)
            return;
        self->m_syncAllTask = false;
        self->setSyncAllRunning(false);
    });
}

void SlackState::runDueSlackSyncs()
{
    QPointer<SlackState> self(this);
    auto finishedLater = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    emit self->dueSyncsFinished();
            },
            Qt::QueuedConnection);
    };
    // Something runs already: nothing of this call is left to wait for.
    if (m_syncAllRunning || !m_syncingTeams.isEmpty() || m_dueRunning) {
        finishedLater();
        return;
    }
    const QDateTime now = m_context.now();
    QStringList due;
    for (const SlackWorkspaceSettings& w : workspaceList()) {
        if (w.autoSyncFrequency == SlackAutoSyncFrequency::off)
            continue;
        if (!w.nextSyncAt || *w.nextSyncAt <= now)
            due << w.teamID;
    }
    if (due.isEmpty()) {
        finishedLater();
        return;
    }
    m_dueRunning = true;
    runSlackSyncsInTurn(due, 0, true, [self] {
        if (!self)
            return;
        self->m_dueRunning = false;
        emit self->dueSyncsFinished();
    });
}

// ---- The reload ----------------------------------------------------------------------

void SlackState::refreshSlackFileSync()
{
    if (!m_services.accounts)
        return;
    m_services.accounts->loadConnectionsLater(this, [this](const QVariantMap& stored) { applyStoredConnections(stored); });
}

void SlackState::refreshSlackFileSyncNow()
{
    if (!m_services.accounts)
        return;
    applyStoredConnections(m_services.accounts->loadConnections());
}

void SlackState::applyStoredConnections(const QVariantMap& stored)
{
    const QString problem = m_services.accounts->connectionsProblem();
    Connections connections = typedValues<SlackConnection>(stored);
    Workspaces workspaces =
        m_context.settings ? typedValues<SlackWorkspaceSettings>(m_services.accounts->loadWorkspaces(stored, *m_context.settings))
                           : m_workspaces;

    // The keyring did not answer: what it gave may lack connections, so keep
    // everything known and drop nothing.
    const bool complete = problem.isEmpty();
    if (!complete) {
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
            if (!connections.contains(it.key()))
                connections.insert(it.key(), it.value());
        for (auto it = m_workspaces.cbegin(); it != m_workspaces.cend(); ++it)
            if (!workspaces.contains(it.key()))
                workspaces.insert(it.key(), it.value());
    }
    setConnections(connections);
    setWorkspaces(workspaces);

    QStringList dropped;
    for (const SlackWorkspaceSettings& w : workspaceList()) {
        const SlackConnection connection = m_connections.value(w.teamID);
        if (w.scopeVersion > 1) {
            if (w.downloadDestinationPath && !w.downloadDestinationPath->isEmpty())
                registerSlackRoot(SlackFileSyncService::workspaceFolder(*w.downloadDestinationPath, connection),
                                  connection, std::nullopt);
            continue;
        }
        if (complete)
            dropped << w.teamID;
    }
    // Signed in before the current permission set: the user connects again.
    if (!dropped.isEmpty()) {
        Connections fewer = m_connections;
        Workspaces fewerSettings = m_workspaces;
        for (const QString& teamID : dropped) {
            if (m_services.keychain)
                m_services.keychain->clear(teamID);
            fewer.remove(teamID);
            fewerSettings.remove(teamID);
            if (std::shared_ptr<SlackTokenProvider> tokens = m_services.tokens)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [tokens, teamID] { tokens->forget(teamID); }, Qt::QueuedConnection);
        }
        setConnections(fewer);
        setWorkspaces(fewerSettings);
        m_context.flashFailure(kLegacyDropped);
    }
    if (complete)
        saveWorkspaces();
    if (m_services.updateSchedule)
        m_services.updateSchedule(hasEnabledSchedules());
    emit reloaded();
}
