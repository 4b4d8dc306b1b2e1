// A keyring that asks for its password or never answers must not hold the
// start: the state object starts without waiting for it, and the Slack
// connections and the bridge follow when the answers come.
#include "AppStateFixture.h"

#include "Model/Access/BridgeHTTP.h"
#include "Model/Access/MCPHTTPServer.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackState.h"
#include "Model/Slack/SlackStoredAccounts.h"
#include "Platform/Desktop/SecretStore.h"

#include <QElapsedTimer>

namespace {

// Holds every question until the test answers it; a synchronous question is
// a fault of the caller (it would block the main thread) and is recorded.
struct HeldKeyring : SecretStore {
    struct Question {
        QString account;
        QPointer<QObject> context;
        std::function<void(Lookup)> done;
    };
    QList<Question> lookups;
    QStringList waitedFor; // "service|account" of each synchronous call

    std::optional<QString> read(const QString& service, const QString& account) override
    {
        waitedFor << service + u'|' + account;
        return std::nullopt;
    }
    Lookup lookup(const QString& service, const QString& account) override
    {
        waitedFor << service + u'|' + account;
        return {Lookup::Status::unavailable, {}, QStringLiteral("held")};
    }
    Result write(const QString& service, const QString& account, const QString&) override
    {
        waitedFor << service + u'|' + account;
        return {false, QStringLiteral("held")};
    }
    Result remove(const QString& service, const QString& account) override
    {
        waitedFor << service + u'|' + account;
        return {false, QStringLiteral("held")};
    }
    void lookupLater(const QString&, const QString& account, QObject* context,
                     std::function<void(Lookup)> done) override
    {
        lookups.append({account, context, std::move(done)});
    }
    void writeLater(const QString&, const QString&, const QString&, QObject* context,
                    std::function<void(Result)> done) override
    {
        QMetaObject::invokeMethod(context, [done] { done({true, {}}); }, Qt::QueuedConnection);
    }

    // Answers the held questions (the secret by account; missing otherwise).
    void answer(const QMap<QString, QString>& secrets)
    {
        while (!lookups.isEmpty()) {
            const Question q = lookups.takeFirst();
            if (!q.context)
                continue;
            const auto it = secrets.find(q.account);
            q.done(it == secrets.end() ? Lookup{} : Lookup{Lookup::Status::found, *it, {}});
        }
    }
};

// The real bridge on a free port, so the test never meets a running Korvane.
struct FreePortBridge : MCPHTTPServer {
    using MCPHTTPServer::MCPHTTPServer;
    void start(const QString& binary, quint16) override { MCPHTTPServer::start(binary, 0); }
};

} // namespace

TEST_F(AppStateTest, TheStartDoesNotWaitForTheKeyringAndSlackAndTheBridgeFollowItsAnswer)
{
    Settings().setBool(SettingsKeys::httpEnabled, true);
    Settings().setTextList(QLatin1String(SlackKeychain::accountsKey), {"T1"});
    auto keyring = std::make_shared<HeldKeyring>();
    adjustServices = [keyring](AppServices& s) {
        s.secrets = keyring;
        s.slackKeychain = std::make_shared<SlackKeychain>(keyring, Settings());
        s.slack = std::make_shared<SlackStoredAccounts>(s.slackKeychain);
        s.makeHTTPServer = [keyring] {
            MCPHTTPServer::Options options;
            options.secrets = keyring;
            return std::make_unique<FreePortBridge>(options);
        };
    };
    QElapsedTimer clock;
    clock.start();
    AppState& st = start();
    QCoreApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(keyring->waitedFor, QStringList{});
    QStringList asked;
    for (const HeldKeyring::Question& q : keyring->lookups)
        asked << q.account;
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"T1", MCPHTTPServer::tokenAccount}));
    EXPECT_TRUE(st.slack()->connections().isEmpty());
    EXPECT_FALSE(st.bridge()->httpRunning());

    SlackConnection connection;
    connection.accessToken = "xoxp-held";
    connection.teamID = "T1";
    connection.teamName = "Held team";
    connection.userID = "U1";
    const QString token = BridgeHTTP::newToken();
    keyring->answer({{"T1", QString::fromUtf8(connection.toJson())}, {MCPHTTPServer::tokenAccount, token}});
    // The load then asks for the earlier single item, which is not there.
    keyring->answer({});

    EXPECT_EQ(st.slack()->connections().keys(), QStringList{"T1"});
    EXPECT_TRUE(st.slack()->workspaces().contains("T1"));
    ASSERT_TRUE(waitUntil([&] { return st.bridge()->httpRunning(); })) << "is korvane-mcp built beside the tests?";
    EXPECT_EQ(st.bridge()->httpToken(), token);
    EXPECT_EQ(keyring->waitedFor, QStringList{});
}
