// Slack sync runs against the fake Slack: one workspace into a temporary
// folder, the checks before a run, the scheduled runs and their outcome
// fields, the guards against double runs, the reload, and the wait for the
// scanner.
#include "tests/Slack/SlackStateFixture.h"

#include "Model/Slack/SlackSyncSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

struct ListedFile {
    QString id;
    QString name;
    qint64 size;
};

QByteArray contentOf(const ListedFile& f) { return QByteArray(f.size, 'x'); }

} // namespace

class SlackSyncRunsTest : public SlackStateTest {
protected:
    QString destination = home.root() + "/dest";
    QString acmeFolder = destination + "/Korvane Slack/Acme-T1";
    QList<ListedFile> files = {{"F1", "plan.pdf", 12}, {"F2", "notes.txt", 5}};

    void SetUp() override
    {
        // Two conversations; every listing of a conversation gives `files`.
        server.respond("/api/conversations.list", [](const FakeSlackServer::Request&) {
            return FakeSlackServer::json(
                {{"ok", true},
                 {"channels", QJsonArray{QJsonObject{{"id", "C1"}, {"name", "general"}},
                                         QJsonObject{{"id", "C2"}, {"name", "random"}}}}});
        });
        server.respond("/api/users.list", [](const FakeSlackServer::Request&) {
            return FakeSlackServer::json({{"ok", true}, {"members", QJsonArray{}}});
        });
        server.respond("/api/files.list", [this](const FakeSlackServer::Request&) {
            QJsonArray items;
            for (const ListedFile& f : files)
                items << QJsonObject{{"id", f.id},
                                     {"name", f.name},
                                     {"size", f.size},
                                     {"timestamp", 1773000000},
                                     {"url_private_download", server.url("/files/" + f.id).toString()}};
            return FakeSlackServer::json({{"ok", true}, {"files", items}});
        });
        for (const QString id : {"F1", "F2", "F3", "BIG"})
            server.respond("/files/" + id, [this, id](const FakeSlackServer::Request&) {
                for (const ListedFile& f : files)
                    if (f.id == id)
                        return FakeSlackServer::Answer{200, contentOf(f), {}};
                return FakeSlackServer::Answer{404, {}, {}};
            });
    }

    // Settings of a workspace ready to sync conversation C1 into `destination`.
    SlackWorkspaceSettings ready(const QString& teamID, const QString& teamName) const
    {
        SlackWorkspaceSettings w;
        w.teamID = teamID;
        w.teamName = teamName;
        w.userID = "U1";
        w.selectedChannelIDs = {"C1"};
        w.downloadDestinationPath = destination;
        w.dateStart = now.addYears(-1);
        w.dateEnd = now;
        return w;
    }

    SlackState& makeWith(const QList<SlackWorkspaceSettings>& list)
    {
        QList<SlackConnection> cs;
        for (const SlackWorkspaceSettings& w : list)
            cs << connection(w.teamID, w.teamName);
        store(cs, list);
        return make();
    }

    // One run to its end; its result.
    std::optional<bool> run(const QString& teamID, bool automatic)
    {
        std::optional<bool> result;
        state->performSlackSync(teamID, automatic, [&](bool ok) { result = ok; });
        waitUntil([&] { return result.has_value(); }, 30000);
        return result;
    }

    SlackWorkspaceSettings settingsOf(const QString& teamID) const { return state->workspaces().value(teamID); }

    // The settings as the settings file holds them.
    SlackWorkspaceSettings savedSettingsOf(const QString& teamID) const
    {
        return SlackWorkspaceStore::read(settings).workspaces.value(teamID);
    }
};

