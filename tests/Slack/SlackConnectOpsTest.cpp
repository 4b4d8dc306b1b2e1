// Signing in through the browser against the fake Slack, disconnecting,
// conversation lists with their token checks, and the settings edits.
#include "Model/Slack/SlackSyncSchedule.h"
#include "tests/Slack/SlackStateFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrlQuery>

namespace {

using Answer = FakeSlackServer::Answer;

class SlackConnectOpsTest : public SlackStateTest {
protected:
    void SetUp() override
    {
        m_savedClientID = qgetenv("KORVANE_SLACK_CLIENT_ID");
        m_clientIDWasSet = qEnvironmentVariableIsSet("KORVANE_SLACK_CLIENT_ID");
        qputenv("KORVANE_SLACK_CLIENT_ID", "123.456");
    }
    void TearDown() override
    {
        if (m_clientIDWasSet)
            qputenv("KORVANE_SLACK_CLIENT_ID", m_savedClientID);
        else
            qunsetenv("KORVANE_SLACK_CLIENT_ID");
    }

    // Slack signs the user in to `teamID`: the token method accepts the code
    // "the-code" only with the verifier whose S256 challenge the browser
    // carried to the authorize page last opened; auth.test names the team.
    void slackSignsIn(const QString& teamID, const QString& teamName, const QString& userID = "U1")
    {
        server.respond("/api/oauth.v2.user.access", [this, teamID, userID](const FakeSlackServer::Request& r) {
            const QString challenge = QUrlQuery(opened.last()).queryItemValue("code_challenge");
            const QByteArray digest =
                QCryptographicHash::hash(r.field("code_verifier").toUtf8(), QCryptographicHash::Sha256);
            const QString expected =
                QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            if (r.field("code") != "the-code" || challenge.isEmpty() || expected != challenge)
                return FakeSlackServer::json({{"ok", false}, {"error", "invalid_grant"}});
            return FakeSlackServer::json({{"ok", true},
                                          {"access_token", "xoxp-signed-in"},
                                          {"team", QJsonObject{{"id", teamID}}},
                                          {"authed_user", QJsonObject{{"id", userID}}}});
        });
        server.respond("/api/auth.test", [teamID, teamName, userID](const FakeSlackServer::Request&) {
            return FakeSlackServer::json({{"ok", true}, {"team", teamName}, {"team_id", teamID}, {"user_id", userID}});
        });
    }

    // conversations.list names these channels (and no people).
    void slackLists(const QStringList& names)
    {
        QJsonArray channels;
        for (const QString& n : names)
            channels << QJsonObject{{"id", "C-" + n}, {"name", n}};
        server.respond("/api/conversations.list", [channels](const FakeSlackServer::Request&) {
            return FakeSlackServer::json({{"ok", true}, {"channels", channels}});
        });
        server.respond("/api/users.list", [](const FakeSlackServer::Request&) {
            return FakeSlackServer::json({{"ok", true}, {"members", QJsonArray{}}});
        });
    }

    // The link Slack sends back through the browser for the authorize page `page`.
    static QUrl callbackFor(const QUrl& page, const QString& code = "the-code")
    {
        return QUrl("korvane://slack-callback?code=" + code + "&state=" + QUrlQuery(page).queryItemValue("state"));
    }

    // Lets every background task end and their results arrive.
    static void settle()
    {
        waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        QCoreApplication::processEvents();
    }

    SlackWorkspaceStore::Workspaces savedWorkspaces() const { return SlackWorkspaceStore::read(settings, now).workspaces; }

    static SlackWorkspaceSettings settingsFor(const QString& teamID, const QString& teamName)
    {
        SlackWorkspaceSettings w;
        w.teamID = teamID;
        w.teamName = teamName;
        w.userID = "U1";
        w.dateStart = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
        w.dateEnd = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
        return w;
    }

private:
    QByteArray m_savedClientID;
    bool m_clientIDWasSet = false;
};

} // namespace

