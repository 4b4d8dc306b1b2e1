#include "Model/Slack/SlackStoredAccounts.h"
#include "Model/Slack/SlackWorkspaceStore.h"
#include "tests/Slack/MemoryKeyring.h"
#include "tests/support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2025, 3, 15), QTime(10, 30), Qt::UTC);

SlackConnection workspaceConnection(const QString& team, const QString& name = "Acme")
{
    return {"xoxp", std::nullopt, std::nullopt, team, name, "U-" + team};
}

QMap<QString, SlackConnection> connections(std::initializer_list<SlackConnection> list)
{
    QMap<QString, SlackConnection> out;
    for (const SlackConnection& c : list)
        out.insert(c.teamID, c);
    return out;
}

class SlackWorkspaceStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Settings settings{dir.filePath("settings.json")};

    QJsonObject document() const { return settings.object(SlackWorkspaceStore::documentKey).toObject(); }
    void storeDocument(const QJsonObject& workspaces)
    {
        settings.setValue(SlackWorkspaceStore::documentKey,
                          QJsonObject{{"schemaVersion", 2}, {"workspaces", workspaces}});
    }
    void setLegacyKeys(bool withScopes)
    {
        settings.setTextList("korvane.slack.selectedChannels", {"C1", "C2"});
        settings.setText("korvane.slack.downloadDestination", "/home/me/Slack");
        settings.setText("korvane.slack.datePrecision", "Month");
        settings.setReal("korvane.slack.dateStart", 1704067200); // 2024-01-01 since 1970
        settings.setReal("korvane.slack.dateEnd", 0);            // not set: now
        settings.setReal("korvane.slack.lastSync", 1710000000.5);
        if (withScopes)
            settings.setReal("korvane.slack.dmScopesGranted", 2);
    }
};

} // namespace

TEST_F(SlackWorkspaceStoreTest, RecordWithOnlyTeamIDTakesDefaults)
{
    const auto s = SlackWorkspaceSettings::fromJson({{"teamID", "T1"}, {"lastSync", QJsonValue()}}, now);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->teamName, "Slack");
    EXPECT_EQ(s->userID, "");
    EXPECT_TRUE(s->selectedChannelIDs.isEmpty());
    EXPECT_EQ(s->downloadDestinationPath, std::nullopt);
    EXPECT_EQ(s->datePrecision, SlackDatePrecision::all);
    EXPECT_EQ(s->dateStart, QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC));
    EXPECT_EQ(s->dateEnd, now);
    EXPECT_EQ(s->lastSync, std::nullopt);
    EXPECT_EQ(s->scopeVersion, 2);
    EXPECT_EQ(s->autoSyncFrequency, SlackAutoSyncFrequency::off);
}

TEST_F(SlackWorkspaceStoreTest, RecordsThatDoNotRead)
{
    const QJsonObject bad[] = {
        {{"teamName", "no id"}},
        {{"teamID", 5}},
        {{"teamID", "T"}, {"datePrecision", "Week"}},
        {{"teamID", "T"}, {"autoSyncFrequency", "Yearly"}},
        {{"teamID", "T"}, {"selectedChannelIDs", "C1"}},
        {{"teamID", "T"}, {"selectedChannelIDs", QJsonArray{"C1", 2}}},
        {{"teamID", "T"}, {"dateStart", "2024-01-01"}},
        {{"teamID", "T"}, {"scopeVersion", 1.5}},
    };
    for (const QJsonObject& o : bad)
        EXPECT_EQ(SlackWorkspaceSettings::fromJson(o, now), std::nullopt) << QJsonDocument(o).toJson().constData();
}