TEST_F(SlackSyncRunsTest, RunDownloadsRegistersTheFolderAndIndexesIt)
{
    SlackWorkspaceSettings w = ready("T1", "Acme");
    w.datePrecision = SlackDatePrecision::year;
    w.dateStart = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    w.dateEnd = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    SlackState& st = makeWith({w});
    QSignalSpy syncing(&st, &SlackState::syncingTeamsChanged);

    ASSERT_EQ(run("T1", false), true);

    // The conversation list was fetched once, for the run, and kept.
    EXPECT_EQ(server.requestsTo("/api/conversations.list").size(), 1);
    ASSERT_EQ(st.channelsByTeam().value("T1").size(), 2);
    EXPECT_TRUE(st.loadingTeams().isEmpty());
    // Only the selected conversation, within the year of the dates.
    const auto listings = server.requestsTo("/api/files.list");
    ASSERT_EQ(listings.size(), 1);
    EXPECT_EQ(listings.first().item("channel"), "C1");
    EXPECT_EQ(listings.first().item("ts_from"),
              QString::number(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toSecsSinceEpoch()));
    EXPECT_EQ(listings.first().item("ts_to"),
              QString::number(QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toSecsSinceEpoch() - 1));

    // Files and manifest in the workspace folder.
    EXPECT_TRUE(QFileInfo::exists(acmeFolder + "/Files/general/F1--plan.pdf"));
    EXPECT_TRUE(QFileInfo::exists(acmeFolder + "/Files/general/F2--notes.txt"));
    QFile manifest(acmeFolder + "/.slack-sync.json");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(manifest.readAll()).object().value("files").toObject().keys(),
              (QStringList{"F1", "F2"}));

    // The source entry, saved, and indexed.
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0].name, "Slack · Acme");
    EXPECT_EQ(roots[0].path, acmeFolder);
    EXPECT_EQ(roots[0].url, QUrl::fromLocalFile(acmeFolder));
    EXPECT_EQ(roots[0].meta, "Slack File Sync · 2 files");
    EXPECT_EQ(roots[0].icon, "number.square.fill");
    EXPECT_TRUE(roots[0].selected);
    EXPECT_EQ(rootSaves, 1);
    EXPECT_EQ(indexed, QStringList{acmeFolder});

    EXPECT_EQ(toasts, (QStringList{"Acme downloaded 0.0 MB · updating index", "Acme synced 2 files"}));
    EXPECT_TRUE(st.syncingTeams().isEmpty());
    EXPECT_GE(syncing.size(), 2);
    EXPECT_TRUE(st.syncErrorsByTeam().isEmpty());
    EXPECT_EQ(st.syncProgressByTeam().value("T1").message, "Ready to index");
    EXPECT_EQ(awake, QStringList{"Syncing Slack files for Acme"});
    EXPECT_EQ(released, 1);

    // A manual run writes the last sync and none of the scheduled fields.
    const SlackWorkspaceSettings after = savedSettingsOf("T1");
    EXPECT_EQ(after.lastSync, now);
    EXPECT_FALSE(after.lastAutoSyncAt);
    EXPECT_FALSE(after.lastAutoSyncError);
    EXPECT_FALSE(after.nextSyncAt);
}

TEST_F(SlackSyncRunsTest, MessagesCountFilesAndMegabytes)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    st.setChannelsByTeam({{"T1", {SlackChannel{"C1", "general"}}}});
    struct Case {
        QList<ListedFile> files;
        QStringList toasts;
    } cases[] = {
        {{{"BIG", "big.bin", 1572864}}, {"Acme downloaded 1.5 MB · updating index", "Acme synced 1 file"}},
        {{}, {"Acme downloaded 0.0 MB · updating index", "Acme synced 0 files"}},
        {{{"F1", "plan.pdf", 12}, {"F3", "c.txt", 3}}, {"Acme downloaded 0.0 MB · updating index", "Acme synced 2 files"}},
    };
    for (const Case& c : cases) {
        files = c.files;
        toasts.clear();
        ASSERT_EQ(run("T1", false), true);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(roots.value(0).meta, QStringLiteral("Slack File Sync · %1 file%2")
                                           .arg(c.files.size())
                                           .arg(c.files.size() == 1 ? "" : "s"));
    }
    // The same entry each time, not one per run.
    EXPECT_EQ(roots.size(), 1);
    // The list was known: no conversation listing.
    EXPECT_TRUE(server.requestsTo("/api/conversations.list").isEmpty());
}