TEST_F(SlackConnectOpsTest, SignInOpensTheBrowserExchangesTheCodeAndOpensThePicker)
{
    slackSignsIn("T1", "Acme");
    slackLists({"general", "random"});
    SlackState& st = make();

    st.connectSlack();
    EXPECT_TRUE(st.connecting());
    ASSERT_EQ(opened.size(), 1);
    const QUrl page = opened.first();
    EXPECT_EQ(page.adjusted(QUrl::RemoveQuery), server.url("/oauth/v2/authorize"));
    const QUrlQuery query(page);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(query.queryItemValue("state"))
                    .hasMatch())
        << query.queryItemValue("state").toStdString();
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("client_id"), "123.456");
    EXPECT_EQ(toasts, QStringList{"Finish connecting Slack in your browser"});
    ASSERT_TRUE(st.oauthWaiter);

    ASSERT_TRUE(st.resumeSignIn(callbackFor(page)));
    ASSERT_TRUE(waitUntil([&] { return st.pickerTeamID() == "T1"; }));

    EXPECT_FALSE(st.connecting());
    EXPECT_EQ(toasts.last(), "Connected to Acme");
    const SlackConnection expected{"xoxp-signed-in", std::nullopt, std::nullopt, "T1", "Acme", "U1"};
    EXPECT_EQ(st.connections().value("T1"), expected);
    // Stored for the next start: keyring item and settings (current permission set).
    EXPECT_EQ(SlackConnection::fromJson(keyring->items.value("T1").toUtf8()), expected);
    const auto saved = savedWorkspaces();
    ASSERT_TRUE(saved.contains("T1"));
    EXPECT_EQ(saved["T1"].teamName, "Acme");
    EXPECT_EQ(saved["T1"].scopeVersion, 2);
    EXPECT_TRUE(saved["T1"].selectedChannelIDs.isEmpty());
    EXPECT_EQ(tokens->latest("T1"), expected);
    // The picker opened over the fetched list, listed with the new token.
    ASSERT_EQ(st.channelsByTeam().value("T1").size(), 2);
    EXPECT_TRUE(st.loadingTeams().isEmpty());
    EXPECT_EQ(server.requestsTo("/api/conversations.list").first().authorization, "Bearer xoxp-signed-in");
    EXPECT_EQ(st.workspaceCount(), 1);
}

TEST_F(SlackConnectOpsTest, FailedSignInsSayWhyAndStoreNothing)
{
    struct Case {
        const char* name;
        std::function<QUrl(const QUrl& page)> link;
        QString message;
    };
    const Case cases[] = {
        {"Slack's own error", [](const QUrl&) { return QUrl("korvane://slack-callback?error=access_denied"); },
         "Slack authorization failed: access denied."},
        {"another sign-in's state",
         [](const QUrl&) { return QUrl("korvane://slack-callback?code=the-code&state=SOMEONE-ELSE"); },
         "Slack authorization could not be verified."},
        {"refused code", [](const QUrl& page) { return callbackFor(page, "stolen-code"); }, ""},
    };
    slackSignsIn("T1", "Acme");
    SlackState& st = make();
    for (const Case& c : cases) {
        toasts.clear();
        st.connectSlack();
        ASSERT_TRUE(st.resumeSignIn(c.link(opened.last()))) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !st.connecting(); })) << c.name;
        ASSERT_EQ(toasts.size(), 2) << c.name;
        EXPECT_NE(toasts.last(), "Finish connecting Slack in your browser") << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(toasts.last(), c.message) << c.name;
        EXPECT_TRUE(st.connections().isEmpty()) << c.name;
    }
    EXPECT_TRUE(keyring->items.isEmpty());
    EXPECT_TRUE(savedWorkspaces().isEmpty());
    EXPECT_TRUE(st.workspaces().isEmpty());
    // Only the refused code reached Slack.
    EXPECT_EQ(server.requestsTo("/api/oauth.v2.user.access").size(), 1);

    // No client id: no browser, the reason, and the flag is down at once.
    qputenv("KORVANE_SLACK_CLIENT_ID", "");
    if (SlackOAuth::clientID().isEmpty()) {
        const qsizetype browsers = opened.size();
        st.connectSlack();
        EXPECT_FALSE(st.connecting());
        EXPECT_FALSE(st.oauthWaiter);
        EXPECT_EQ(opened.size(), browsers);
        EXPECT_EQ(toasts.last(),
                  "Slack File Sync needs a Slack Client ID. Package Korvane with KORVANE_SLACK_CLIENT_ID set.");
    }
}

