#include "Model/Slack/SlackTokenProvider.h"
#include "Model/Slack/SlackKeychain.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/Slack/MemoryKeyring.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Answer = FakeSlackServer::Answer;
using Result = SlackResult<SlackConnection>;

const QDateTime clockStart = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

SlackConnection expiringIn(qint64 seconds, const QString& access = "a1", const QString& refresh = "r1")
{
    return {access, refresh, clockStart.addSecs(seconds), "T1", "Acme", "U1"};
}

Answer renewed(const char* access, const char* refresh)
{
    return FakeSlackServer::json({{"ok", true}, {"access_token", access}, {"refresh_token", refresh}, {"expires_in", 3600}});
}

// A caller of valid on its own thread, as the background tasks are; the
// test's thread keeps serving the fake Slack meanwhile.
class Caller {
public:
    Caller(SlackTokenProvider& provider, const SlackConnection& connection)
        : m_thread(QThread::create([this, &provider, connection] { m_result.emplace(provider.valid(connection)); }))
    {
        m_thread->start();
    }
    ~Caller() { m_thread->wait(); }
    Result result()
    {
        EXPECT_TRUE(waitUntil([this] { return m_thread->isFinished(); }));
        return m_result.value();
    }

private:
    std::optional<Result> m_result;
    std::unique_ptr<QThread> m_thread;
};

class SlackTokenProviderTest : public ::testing::Test {
protected:
    FakeSlackServer slack;
    QTemporaryDir dir;
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    Settings settings{dir.filePath("settings.json")};
    SlackKeychain keychain{keyring, settings};
    SlackTokenProvider provider{keychain, oauth()};

    SlackOAuth::Options oauth() const
    {
        SlackOAuth::Options o;
        o.apiBase = slack.apiBase();
        o.now = [] { return clockStart; };
        return o;
    }
    int refreshRequests() const { return int(slack.requestsTo("/api/oauth.v2.user.access").size()); }
    // What a later process reads from the keyring.
    std::optional<SlackConnection> stored(const QString& team = "T1")
    {
        const SlackKeychain::Connections all = SlackKeychain(keyring, settings).loadAll().connections;
        return all.contains(team) ? std::optional<SlackConnection>(all.value(team)) : std::nullopt;
    }
};

} // namespace

TEST_F(SlackTokenProviderTest, TokensWithFiveMinutesLeftOrNoExpiryAreHandedOutAsTheyAre)
{
    const SlackConnection tenMinutes = expiringIn(600);
    SlackConnection exactlyFive = expiringIn(300);
    exactlyFive.teamID = "T2";
    SlackConnection noExpiry = expiringIn(-3600);
    noExpiry.teamID = "T3";
    noExpiry.expiresAt.reset();

    for (const SlackConnection& c : {tenMinutes, exactlyFive, noExpiry}) {
        const Result r = provider.valid(c);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), c);
        EXPECT_EQ(provider.latest(c.teamID), c);
    }
    EXPECT_EQ(refreshRequests(), 0);
    EXPECT_TRUE(keyring->items.isEmpty());
}

TEST_F(SlackTokenProviderTest, AnExpiringTokenIsRenewedSavedAtOnceAndRememberedForTheOldCopy)
{
    for (const qint64 left : {qint64(240), qint64(-3600)}) {
        SCOPED_TRACE(left);
        FakeSlackServer fresh;
        SlackOAuth::Options o = oauth();
        o.apiBase = fresh.apiBase();
        SlackTokenProvider own(keychain, o);
        fresh.script("/api/oauth.v2.user.access", {renewed("a2", "r2")});
        const SlackConnection old = expiringIn(left);
        keychain.save(old);

        const Result r = own.valid(old);
        ASSERT_TRUE(r.ok()) << r.failure().description().toStdString();
        const SlackConnection expected{"a2", QString("r2"), clockStart.addSecs(3600), "T1", "Acme", "U1"};
        EXPECT_EQ(r.value(), expected);
        ASSERT_EQ(fresh.requestsTo("/api/oauth.v2.user.access").size(), 1);
        EXPECT_EQ(fresh.requestsTo("/api/oauth.v2.user.access")[0].field("refresh_token"), "r1");
        // In the keyring before the caller had it: a later process finds
        // the new pair, not the spent refresh token.
        EXPECT_EQ(stored(), expected);

        // The old copy again: the renewed one, without asking Slack.
        EXPECT_EQ(own.valid(old).value(), expected);
        EXPECT_EQ(fresh.requestsTo("/api/oauth.v2.user.access").size(), 1);
    }
}