TEST_F(SlackSyncRunsTest, ChecksBeforeARunStoreTheirText)
{
    const QString notConnected = "Connect Slack before syncing files.";
    const QString noFolder = "Choose where Slack files should be downloaded.";
    const QString noChannels = "Choose at least one Slack channel to sync.";
    struct Case {
        const char* what;
        std::function<void(SlackWorkspaceSettings&)> change;
        bool dropConnection;
        bool automatic;
        QString error;
        bool pickerOpens;
        bool recorded; // as a failed scheduled run
    } cases[] = {
        {"no connection", {}, true, false, notConnected, false, false},
        {"no connection, scheduled", {}, true, true, notConnected, false, false},
        {"no folder", [](auto& w) { w.downloadDestinationPath.reset(); }, false, false, noFolder, true, false},
        {"no folder, scheduled", [](auto& w) { w.downloadDestinationPath.reset(); }, false, true, noFolder, false, true},
        {"empty folder", [](auto& w) { w.downloadDestinationPath = QString(); }, false, false, noFolder, true, false},
        {"no conversation", [](auto& w) { w.selectedChannelIDs.clear(); }, false, false, noChannels, true, false},
        {"no conversation, scheduled", [](auto& w) { w.selectedChannelIDs.clear(); }, false, true, noChannels, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        awake.clear();
        SlackWorkspaceSettings w = ready("T1", "Acme");
        w.autoSyncFrequency = SlackAutoSyncFrequency::daily;
        if (c.change)
            c.change(w);
        SlackState& st = makeWith({w});
        if (c.dropConnection)
            st.setConnections({});

        EXPECT_EQ(run("T1", c.automatic), false);
        EXPECT_EQ(st.syncErrorsByTeam().value("T1"), c.error);
        EXPECT_EQ(st.pickerTeamID(), c.pickerOpens ? "T1" : "");
        EXPECT_TRUE(st.syncingTeams().isEmpty());
        EXPECT_TRUE(awake.isEmpty()) << "no wake lock for a run that never started";
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
        const SlackWorkspaceSettings after = savedSettingsOf("T1");
        EXPECT_FALSE(after.lastSync);
        if (c.recorded) {
            EXPECT_EQ(after.lastAutoSyncError, c.error);
            EXPECT_EQ(after.lastAutoSyncAt, now);
            EXPECT_EQ(after.nextSyncAt, slackAutoSyncNextDate(SlackAutoSyncFrequency::daily, now));
        } else {
            EXPECT_FALSE(after.lastAutoSyncError);
            EXPECT_FALSE(after.lastAutoSyncAt);
            EXPECT_FALSE(after.nextSyncAt);
        }
        state.reset();
        settings.remove(SlackWorkspaceStore::documentKey);
    }
}

TEST_F(SlackSyncRunsTest, FailuresDuringARunEndItAndAreRecordedForScheduledRuns)
{
    SlackWorkspaceSettings w = ready("T1", "Acme");
    w.autoSyncFrequency = SlackAutoSyncFrequency::hourly;
    w.selectedChannelIDs = {"C9"}; // gone from the workspace
    SlackState& st = makeWith({w});

    // Every selected conversation gone: noChannels, after the listing.
    EXPECT_EQ(run("T1", false), false);
    EXPECT_EQ(st.syncErrorsByTeam().value("T1"), "Choose at least one Slack channel to sync.");
    EXPECT_EQ(st.pickerTeamID(), "") << "the picker opens only for the checks before a run";
    EXPECT_TRUE(server.requestsTo("/api/files.list").isEmpty());
    EXPECT_EQ(released, 1);

    // A listing Slack refuses, in a scheduled run.
    SlackWorkspaceSettings scheduled = ready("T1", "Acme");
    scheduled.autoSyncFrequency = SlackAutoSyncFrequency::hourly;
    st.setWorkspaces({{"T1", scheduled}});
    server.script("/api/files.list", {{500, "{}", {}}});
    EXPECT_EQ(run("T1", true), false);
    EXPECT_EQ(st.syncErrorsByTeam().value("T1"), "Slack: request failed 500");
    EXPECT_TRUE(st.syncingTeams().isEmpty());
    EXPECT_EQ(released, 2);
    EXPECT_EQ(awake.size(), 2);
    SlackWorkspaceSettings after = savedSettingsOf("T1");
    EXPECT_FALSE(after.lastSync) << "a failed run is no sync";
    EXPECT_EQ(after.lastAutoSyncError, "Slack: request failed 500");
    EXPECT_EQ(after.lastAutoSyncAt, now);
    EXPECT_EQ(after.nextSyncAt, now.addSecs(3600)) << "a failed scheduled run waits for the next regular time";
    EXPECT_TRUE(indexed.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    // A later scheduled run that succeeds clears the error and the text.
    now = now.addSecs(4000);
    EXPECT_EQ(run("T1", true), true);
    after = savedSettingsOf("T1");
    EXPECT_FALSE(after.lastAutoSyncError);
    EXPECT_EQ(after.lastAutoSyncAt, now);
    EXPECT_EQ(after.lastSync, now);
    EXPECT_EQ(after.nextSyncAt, now.addSecs(3600));
    EXPECT_FALSE(st.syncErrorsByTeam().contains("T1"));
    EXPECT_EQ(released, 3);
}

// Slack refuses the refresh token: the connection ends, the text is stored
// and, for a scheduled run, recorded with the next time advanced.
TEST_F(SlackSyncRunsTest, RefusedTokenEndsTheConnectionAndTheRun)
{
    SlackConnection expiring = connection("T1", "Acme");
    expiring.refreshToken = "r1";
    expiring.expiresAt = now.addSecs(60);
    SlackWorkspaceSettings w = ready("T1", "Acme");
    w.autoSyncFrequency = SlackAutoSyncFrequency::daily;
    store({expiring}, {w});
    server.script("/api/oauth.v2.user.access",
                  {FakeSlackServer::json({{"ok", false}, {"error", "invalid_refresh_token"}})});
    SlackState& st = make();

    EXPECT_EQ(run("T1", true), false);
    const QString text = "Your Slack session expired. Reconnect Slack to continue syncing.";
    EXPECT_EQ(st.syncErrorsByTeam().value("T1"), text);
    EXPECT_FALSE(st.connections().contains("T1"));
    EXPECT_FALSE(keyring->items.contains("T1"));
    EXPECT_TRUE(server.requestsTo("/api/files.list").isEmpty());
    EXPECT_TRUE(st.syncingTeams().isEmpty());
    EXPECT_EQ(released, 1);
    const SlackWorkspaceSettings after = savedSettingsOf("T1");
    EXPECT_EQ(after.lastAutoSyncError, text);
    EXPECT_EQ(after.nextSyncAt, slackAutoSyncNextDate(SlackAutoSyncFrequency::daily, now));
}

TEST_F(SlackSyncRunsTest, OneRunPerWorkspaceAndNoRunOverAllWhileOneRuns)
{
    SlackState& st = makeWith({ready("T1", "Acme"), ready("T2", "Beta")});
    st.setChannelsByTeam({{"T1", {SlackChannel{"C1", "general"}}}, {"T2", {SlackChannel{"C1", "general"}}}});
    QSignalSpy due(&st, &SlackState::dueSyncsFinished);
    server.holding = true;

    st.syncSlackFiles("T1");
    st.syncSlackFiles("T1");
    ASSERT_TRUE(waitUntil([&] { return !server.requests.isEmpty(); }));
    EXPECT_EQ(st.syncingTeams(), QSet<QString>{"T1"});
    // Nothing else starts meanwhile: not the same workspace again, not a run
    // over all of them, not the scheduled ones (which still say they are done).
    st.syncSlackFiles("T1");
    st.syncAllSlackWorkspaces();
    EXPECT_FALSE(st.syncAllRunning());
    st.runDueSlackSyncs();
    EXPECT_TRUE(waitUntil([&] { return due.size() == 1; }));

    server.release();
    ASSERT_TRUE(waitUntil([&] { return st.syncingTeams().isEmpty() && toasts.size() == 2; }));
    EXPECT_EQ(server.requestsTo("/api/files.list").size(), 1);
    EXPECT_EQ(awake.size(), 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(indexed.size(), 1);

    // Once the run has ended the workspace can sync again.
    st.syncSlackFiles("T1");
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 4; }));
    EXPECT_EQ(server.requestsTo("/api/files.list").size(), 2);
}

