/*
 * Checks how SlackKeychain keeps Slack connections as JSON items in a keyring, beside a list of
 * workspace IDs in settings. The fixture owns one keyring and one settings file, and a
 * SlackKeychain built on them plays a fresh process, so whatever a second instance loads must have
 * passed through that shared state. Tests seed or read the keyring's items directly, switch
 * refuseWrites or silent to provoke failures, and then compare the loaded connections with the
 * items and the list left behind.
 */
#include "Model/Slack/SlackKeychain.h"
#include "tests/Slack/MemoryKeyring.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The team ID also feeds the name and the user, so T1 gives "Acme T1" and "UT1". Tests that write
// one workspace twice vary the token to see which copy won.
SlackConnection connectionWithToken(const QString& team, const QString& token = "xoxp-1")
{
    // The expiry ends in 123 ms, so a store that rounded to whole seconds would fail the equality
    // check after loading.
    return {token, QStringLiteral("xoxe-r"), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), team,
            "Acme " + team, "U" + team};
}

// The keychain's load, waited for, or asked without waiting (as at start-up).
SlackKeychain::Load loadWaitingOrNot(SlackKeychain& keychain, bool later)
{
    if (!later)
        return keychain.loadAll();
    QObject asker;
    // Stays empty until the callback runs, which lets the wait tell no answer from an answer
    // without connections.
    std::optional<SlackKeychain::Load> got;
    keychain.loadAllLater(&asker, [&](SlackKeychain::Load l) { got = l; });
    waitUntil([&] { return got.has_value(); }, 5000);
    // If the wait gives up, the caller gets a Load with keyringAnswered false and an error text
    // instead of reading an empty optional.
    return got.value_or(SlackKeychain::Load{{}, false, QStringLiteral("no answer came")});
}

class SlackKeychainTest : public ::testing::Test {
protected:
    // Must stay above settings: members are initialised in declaration order, and settings takes
    // its path from this directory.
    QTemporaryDir dir;
    // Held here as well as by the keychains, so a test can inspect the items after the instance
    // that wrote them is gone.
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    Settings settings{dir.filePath("settings.json")};

    // A fresh process: nothing in memory, the same keyring and settings.
    SlackKeychain process() { return SlackKeychain(keyring, settings); }
    // A list missing from settings reads as an empty one.
    QStringList listed() const { return settings.textList(SlackKeychain::accountsKey).value_or(QStringList{}); }
};

} // namespace