TEST_F(SlackWorkspaceStoreTest, SettingsRoundTripThroughTheDocument)
{
    SlackWorkspaceSettings full = SlackWorkspaceSettings::make(workspaceConnection("T1"), nullptr, now);
    full.selectedChannelIDs = {"C2", "C1"};
    full.downloadDestinationPath = "/home/me/Slack";
    full.datePrecision = SlackDatePrecision::day;
    full.lastSync = now.addSecs(-60);
    full.autoSyncFrequency = SlackAutoSyncFrequency::weekly;
    full.nextSyncAt = now.addDays(7);
    full.lastAutoSyncAt = now.addMSecs(-1500);
    full.lastAutoSyncError = "Slack: request failed 500";
    SlackWorkspaceSettings bare = SlackWorkspaceSettings::make(workspaceConnection("T2"), nullptr, now);

    SlackWorkspaceStore::save({{"T1", full}, {"T2", bare}}, settings);
    const QJsonObject saved = document();
    EXPECT_EQ(saved.value("schemaVersion").toInt(), 2);
    const QJsonObject bareJson = saved.value("workspaces").toObject().value("T2").toObject();
    for (const char* key : {"downloadDestinationPath", "lastSync", "nextSyncAt", "lastAutoSyncAt", "lastAutoSyncError"})
        EXPECT_FALSE(bareJson.contains(key)) << key;
    // Dates count from 2001.
    EXPECT_DOUBLE_EQ(bareJson.value("dateEnd").toDouble(), double(now.toSecsSinceEpoch() - 978307200));

    const SlackWorkspaceStore::Stored back = SlackWorkspaceStore::read(settings, now);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.workspaces.value("T1"), full);
    EXPECT_EQ(back.workspaces.value("T2"), bare);
}

TEST_F(SlackWorkspaceStoreTest, LoadKeepsExactlyTheConnectedWorkspaces)
{
    SlackWorkspaceSettings kept = SlackWorkspaceSettings::make(workspaceConnection("T1", "Old name"), nullptr, now);
    kept.selectedChannelIDs = {"C9"};
    SlackWorkspaceStore::save({{"T1", kept}, {"T-gone", SlackWorkspaceSettings::make(workspaceConnection("T-gone"), nullptr, now)}},
                              settings);
    setLegacyKeys(true); // not used: the table is not empty

    const auto loaded = SlackWorkspaceStore::load(connections({workspaceConnection("T1", "New name"), workspaceConnection("T2")}), settings, now);
    EXPECT_EQ(loaded.keys(), (QStringList{"T1", "T2"}));
    EXPECT_EQ(loaded.value("T1").teamName, "New name");
    EXPECT_EQ(loaded.value("T1").selectedChannelIDs, QSet<QString>{"C9"});
    EXPECT_EQ(loaded.value("T2").scopeVersion, 2);
    EXPECT_TRUE(loaded.value("T2").selectedChannelIDs.isEmpty());
    EXPECT_EQ(document().value("workspaces").toObject().keys(), (QStringList{"T1", "T2"}));
}