TEST_F(SlackSyncRunsTest, RunOverAllGoesOnAfterAFailure)
{
    SlackWorkspaceSettings beta = ready("T2", "beta");
    beta.downloadDestinationPath.reset();
    SlackState& st = makeWith({beta, ready("T1", "Acme"), ready("T3", "Cargo")});
    QSignalSpy running(&st, &SlackState::syncAllRunningChanged);

    st.syncAllSlackWorkspaces();
    EXPECT_TRUE(st.syncAllRunning());
    st.syncAllSlackWorkspaces(); // a second request while it runs
    ASSERT_TRUE(waitUntil([&] { return !st.syncAllRunning(); }, 30000));
    EXPECT_EQ(running.size(), 2);
    // In list order (names ignoring case); beta fails and the rest go on.
    EXPECT_EQ(indexed, (QStringList{acmeFolder, destination + "/Korvane Slack/Cargo-T3"}));
    EXPECT_EQ(st.syncErrorsByTeam().value("T2"), "Choose where Slack files should be downloaded.");
    EXPECT_EQ(server.requestsTo("/api/files.list").size(), 2);
    EXPECT_EQ(released, 2);
    // Everything ended: a new run over all is possible.
    st.syncAllSlackWorkspaces();
    EXPECT_TRUE(waitUntil([&] { return !st.syncAllRunning() && indexed.size() == 4; }, 30000));
}