TEST_F(SlackKeychainTest, SavedConnectionsLoadInALaterProcessAndAreCached)
{
    SlackConnection plain{"xoxp-2", std::nullopt, std::nullopt, "T2", "Beta", "U2"};
    {
        SlackKeychain first = process();
        // If this empty result were cached and left unchanged by save, the load after the two
        // saves would still be empty.
        EXPECT_TRUE(first.loadAll().connections.isEmpty());
        EXPECT_TRUE(first.save(connectionWithToken("T1")).ok);
        EXPECT_TRUE(first.save(plain).ok);
        EXPECT_EQ(first.loadAll().connections.keys(), (QStringList{"T1", "T2"})); // from memory
    }
    // Without a refresh token and expiry, the JSON has neither key.
    const QJsonObject stored = QJsonDocument::fromJson(keyring->items.value("T2").toUtf8()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(stored.keys(), (QStringList{"accessToken", "teamID", "teamName", "userID"}));
    EXPECT_FALSE(keyring->items.value("T2").contains(' ')); // compact
    // The expiry counts from 2001.
    const QJsonObject withExpiry = QJsonDocument::fromJson(keyring->items.value("T1").toUtf8()).object();
    // 978307200 is the Unix time of the start of 2001 in UTC, so the stored number is
    // 721692800.123, with the milliseconds in the fraction.
    EXPECT_DOUBLE_EQ(withExpiry.value("expiresAt").toDouble(), 1700000000.123 - 978307200);

    SlackKeychain later = process();
    const SlackKeychain::Load load = later.loadAll();
    EXPECT_TRUE(load.keyringAnswered);
    EXPECT_EQ(load.connections.value("T1"), connectionWithToken("T1"));
    EXPECT_EQ(load.connections.value("T2"), plain);

    keyring->log.clear();
    EXPECT_EQ(later.loadAll().connections.size(), 2);
    EXPECT_TRUE(keyring->log.isEmpty()); // the second load asks nothing
}

// The old item may go only after the new one is written; otherwise a refused write would lose the
// stored token.
TEST_F(SlackKeychainTest, EarlierSingleItemMovesToItsWorkspace)
{
    struct Case {
        const char* name;
        QMap<QString, QString> before;
        bool refuseWrites;
        QStringList itemsAfter;
        QString tokenLoaded;
    };
    // Both texts belong to team T1 and differ only in the token, so the loaded token tells which
    // item was used.
    const QString legacy = QString::fromUtf8(connectionWithToken("T1", "old-item").toJson());
    const QString perTeam = QString::fromUtf8(connectionWithToken("T1", "per-team").toJson());
    const Case cases[] = {
        {"only the earlier item", {{"connection", legacy}}, false, {"T1"}, "old-item"},
        {"the earlier item wins", {{"connection", legacy}, {"T1", perTeam}}, false, {"T1"}, "old-item"},
        // When the new item cannot be written, the old one stays for the next start.
        {"write refused", {{"connection", legacy}}, true, {"connection"}, "old-item"},
    };
    for (const bool later : {false, true})
        for (const Case& c : cases) {
            // Six runs share the fixture, so items, write flag and list are set again for each. T1
            // is listed only when the case starts with such an item.
            keyring->items = c.before;
            keyring->refuseWrites = c.refuseWrites;
            settings.setTextList(SlackKeychain::accountsKey,
                                 c.before.contains("T1") ? QStringList{"T1"} : QStringList{});
            SlackKeychain keychain = process();
            const SlackKeychain::Load load = loadWaitingOrNot(keychain, later);
            // Holds for the refused write too: the connection is usable under T1 while its item
            // still has the earlier name.
            EXPECT_EQ(load.connections.keys(), QStringList{"T1"}) << c.name << later;
            EXPECT_EQ(load.connections.value("T1").accessToken, c.tokenLoaded) << c.name << later;
            EXPECT_EQ(keyring->items.keys(), c.itemsAfter) << c.name << later;
            if (!c.refuseWrites)
                EXPECT_EQ(keyring->items.value("T1"), legacy) << c.name << later;
        }
}

// The item named OTHER comes back as T7, the teamID in its JSON. T8 is not JSON and T9 lacks a
// userID, but neither keeps T7 from loading.
TEST_F(SlackKeychainTest, ConnectionIsFiledUnderTheTeamInsideItsData)
{
    keyring->items = {{"OTHER", QString::fromUtf8(connectionWithToken("T7").toJson())}, {"T8", "{not json"},
                      {"T9", R"({"accessToken":"a","teamID":"T9","teamName":"n"})"}};
    settings.setTextList(SlackKeychain::accountsKey, {"OTHER", "T8", "T9"});
    const SlackKeychain::Load load = process().loadAll();
    EXPECT_EQ(load.connections.keys(), QStringList{"T7"});
    // Unreadable items are skipped and left in the keyring.
    EXPECT_TRUE(keyring->items.contains("T8"));
    EXPECT_TRUE(keyring->items.contains("T9"));
}

TEST_F(SlackKeychainTest, RefusedSaveKeepsTheStoredConnection)
{
    SlackKeychain keychain = process();
    ASSERT_TRUE(keychain.save(connectionWithToken("T1", "first")).ok);
    keyring->refuseWrites = true;
    const SecretStore::Result refused = keychain.save(connectionWithToken("T1", "second"));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.isEmpty());
    // Replaced in place or not at all: never removed first.
    EXPECT_FALSE(keyring->log.contains("remove T1"));
    EXPECT_EQ(SlackConnection::fromJson(keyring->items.value("T1").toUtf8())->accessToken, "first");
    // Asks the same keychain, so a save that changed the cached connection before the write
    // succeeded would show "second" here.
    EXPECT_EQ(keychain.loadAll().connections.value("T1").accessToken, "first");
}