TEST_F(SlackConnectOpsTest, ASecondConnectEndsTheFirstSilently)
{
    slackSignsIn("T1", "Acme");
    slackLists({"general"});
    SlackState& st = make();

    st.connectSlack();
    const QUrl first = opened.last();
    st.connectSlack();
    const QUrl second = opened.last();
    EXPECT_NE(QUrlQuery(first).queryItemValue("state"), QUrlQuery(second).queryItemValue("state"));
    // The first ended without a word, and the flag belongs to the second.
    EXPECT_TRUE(st.connecting());
    EXPECT_EQ(toasts, (QStringList{"Finish connecting Slack in your browser", "Finish connecting Slack in your browser"}));

    ASSERT_TRUE(st.resumeSignIn(callbackFor(second)));
    ASSERT_TRUE(waitUntil([&] { return st.pickerTeamID() == "T1"; }));
    EXPECT_FALSE(st.connecting());
    EXPECT_EQ(toasts.last(), "Connected to Acme");
}

TEST_F(SlackConnectOpsTest, CancelEndsTheSignInAndLateAnswersAreDropped)
{
    slackSignsIn("T1", "Acme");
    slackLists({"general"});
    SlackState& st = make();

    // While the browser is open: the callback that comes later finds no one.
    st.connectSlack();
    const QUrl page = opened.last();
    st.cancelSlackConnect();
    EXPECT_FALSE(st.connecting());
    EXPECT_FALSE(st.resumeSignIn(callbackFor(page)));
    settle();
    EXPECT_EQ(toasts, QStringList{"Finish connecting Slack in your browser"});
    EXPECT_TRUE(server.requests.isEmpty());

    // While Slack exchanges the code: its answer is not taken.
    toasts.clear();
    server.holding = true;
    st.connectSlack();
    ASSERT_TRUE(st.resumeSignIn(callbackFor(opened.last())));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/api/oauth.v2.user.access").size() == 1; }));
    st.cancelSlackConnect();
    server.release();
    settle();
    EXPECT_FALSE(st.connecting());
    EXPECT_EQ(toasts, QStringList{"Finish connecting Slack in your browser"});
    EXPECT_TRUE(st.connections().isEmpty());
    EXPECT_TRUE(keyring->items.isEmpty());
    EXPECT_TRUE(savedWorkspaces().isEmpty());
}

TEST_F(SlackConnectOpsTest, ReconnectingKeepsTheChoicesAndTakesTheNewIdentity)
{
    SlackWorkspaceSettings before = settingsFor("T1", "Old name");
    before.selectedChannelIDs = {"C1", "C2"};
    before.downloadDestinationPath = home.home() + "/Downloads";
    before.datePrecision = SlackDatePrecision::month;
    before.autoSyncFrequency = SlackAutoSyncFrequency::daily;
    before.nextSyncAt = now.addDays(1);
    before.scopeVersion = 1;
    store({connection("T1", "Old name")}, {before});
    slackSignsIn("T1", "Acme", "U9");
    slackLists({"general"});
    SlackState& st = make();

    st.connectSlack();
    ASSERT_TRUE(st.resumeSignIn(callbackFor(opened.last())));
    ASSERT_TRUE(waitUntil([&] { return st.pickerTeamID() == "T1"; }));

    SlackWorkspaceSettings after = before;
    after.teamName = "Acme";
    after.userID = "U9";
    after.scopeVersion = 2;
    EXPECT_EQ(st.workspaces().value("T1"), after);
    EXPECT_EQ(savedWorkspaces().value("T1"), after);
    EXPECT_EQ(st.connections().value("T1").accessToken, "xoxp-signed-in");
}