TEST_F(SlackSyncRunsTest, ScheduledRunsTakeTheDueWorkspacesInTurn)
{
    auto scheduled = [&](const QString& id, const QString& name, SlackAutoSyncFrequency f,
                         std::optional<QDateTime> next) {
        SlackWorkspaceSettings w = ready(id, name);
        w.autoSyncFrequency = f;
        w.nextSyncAt = next;
        return w;
    };
    SlackState& st = makeWith({
        scheduled("T1", "Acme", SlackAutoSyncFrequency::hourly, std::nullopt),          // never ran: due
        scheduled("T2", "Beta", SlackAutoSyncFrequency::daily, now),                    // due now
        scheduled("T3", "Cargo", SlackAutoSyncFrequency::hourly, now.addSecs(60)),      // later
        scheduled("T4", "Delta", SlackAutoSyncFrequency::off, std::nullopt),            // off
    });
    QSignalSpy due(&st, &SlackState::dueSyncsFinished);

    // The download of the first run ends later than the moment the runs
    // started: its next time counts from the end of its run.
    const QDateTime start = now;
    server.respond("/api/conversations.list", [this](const FakeSlackServer::Request&) {
        now = now.addSecs(5);
        return FakeSlackServer::json({{"ok", true},
                                      {"channels", QJsonArray{QJsonObject{{"id", "C1"}, {"name", "general"}}}}});
    });
    st.runDueSlackSyncs();
    ASSERT_TRUE(waitUntil([&] { return due.size() == 1; }, 30000));
    EXPECT_EQ(indexed, (QStringList{acmeFolder, destination + "/Korvane Slack/Beta-T2"}));
    const SlackWorkspaceSettings acme = savedSettingsOf("T1");
    EXPECT_EQ(acme.lastAutoSyncAt, start.addSecs(5));
    EXPECT_EQ(acme.nextSyncAt, start.addSecs(5 + 3600));
    EXPECT_EQ(savedSettingsOf("T2").nextSyncAt, slackAutoSyncNextDate(SlackAutoSyncFrequency::daily, start.addSecs(10)));
    EXPECT_EQ(savedSettingsOf("T3").nextSyncAt, start.addSecs(60));
    EXPECT_FALSE(savedSettingsOf("T3").lastAutoSyncAt);
    EXPECT_FALSE(savedSettingsOf("T4").lastAutoSyncAt);
    EXPECT_EQ(released, 2);

    // Nothing due now: the call still reports its end, later, not at once.
    st.runDueSlackSyncs();
    EXPECT_EQ(due.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return due.size() == 2; }));
    EXPECT_EQ(indexed.size(), 2);
}