TEST_F(SlackKeychainTest, SilentKeyringIsReportedNotTakenForEmpty)
{
    for (const bool later : {false, true}) {
        // T1 has its own item and T2 sits in the earlier single item, so one unanswered load puts
        // both the list and the move to the test.
        keyring->items = {{"T1", QString::fromUtf8(connectionWithToken("T1").toJson())},
                          {"connection", QString::fromUtf8(connectionWithToken("T2").toJson())}};
        settings.setTextList(SlackKeychain::accountsKey, {"T1"});
        keyring->silent = true;
        SlackKeychain keychain = process();
        const SlackKeychain::Load load = loadWaitingOrNot(keychain, later);
        EXPECT_FALSE(load.keyringAnswered) << later;
        EXPECT_FALSE(load.error.isEmpty()) << later;
        EXPECT_EQ(listed(), QStringList{"T1"}) << later;              // nothing forgotten
        EXPECT_TRUE(keyring->items.contains("connection")) << later; // nothing migrated

        // Nothing was cached: once the keyring answers, everything is there.
        keyring->silent = false;
        const SlackKeychain::Load again = loadWaitingOrNot(keychain, later);
        EXPECT_TRUE(again.keyringAnswered) << later;
        EXPECT_EQ(again.connections.keys(), (QStringList{"T1", "T2"})) << later;
    }
}

TEST_F(SlackKeychainTest, ClearForgetsTheWorkspace)
{
    SlackKeychain keychain = process();
    keychain.save(connectionWithToken("T1"));
    keychain.save(connectionWithToken("T2"));
    EXPECT_TRUE(keychain.clear("T1").ok);
    EXPECT_TRUE(keychain.clear("T404").ok); // nothing there: nothing to report
    EXPECT_EQ(keychain.loadAll().connections.keys(), QStringList{"T2"});
    EXPECT_EQ(keyring->items.keys(), QStringList{"T2"});
    EXPECT_EQ(listed(), QStringList{"T2"});

    // A keyring that cannot remove the item keeps it listed for the next start.
    keyring->silent = true;
    EXPECT_FALSE(keychain.clear("T2").ok);
    // This process no longer offers T2 although its removal failed, so the loaded connections and
    // the list differ here.
    EXPECT_TRUE(keychain.loadAll().connections.isEmpty());
    EXPECT_EQ(listed(), QStringList{"T2"});
}

TEST(SlackConnection, JsonNeedsItsFourTextsAndTypedOptionals)
{
    // In turn: no userID, a numeric teamID, a textual expiry, a numeric refresh token, and an
    // array instead of an object. An optional value may be missing, but one of the wrong type
    // rejects the whole connection.
    const QByteArray bad[] = {
        R"({"accessToken":"a","teamID":"T","teamName":"n"})",
        R"({"accessToken":"a","teamID":5,"teamName":"n","userID":"U"})",
        R"({"accessToken":"a","teamID":"T","teamName":"n","userID":"U","expiresAt":"soon"})",
        R"({"accessToken":"a","teamID":"T","teamName":"n","userID":"U","refreshToken":1})",
        "[]",
    };
    for (const QByteArray& json : bad)
        EXPECT_EQ(SlackConnection::fromJson(json), std::nullopt) << json.constData();
    const auto ok = SlackConnection::fromJson(R"({"userID":"U","teamName":"n","teamID":"T","accessToken":"a","expiresAt":0.5})");
    ASSERT_TRUE(ok.has_value());
    // 0.5 seconds after the start of 2001 gives 500 ms. The keys came in another order and without
    // refreshToken, and neither matters.
    EXPECT_EQ(ok->expiresAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
}