TEST_F(SlackConnectOpsTest, AKeyringThatRefusesTheSignInIsNamedAndTheConnectionStillWorks)
{
    slackSignsIn("T1", "Acme");
    slackLists({"general"});
    SlackState& st = make();
    keyring->refuseWrites = true;

    st.connectSlack();
    ASSERT_TRUE(st.resumeSignIn(callbackFor(opened.last())));
    ASSERT_TRUE(waitUntil([&] { return st.pickerTeamID() == "T1"; }));
    EXPECT_EQ(toasts.last(), "Connected to Acme — the login keyring did not keep the sign-in, so connect again after "
                             "Korvane restarts");
    EXPECT_TRUE(keyring->items.isEmpty());
    EXPECT_TRUE(st.connections().contains("T1"));
    EXPECT_EQ(st.channelsByTeam().value("T1").size(), 1);
}

TEST_F(SlackConnectOpsTest, DisconnectForgetsTheWorkspaceInOrder)
{
    SlackWorkspaceSettings acme = settingsFor("T1", "Acme");
    acme.autoSyncFrequency = SlackAutoSyncFrequency::daily;
    store({connection("T1", "Acme"), connection("T2", "Beta")}, {acme, settingsFor("T2", "Beta")});
    SlackState& st = make();
    tokens->remember(connection("T1", "Acme"));
    st.setChannelsByTeam({{"T1", {SlackChannel{}}}, {"T2", {SlackChannel{}}}});
    st.setSyncErrorsByTeam({{"T1", "Slack: invalid auth"}});
    st.setLoadingTeams({"T1"});
    st.setSyncingTeams({"T1"});
    st.setSyncProgressByTeam({{"T1", SlackSyncProgress{}}});
    st.setPickerTeamID("T1");

    // The keyring item goes before the workspace leaves the published state.
    bool itemGoneFirst = false;
    QObject::connect(&st, &SlackState::connectionsChanged, [&] { itemGoneFirst = !keyring->items.contains("T1"); });
    st.disconnectSlack("T1");

    EXPECT_TRUE(itemGoneFirst);
    EXPECT_FALSE(keyring->items.contains("T1"));
    EXPECT_TRUE(keyring->items.contains("T2"));
    EXPECT_EQ(st.connections().keys(), QStringList{"T2"});
    EXPECT_EQ(st.workspaces().keys(), QStringList{"T2"});
    EXPECT_EQ(st.channelsByTeam().keys(), QStringList{"T2"});
    EXPECT_TRUE(st.loadingTeams().isEmpty());
    EXPECT_TRUE(st.syncingTeams().isEmpty());
    EXPECT_TRUE(st.syncProgressByTeam().isEmpty());
    EXPECT_TRUE(st.syncErrorsByTeam().isEmpty());
    EXPECT_EQ(st.pickerTeamID(), "");
    EXPECT_EQ(savedWorkspaces().keys(), QStringList{"T2"});
    // The last scheduled workspace went: the timer goes too.
    EXPECT_EQ(schedules, QList<bool>{false});
    EXPECT_EQ(tokens->latest("T1"), std::nullopt);
    EXPECT_EQ(toasts, QStringList{"Acme disconnected — downloaded files remain on this computer"});

    // A workspace without settings is named "Slack"; an open picker of
    // another workspace stays open.
    st.setWorkspaces({});
    st.setPickerTeamID("T3");
    st.disconnectSlack("T2");
    EXPECT_EQ(toasts.last(), "Slack disconnected — downloaded files remain on this computer");
    EXPECT_EQ(st.pickerTeamID(), "T3");
    EXPECT_TRUE(keyring->items.isEmpty());
}