TEST_F(SlackSyncRunsTest, RunWaitsForARunningScanThenForItsOwn)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    st.setChannelsByTeam({{"T1", {SlackChannel{"C1", "general"}}}});
    scanning = true; // someone else's scan
    indexing = std::nullopt;
    scanOnIndex = true;
    std::optional<bool> result;
    st.performSlackSync("T1", false, [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }, 30000));
    EXPECT_EQ(toasts.first(), "Acme downloaded 0.0 MB · updating index");

    timers->advance(SlackState::scanPollMs * 3);
    EXPECT_TRUE(indexed.isEmpty()) << "no indexing while another scan runs";
    EXPECT_TRUE(st.syncingTeams().contains("T1"));

    scanning = false;
    timers->advance(SlackState::scanPollMs);
    EXPECT_EQ(indexed, QStringList{acmeFolder});
    EXPECT_TRUE(scanning);
    timers->advance(SlackState::scanPollMs * 2);
    EXPECT_FALSE(result) << "the run lasts until its own scan ends";
    EXPECT_EQ(released, 0) << "the wake lock lasts through the indexing";

    scanning = false;
    timers->advance(SlackState::scanPollMs);
    ASSERT_EQ(result, true);
    EXPECT_EQ(toasts.last(), "Acme synced 2 files");
    EXPECT_TRUE(st.syncingTeams().isEmpty());
    EXPECT_EQ(released, 1);
}

TEST_F(SlackSyncRunsTest, RunEndsWhenTheScanIndexesAnotherFolder)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    st.setChannelsByTeam({{"T1", {SlackChannel{"C1", "general"}}}});
    scanOnIndex = true;
    std::optional<bool> result;
    st.performSlackSync("T1", false, [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return !indexed.isEmpty(); }, 30000));
    EXPECT_FALSE(result);
    indexing = "/elsewhere";
    timers->advance(SlackState::scanPollMs);
    EXPECT_EQ(result, true);
}

TEST_F(SlackSyncRunsTest, SaveAndSyncClosesThePickerAndSavesFirst)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    st.setPickerTeamID("T1");
    SlackWorkspaceSettings w = ready("T1", "Acme");
    w.selectedChannelIDs = {"C1", "C2"};
    st.setWorkspaces({{"T1", w}}); // what the picker changed
    st.saveSlackChannelsAndSync("T1");
    EXPECT_EQ(st.pickerTeamID(), "");
    EXPECT_EQ(savedSettingsOf("T1").selectedChannelIDs, (QSet<QString>{"C1", "C2"}));
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, 30000));
    EXPECT_EQ(server.requestsTo("/api/files.list").size(), 2);
}

TEST_F(SlackSyncRunsTest, DisconnectedDuringARunRecordsNothing)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    st.setChannelsByTeam({{"T1", {SlackChannel{"C1", "general"}}}});
    server.holding = true;
    std::optional<bool> result;
    st.performSlackSync("T1", false, [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return !server.requests.isEmpty(); }));
    st.setWorkspaces({});
    st.setConnections({});
    server.release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_EQ(result, true) << "the run goes on with the connection it holds";
    EXPECT_TRUE(st.workspaces().isEmpty());
    EXPECT_EQ(indexed, QStringList{acmeFolder});
}