TEST_F(SlackTokenProviderTest, CallersArrivingDuringARenewalShareIt)
{
    slack.script("/api/oauth.v2.user.access", {renewed("a2", "r2"), renewed("a3", "r3")});
    slack.holding = true;
    const SlackConnection old = expiringIn(60);

    Caller first(provider, old);
    ASSERT_TRUE(waitUntil([&] { return refreshRequests() == 1; }));
    Caller second(provider, old);
    ASSERT_TRUE(waitUntil([&] { return provider.waiting("T1") == 2; }));
    slack.release();

    const Result a = first.result();
    const Result b = second.result();
    ASSERT_TRUE(a.ok()) << a.failure().description().toStdString();
    ASSERT_TRUE(b.ok()) << b.failure().description().toStdString();
    EXPECT_EQ(a.value().accessToken, "a2");
    EXPECT_EQ(b.value(), a.value());
    EXPECT_EQ(refreshRequests(), 1);
    EXPECT_EQ(stored(), a.value());
    EXPECT_EQ(provider.waiting("T1"), 0);
}

// A busy Slack is not a lost session: the stored connection stays, nothing
// waits on the failed renewal and the next call tries again.
TEST_F(SlackTokenProviderTest, AServerErrorKeepsTheConnectionAndTheNextCallRetries)
{
    const SlackConnection old = expiringIn(60);
    keychain.save(old);
    slack.script("/api/oauth.v2.user.access", {Answer{503, "busy", {}}, renewed("a2", "r2")});

    const Result failed = provider.valid(old);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.failure(), SlackFailure(SlackSyncError::reconnectRequired()));
    EXPECT_EQ(stored(), old);
    EXPECT_EQ(provider.waiting("T1"), 0);
    EXPECT_FALSE(provider.latest("T1").has_value());

    const Result retried = provider.valid(old);
    ASSERT_TRUE(retried.ok());
    EXPECT_EQ(retried.value().accessToken, "a2");
    EXPECT_EQ(refreshRequests(), 2);
}

TEST_F(SlackTokenProviderTest, ARefusedRefreshTokenAsksToReconnectAndSavesNothing)
{
    const SlackConnection old = expiringIn(60);
    keychain.save(old);
    keyring->log.clear();
    slack.script("/api/oauth.v2.user.access",
                 {FakeSlackServer::json({{"ok", false}, {"error", "invalid_refresh_token"}})});

    const Result r = provider.valid(old);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure(), SlackFailure(SlackSyncError::reconnectRequired()));
    EXPECT_EQ(r.failure().description(), "Your Slack session expired. Reconnect Slack to continue syncing.");
    EXPECT_FALSE(keyring->log.join(' ').contains("write"));
}

TEST_F(SlackTokenProviderTest, ForgetCancelsTheRenewalInFlight)
{
    slack.script("/api/oauth.v2.user.access", {renewed("a2", "r2")});
    slack.holding = true;
    const SlackConnection old = expiringIn(60);
    provider.remember(old);

    Caller first(provider, old);
    ASSERT_TRUE(waitUntil([&] { return refreshRequests() == 1; }));
    Caller second(provider, old);
    ASSERT_TRUE(waitUntil([&] { return provider.waiting("T1") == 2; }));

    provider.forget(std::nullopt); // no team: nothing happens
    EXPECT_EQ(provider.waiting("T1"), 2);
    provider.forget(QString("T1"));
    for (Caller* c : {&first, &second}) {
        const Result r = c->result();
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.failure().isCancellation()) << r.failure().description().toStdString();
    }
    EXPECT_FALSE(provider.latest("T1").has_value());
    EXPECT_FALSE(stored().has_value()); // a disconnected workspace is not written back

    // The next call starts afresh from the connection it is given (the
    // cancelled request is never answered).
    slack.holding = false;
    const SlackConnection other = expiringIn(60, "a9", "r9");
    const Result again = provider.valid(other);
    ASSERT_TRUE(again.ok()) << again.failure().description().toStdString();
    EXPECT_EQ(again.value().accessToken, "a2");
    EXPECT_EQ(slack.requestsTo("/api/oauth.v2.user.access").last().field("refresh_token"), "r9");
}