TEST_F(SlackConnectOpsTest, ChannelListsAreKeptPerWorkspaceAndFailuresLeaveThePreviousList)
{
    store({connection("T1", "Acme")}, {settingsFor("T1", "Acme")});
    slackLists({"general", "random"});
    SlackState& st = make();

    // Loaded without opening the picker; a second load while one runs does nothing.
    server.holding = true;
    st.setSyncErrorsByTeam({{"T1", "old error"}});
    st.loadSlackChannels("T1");
    EXPECT_TRUE(st.loadingTeams().contains("T1"));
    EXPECT_FALSE(st.syncErrorsByTeam().contains("T1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/api/conversations.list").size() == 1; }));
    st.loadSlackChannels("T1");
    st.loadSlackChannels("T-unknown");
    server.release();
    ASSERT_TRUE(waitUntil([&] { return st.loadingTeams().isEmpty(); }));
    settle();
    EXPECT_EQ(server.requestsTo("/api/conversations.list").size(), 1);
    EXPECT_EQ(st.channelsByTeam().value("T1").size(), 2);
    EXPECT_EQ(st.pickerTeamID(), "");
    EXPECT_EQ(server.requestsTo("/api/conversations.list").first().authorization, "Bearer xoxp-T1");

    // Slack refuses: the error is the workspace's, the list and connection stay.
    server.respond("/api/conversations.list", [](const FakeSlackServer::Request&) {
        return FakeSlackServer::json({{"ok", false}, {"error", "missing_scope"}});
    });
    st.loadSlackChannels("T1");
    ASSERT_TRUE(waitUntil([&] { return st.loadingTeams().isEmpty(); }));
    EXPECT_EQ(st.syncErrorsByTeam().value("T1"), "Slack: missing scope");
    EXPECT_EQ(st.channelsByTeam().value("T1").size(), 2);
    EXPECT_TRUE(st.connections().contains("T1"));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SlackConnectOpsTest, OnlyARefusedTokenEndsTheConnection)
{
    struct Case {
        const char* name;
        Answer renewal;
        bool kept;
        QString error; // empty: listed
    };
    const Case cases[] = {
        {"refresh token refused", FakeSlackServer::json({{"ok", false}, {"error", "invalid_refresh_token"}}), false,
         SlackSyncError::reconnectRequired().errorDescription()},
        {"Slack busy", FakeSlackServer::json({{"ok", false}}, 503), true, "Slack: request failed 503"},
        {"rate limited", FakeSlackServer::rateLimited("1"), true, "Slack: request failed 429"},
        {"renewed", FakeSlackServer::json({{"ok", true},
                                           {"access_token", "xoxp-renewed"},
                                           {"refresh_token", "r2"},
                                           {"expires_in", 43200}}),
         true, ""},
    };
    for (const Case& c : cases) {
        SlackConnection expiring = connection("T1", "Acme");
        expiring.refreshToken = "r1";
        expiring.expiresAt = now.addSecs(60);
        keyring->items.clear();
        store({expiring}, {settingsFor("T1", "Acme")});
        server.script("/api/oauth.v2.user.access", {c.renewal});
        slackLists({"general"});
        SlackState& st = make();
        st.setChannelsByTeam({{"T1", {SlackChannel{}, SlackChannel{}, SlackChannel{}}}});

        st.loadSlackChannels("T1");
        ASSERT_TRUE(waitUntil([&] { return st.loadingTeams().isEmpty(); })) << c.name;
        EXPECT_EQ(st.syncErrorsByTeam().value("T1"), c.error) << c.name;
        EXPECT_EQ(st.connections().contains("T1"), c.kept) << c.name;
        EXPECT_EQ(keyring->items.contains("T1"), c.kept) << c.name;
        // Settings stay in every case; a refused token drops the cached list.
        EXPECT_TRUE(st.workspaces().contains("T1")) << c.name;
        EXPECT_EQ(st.channelsByTeam().contains("T1"), c.kept) << c.name;
        EXPECT_EQ(st.workspaceCount(), c.kept ? 1 : 0) << c.name;
    }
    // The renewed connection is what the state and the keyring now hold.
    const SlackConnection renewed = state->connections().value("T1");
    EXPECT_EQ(renewed.accessToken, "xoxp-renewed");
    EXPECT_EQ(renewed.refreshToken, QString("r2"));
    EXPECT_EQ(SlackConnection::fromJson(keyring->items.value("T1").toUtf8()), renewed);
    EXPECT_EQ(server.requestsTo("/api/conversations.list").last().authorization, "Bearer xoxp-renewed");
}