TEST_F(SlackSyncRunsTest, ReloadDropsEarlierSignInsAndRefreshesSources)
{
    SlackWorkspaceSettings legacy = ready("T0", "Old");
    legacy.scopeVersion = 0;
    SlackWorkspaceSettings one = ready("T1", "Acme");
    one.scopeVersion = 1;
    SlackWorkspaceSettings acme = ready("T2", "Acme Two");
    acme.autoSyncFrequency = SlackAutoSyncFrequency::weekly;
    SlackWorkspaceSettings beta = ready("T3", "Beta");
    SlackWorkspaceSettings noFolder = ready("T4", "Delta");
    noFolder.downloadDestinationPath.reset();
    SlackState& st = makeWith({legacy, one, acme, beta, noFolder});
    tokens->remember(connection("T0", "Old"));
    ASSERT_TRUE(tokens->latest("T0"));

    // The Acme Two folder is a source already (counted by the last run,
    // left unselected by the user); Beta's folder is not.
    const QString acmeTwo = destination + "/Korvane Slack/Acme Two-T2";
    SuggestedRoot entry;
    entry.name = "old name";
    entry.path = acmeTwo;
    entry.url = QUrl::fromLocalFile(acmeTwo);
    entry.meta = "Slack File Sync · 3 files";
    entry.icon = "folder.fill";
    entry.selected = false;
    SuggestedRoot other;
    other.name = "Documents";
    other.path = home.home() + "/Documents";
    roots = {other, entry};

    ASSERT_TRUE(reloadAndWait(st));

    EXPECT_EQ(st.connections().keys(), (QStringList{"T2", "T3", "T4"}));
    EXPECT_EQ(st.workspaces().keys(), (QStringList{"T2", "T3", "T4"}));
    EXPECT_FALSE(keyring->items.contains("T0"));
    EXPECT_FALSE(keyring->items.contains("T1"));
    EXPECT_TRUE(keyring->items.contains("T2"));
    EXPECT_EQ(SlackWorkspaceStore::read(settings).workspaces.keys(), (QStringList{"T2", "T3", "T4"}));
    // Not silently: the user learns why the workspaces went.
    EXPECT_EQ(toasts, QStringList{"Reconnect Slack: new permissions are needed"});
    EXPECT_TRUE(waitUntil([&] { return !tokens->latest("T0"); }));

    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0].name, "Documents");
    EXPECT_EQ(roots[1].name, "Slack · Acme Two");
    EXPECT_EQ(roots[1].meta, "Slack File Sync");
    EXPECT_EQ(roots[1].icon, "number.square.fill");
    EXPECT_FALSE(roots[1].selected) << "the reload leaves the choice to index alone";
    EXPECT_EQ(rootSaves, 0);
    EXPECT_EQ(schedules, QList<bool>{true});

    // A reload with nothing to drop says nothing.
    toasts.clear();
    ASSERT_TRUE(reloadAndWait(st));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(roots.size(), 2);
    EXPECT_EQ(schedules, (QList<bool>{true, true}));
}

TEST_F(SlackSyncRunsTest, ReloadPicksUpWhatAnotherProcessStored)
{
    SlackState& st = makeWith({ready("T1", "Acme")});
    // The headless run recorded its outcome in the settings file.
    SlackWorkspaceSettings later = ready("T1", "Acme");
    later.lastSync = now;
    SlackWorkspaceStore::save({{"T1", later}}, settings);
    EXPECT_FALSE(st.workspaces().value("T1").lastSync);
    ASSERT_TRUE(reloadAndWait(st));
    EXPECT_EQ(st.workspaces().value("T1").lastSync, now);
}

// The keyring did not answer the reload: what the state knew stays, nothing
// is taken for an earlier sign-in, and no keyring item or setting goes.
TEST_F(SlackSyncRunsTest, ReloadWithoutAKeyringDropsNothing)
{
    SlackWorkspaceSettings legacy = ready("T0", "Old");
    legacy.scopeVersion = 0;
    store({connection("T0", "Old"), connection("T1", "Acme")}, {legacy, ready("T1", "Acme")});
    keyring->silent = true;
    SlackState& st = make();
    // What an earlier, complete read gave.
    st.setConnections({{"T0", connection("T0", "Old")}, {"T1", connection("T1", "Acme")}});
    const QJsonValue before = settings.object(SlackWorkspaceStore::documentKey);
    keyring->log.clear();

    ASSERT_TRUE(reloadAndWait(st));

    EXPECT_EQ(st.connections().keys(), (QStringList{"T0", "T1"}));
    EXPECT_EQ(st.workspaces().keys(), (QStringList{"T0", "T1"}));
    EXPECT_TRUE(keyring->log.filter("remove").isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(settings.object(SlackWorkspaceStore::documentKey), before) << "the settings stay as they were";
    keyring->silent = false;
    EXPECT_TRUE(keyring->items.contains("T0"));
}