TEST_F(SlackWorkspaceStoreTest, EarlierKeysAreTakenOverOnceForASingleWorkspace)
{
    struct Case {
        const char* name;
        bool withScopes;
        QList<SlackConnection> connected;
        bool legacyUsed;
        int scope;
    };
    const Case cases[] = {
        {"one workspace", true, {workspaceConnection("T1")}, true, 2},
        {"without the scope key", false, {workspaceConnection("T1")}, true, 0},
        {"two workspaces", true, {workspaceConnection("T1"), workspaceConnection("T2")}, false, 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        settings = Settings(caseDir.filePath("settings.json"));
        setLegacyKeys(c.withScopes);
        QMap<QString, SlackConnection> map;
        for (const SlackConnection& conn : c.connected)
            map.insert(conn.teamID, conn);
        const auto loaded = SlackWorkspaceStore::load(map, settings, now);
        const SlackWorkspaceSettings& s = loaded.first();
        EXPECT_EQ(s.scopeVersion, c.scope) << c.name;
        if (c.legacyUsed) {
            EXPECT_EQ(s.selectedChannelIDs, (QSet<QString>{"C1", "C2"})) << c.name;
            EXPECT_EQ(s.downloadDestinationPath, "/home/me/Slack") << c.name;
            EXPECT_EQ(s.datePrecision, SlackDatePrecision::month) << c.name;
            EXPECT_EQ(s.dateStart.toSecsSinceEpoch(), 1704067200) << c.name; // 1970-based
            EXPECT_EQ(s.dateEnd, now) << c.name;
            EXPECT_EQ(s.lastSync->toMSecsSinceEpoch(), 1710000000500) << c.name;
        } else {
            EXPECT_TRUE(s.selectedChannelIDs.isEmpty()) << c.name;
            EXPECT_EQ(s.dateStart, SlackWorkspaceSettings::oneYearBefore(now)) << c.name;
        }
        EXPECT_FALSE(document().isEmpty()) << c.name;
    }

}

TEST_F(SlackWorkspaceStoreTest, EarlierKeysAreReadOnlyOnce)
{
    setLegacyKeys(true);
    EXPECT_EQ(SlackWorkspaceStore::load(connections({workspaceConnection("T1")}), settings, now).value("T1").selectedChannelIDs,
              (QSet<QString>{"C1", "C2"}));
    // The workspace goes away and a new one is the only one: it starts fresh.
    SlackWorkspaceStore::load({}, settings, now);
    const auto again = SlackWorkspaceStore::load(connections({workspaceConnection("T3")}), settings, now);
    EXPECT_TRUE(again.value("T3").selectedChannelIDs.isEmpty());
    EXPECT_EQ(again.value("T3").scopeVersion, 2);
}

TEST_F(SlackWorkspaceStoreTest, OneBadRecordKeepsTheOthersAndTheDocumentIsSetAside)
{
    SlackWorkspaceSettings good = SlackWorkspaceSettings::make(workspaceConnection("T1"), nullptr, now);
    good.selectedChannelIDs = {"C1"};
    good.downloadDestinationPath = "/data/slack";
    const QJsonObject badRecord{{"teamID", "T2"}, {"datePrecision", "Fortnight"}, {"selectedChannelIDs", QJsonArray{"C7"}}};
    storeDocument({{"T1", good.toJson()}, {"T2", badRecord}});
    const QJsonValue original = settings.object(SlackWorkspaceStore::documentKey);

    const auto loaded = SlackWorkspaceStore::load(connections({workspaceConnection("T1"), workspaceConnection("T2")}), settings, now);
    EXPECT_EQ(loaded.value("T1"), good);
    EXPECT_TRUE(loaded.value("T2").selectedChannelIDs.isEmpty()); // made again
    EXPECT_EQ(settings.object(SlackWorkspaceStore::setAsideKey), original);
    EXPECT_TRUE(SlackWorkspaceStore::read(settings, now).complete);

    // A document that is not one at all is set aside the same way.
    settings.setValue(SlackWorkspaceStore::documentKey, "garbage");
    const auto rebuilt = SlackWorkspaceStore::load(connections({workspaceConnection("T1")}), settings, now);
    EXPECT_EQ(rebuilt.keys(), QStringList{"T1"});
    EXPECT_EQ(settings.object(SlackWorkspaceStore::setAsideKey), QJsonValue("garbage"));
}

TEST_F(SlackWorkspaceStoreTest, SilentKeyringLeavesTheSettingsAlone)
{
    auto keyring = std::make_shared<MemoryKeyring>();
    auto keychain = std::make_shared<SlackKeychain>(keyring, settings);
    keychain->save(workspaceConnection("T1"));
    SlackWorkspaceSettings chosen = SlackWorkspaceSettings::make(workspaceConnection("T1"), nullptr, now);
    chosen.selectedChannelIDs = {"C1"};
    SlackWorkspaceStore::save({{"T1", chosen}}, settings);
    const QJsonValue before = settings.object(SlackWorkspaceStore::documentKey);

    keyring->silent = true;
    SlackStoredAccounts accounts(std::make_shared<SlackKeychain>(keyring, settings));
    const QVariantMap connected = accounts.loadConnections();
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_FALSE(accounts.connectionsProblem().isEmpty());
    const QVariantMap workspaces = accounts.loadWorkspaces(connected, settings);
    ASSERT_TRUE(workspaces.contains("T1")); // not dropped for want of a workspaceConnection
    EXPECT_EQ(workspaces.value("T1").value<SlackWorkspaceSettings>().selectedChannelIDs, QSet<QString>{"C1"});
    EXPECT_EQ(settings.object(SlackWorkspaceStore::documentKey), before);

    // With the keyring answering, the same reader gives connections and their settings.
    keyring->silent = false;
    const QVariantMap later = accounts.loadConnections();
    EXPECT_TRUE(accounts.connectionsProblem().isEmpty());
    ASSERT_EQ(later.keys(), QStringList{"T1"});
    EXPECT_EQ(later.value("T1").value<SlackConnection>(), workspaceConnection("T1"));
    EXPECT_EQ(accounts.loadWorkspaces(later, settings).value("T1").value<SlackWorkspaceSettings>().selectedChannelIDs,
              QSet<QString>{"C1"});
}