TEST_F(SlackConnectOpsTest, SettingsEditsChangeOneFieldAndAreSaved)
{
    struct Case {
        const char* name;
        std::function<void(SlackState&, const QString& team)> edit;
        std::function<void(SlackWorkspaceSettings&)> expected;
    };
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2023, 6, 1), QTime(0, 0)); // before the start: taken as it is
    const Case cases[] = {
        {"toggle in", [](SlackState& st, const QString& t) { st.toggleSlackChannel("C3", t); },
         [](SlackWorkspaceSettings& w) { w.selectedChannelIDs.insert("C3"); }},
        {"toggle out", [](SlackState& st, const QString& t) { st.toggleSlackChannel("C1", t); },
         [](SlackWorkspaceSettings& w) { w.selectedChannelIDs.remove("C1"); }},
        {"select several",
         [](SlackState& st, const QString& t) { st.setSlackChannelSelection({"C1", "C4", "C5"}, true, t); },
         [](SlackWorkspaceSettings& w) { w.selectedChannelIDs.unite({"C4", "C5"}); }},
        {"deselect several",
         [](SlackState& st, const QString& t) { st.setSlackChannelSelection({"C1", "C2", "C9"}, false, t); },
         [](SlackWorkspaceSettings& w) { w.selectedChannelIDs.clear(); }},
        {"precision", [](SlackState& st, const QString& t) { st.setSlackDatePrecision(SlackDatePrecision::day, t); },
         [](SlackWorkspaceSettings& w) { w.datePrecision = SlackDatePrecision::day; }},
        {"precision by label", [](SlackState& st, const QString& t) { st.setSlackDatePrecisionText("Year", t); },
         [](SlackWorkspaceSettings& w) { w.datePrecision = SlackDatePrecision::year; }},
        {"unknown precision label", [](SlackState& st, const QString& t) { st.setSlackDatePrecisionText("Decade", t); },
         [](SlackWorkspaceSettings&) {}},
        {"start", [start](SlackState& st, const QString& t) { st.setSlackDateStartQml(start, t); },
         [start](SlackWorkspaceSettings& w) { w.dateStart = start; }},
        {"end", [end](SlackState& st, const QString& t) { st.setSlackDateEndQml(end, t); },
         [end](SlackWorkspaceSettings& w) { w.dateEnd = end; }},
        {"destination", [this](SlackState& st, const QString& t) { st.setSlackDownloadDestination(home.home() + "/Slack", t); },
         [this](SlackWorkspaceSettings& w) { w.downloadDestinationPath = home.home() + "/Slack"; }},
    };
    SlackWorkspaceSettings base = settingsFor("T1", "Acme");
    base.selectedChannelIDs = {"C1", "C2"};
    for (const Case& c : cases) {
        store({connection("T1", "Acme")}, {base});
        SlackState& st = make();
        c.edit(st, "T1");
        SlackWorkspaceSettings expected = base;
        c.expected(expected);
        EXPECT_EQ(st.workspaces().value("T1"), expected) << c.name;
        EXPECT_EQ(savedWorkspaces().value("T1"), expected) << c.name;

        // The same edit for a workspace without settings changes nothing.
        const int revision = st.revision();
        c.edit(st, "T-none");
        EXPECT_EQ(st.revision(), revision) << c.name;
        EXPECT_EQ(st.workspaces().keys(), QStringList{"T1"}) << c.name;
        EXPECT_EQ(savedWorkspaces().keys(), QStringList{"T1"}) << c.name;
    }
    EXPECT_TRUE(schedules.isEmpty());
}

TEST_F(SlackConnectOpsTest, FrequencySetsTheNextRunAndKeepsTheTimerInStep)
{
    SlackWorkspaceSettings acme = settingsFor("T1", "Acme");
    acme.lastAutoSyncError = "Slack: invalid auth";
    store({connection("T1", "Acme"), connection("T2", "Beta")}, {acme, settingsFor("T2", "Beta")});
    SlackState& st = make();

    st.setSlackAutoSyncFrequencyText("Daily", "T1");
    SlackWorkspaceSettings w = st.workspaces().value("T1");
    EXPECT_EQ(w.autoSyncFrequency, SlackAutoSyncFrequency::daily);
    EXPECT_EQ(w.nextSyncAt, slackAutoSyncNextDate(SlackAutoSyncFrequency::daily, now));
    EXPECT_EQ(w.nextSyncAt, now.addDays(1));
    EXPECT_EQ(w.lastAutoSyncError, QString("Slack: invalid auth"));
    EXPECT_EQ(savedWorkspaces().value("T1"), w);
    st.setSlackAutoSyncFrequency(SlackAutoSyncFrequency::hourly, "T2");
    EXPECT_EQ(schedules, (QList<bool>{true, true}));

    // Off: no next run, no stale error; the other workspace keeps the timer.
    st.setSlackAutoSyncFrequency(SlackAutoSyncFrequency::off, "T1");
    w = st.workspaces().value("T1");
    EXPECT_EQ(w.autoSyncFrequency, SlackAutoSyncFrequency::off);
    EXPECT_EQ(w.nextSyncAt, std::nullopt);
    EXPECT_EQ(w.lastAutoSyncError, std::nullopt);
    EXPECT_EQ(schedules.last(), true);
    // The last one off: the timer goes.
    st.setSlackAutoSyncFrequency(SlackAutoSyncFrequency::off, "T2");
    EXPECT_EQ(schedules.last(), false);

    // Without settings nothing is written, but the timer is still brought in step.
    const auto saved = savedWorkspaces();
    st.setSlackAutoSyncFrequency(SlackAutoSyncFrequency::weekly, "T-none");
    st.setSlackAutoSyncFrequencyText("Sometimes", "T1");
    EXPECT_EQ(savedWorkspaces(), saved);
    EXPECT_EQ(schedules, (QList<bool>{true, true, true, false, false}));
}

TEST_F(SlackConnectOpsTest, TheDestinationPanelOpensInTheCurrentFolderAndCancelKeepsIt)
{
    SlackWorkspaceSettings acme = settingsFor("T1", "Acme");
    acme.downloadDestinationPath = home.home() + "/Downloads";
    store({connection("T1", "Acme"), connection("T2", "Beta")}, {acme, settingsFor("T2", "Beta")});
    SlackState& st = make();

    prompter.folder.clear(); // cancelled
    st.chooseSlackDownloadDestination("T1");
    ASSERT_EQ(prompter.asked.size(), 1);
    const Prompt& panel = prompter.asked.first();
    EXPECT_EQ(panel.kind, Prompt::Kind::open);
    EXPECT_EQ(panel.title, "Choose where Slack files will be downloaded");
    EXPECT_EQ(panel.message, "Korvane will create a “Korvane Slack” folder inside this location.");
    EXPECT_EQ(panel.buttons.value(0), "Choose");
    EXPECT_EQ(panel.pick, Prompt::Pick::folders);
    EXPECT_FALSE(panel.multiple);
    EXPECT_TRUE(panel.createFolders);
    EXPECT_EQ(panel.folder, home.home() + "/Downloads");
    EXPECT_EQ(st.workspaces().value("T1"), acme);
    EXPECT_EQ(savedWorkspaces().value("T1"), acme);

    prompter.folder = home.home() + "/Archive";
    st.chooseSlackDownloadDestination("T2");
    EXPECT_EQ(prompter.asked.last().folder, ""); // no folder yet: the panel's own start
    EXPECT_EQ(st.workspaces().value("T2").downloadDestinationPath, home.home() + "/Archive");
    EXPECT_EQ(savedWorkspaces().value("T2").downloadDestinationPath, home.home() + "/Archive");
    EXPECT_EQ(st.workspaceInfo("T2").value("destinationShown").toString(), "~/Archive");
}
