/*
 * Takes SlackOAuth through the stages of a sign-in: making a PKCE pair, building the authorize
 * URL, reading the callback, exchanging the code, and later refreshing the tokens. The first three
 * are checked as plain calls, while exchange and refresh send requests to a FakeSlackServer that
 * gives prepared answers and records what it was asked. The options passed to them name that
 * server and freeze the clock, so expiries compare exactly. Failures are told apart by their text
 * and by whether they hold a Slack error or a platform error. Tests that need a known client ID
 * set an environment variable, which a guard object restores.
 */
#include "Model/Slack/SlackOAuth.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Answer = FakeSlackServer::Answer;
using Items = QList<QPair<QString, QString>>;

// The moment that options() reports as now. An expires_in of 600 must therefore give exactly
// clock0 plus 600 seconds, with no tolerance in the comparison.
const QDateTime clock0 = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// The example of RFC 7636, appendix B.
const unsigned char rfcOctets[32] = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                                     22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
// The 32 octets above in Base64url without padding: 256 bits at 6 bits a character make 43
// characters.
const char rfcVerifier[] = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// The SHA-256 digest of the verifier's characters, not of the 32 octets, in the same encoding.
const char rfcChallenge[] = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

QString described(const SlackFailure& f)
{
    return f.description();
}

class SlackOAuthTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the requests recorded here belong to one
    // test.
    FakeSlackServer slack;

    // Sends requests to the fixture's server and fixes the time. Tests that start a server of
    // their own take these options and replace apiBase.
    SlackOAuth::Options options() const
    {
        SlackOAuth::Options o;
        o.apiBase = slack.apiBase();
        o.now = [] { return clock0; };
        return o;
    }

    // Slack's token method, which accepts a verifier only when its S256
    // challenge is the one the browser carried to the authorize page.
    void tokenMethodChecking(const QString& challenge, const QJsonObject& granted)
    {
        // The handler runs when a request arrives, after this method has returned, so it captures
        // the challenge and the answer by value.
        slack.respond("/api/oauth.v2.user.access", [challenge, granted](const FakeSlackServer::Request& r) {
            // Repeats the S256 step on the server's side. A 32-byte digest in plain Base64 ends in
            // one "=", which has to be left off or it could not equal a 43-character challenge.
            const QByteArray digest = QCryptographicHash::hash(r.field("code_verifier").toUtf8(),
                                                               QCryptographicHash::Sha256);
            const QString expected = QString::fromLatin1(
                digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            // A wrong code and a wrong verifier get the same refusal, so the exchange succeeds
            // only when both fit.
            if (r.field("code") != "the-code" || expected != challenge)
                return FakeSlackServer::json({{"ok", false}, {"error", "invalid_grant"}});
            return FakeSlackServer::json(granted);
        });
    }
};

// Puts KORVANE_SLACK_CLIENT_ID back when the scope ends, also when an ASSERT leaves the test
// early. qgetenv gives an empty array both for an unset and for an empty variable, so m_wasSet
// keeps the two apart. Create the guard before the first qputenv, or it will save the test's own
// value.
class ClientIDEnvironment {
public:
    ClientIDEnvironment() : m_saved(qgetenv("KORVANE_SLACK_CLIENT_ID")), m_wasSet(qEnvironmentVariableIsSet("KORVANE_SLACK_CLIENT_ID")) {}
    ~ClientIDEnvironment()
    {
        if (m_wasSet)
            qputenv("KORVANE_SLACK_CLIENT_ID", m_saved);
        else
            qunsetenv("KORVANE_SLACK_CLIENT_ID");
    }

private:
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace

TEST(SlackOAuthPKCE, VerifierIsBase64urlOf32RandomBytesAndChallengeIsItsS256)
{
    // With the RFC's octets as the random source the pair is fully determined, so both halves can
    // be compared literally. The source is handed a buffer and a byte count, and returns whether
    // it could fill the buffer.
    const auto rfc = SlackOAuth::makePKCE([](unsigned char* bytes, int count) {
        EXPECT_EQ(count, 32);
        std::memcpy(bytes, rfcOctets, sizeof rfcOctets);
        return true;
    });
    ASSERT_TRUE(rfc.ok());
    EXPECT_EQ(rfc->verifier, rfcVerifier);
    EXPECT_EQ(rfc->challenge, rfcChallenge);

    // The default random source cannot be predicted, so its pairs are checked by shape, by the
    // link between verifier and challenge, and by differing from one another.
    const auto a = SlackOAuth::makePKCE();
    const auto b = SlackOAuth::makePKCE();
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    // One pattern fits both halves: the verifier encodes 32 random bytes and the challenge a
    // 32-byte digest, so each has 43 characters without padding.
    const QRegularExpression shape("^[A-Za-z0-9_-]{43}$");
    EXPECT_TRUE(shape.match(a->verifier).hasMatch()) << a->verifier.toStdString();
    EXPECT_TRUE(shape.match(a->challenge).hasMatch()) << a->challenge.toStdString();
    EXPECT_EQ(a->challenge, SlackOAuth::codeChallenge(a->verifier));
    EXPECT_NE(a->verifier, b->verifier);
}

TEST(SlackOAuthPKCE, AFailingRandomSourceStopsTheSignInWithoutAWeakerVerifier)
{
    // A source that returns false must fail the whole call; the buffer it left unfilled must not
    // end up encoded as a verifier.
    const auto pkce = SlackOAuth::makePKCE([](unsigned char*, int) { return false; });
    ASSERT_FALSE(pkce.ok());
    // slack() returns a pointer that can be null, so it is asserted before the next line reads
    // through it.
    ASSERT_NE(pkce.failure().slack(), nullptr);
    EXPECT_EQ(pkce.failure().slack()->kind(), SlackSyncError::Kind::oauth);
}

// resolveClientID takes the environment and build values as arguments, so their precedence fits in
// a table that leaves the process alone. clientID, which reads the real environment, is checked
// after that.
TEST(SlackOAuthClientID, FirstNonEmptyOfEnvironmentBuildAndDefault)
{
    const QString builtIn = SlackOAuth::builtInClientID;
    struct Case {
        std::optional<QString> environment;
        QString build;
        QString expected;
    } cases[] = {
        {"111.env", "222.build", "111.env"},
        {"", "222.build", "222.build"}, // empty counts as absent
        {std::nullopt, "222.build", "222.build"},
        {"", "", builtIn},
        {" ", "222.build", " "}, // nothing is trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlackOAuth::resolveClientID(c.environment, c.build), c.expected)
            << c.environment.value_or("<unset>").toStdString() << " / " << c.build.toStdString();

    ClientIDEnvironment restore;
    qputenv("KORVANE_SLACK_CLIENT_ID", "999.from-env");
    EXPECT_EQ(SlackOAuth::clientID(), "999.from-env");
    qunsetenv("KORVANE_SLACK_CLIENT_ID");
    // This value can differ between builds, so it is noted here and compared with the result for
    // an empty variable instead of with a literal.
    const QString withoutEnvironment = SlackOAuth::clientID();
    qputenv("KORVANE_SLACK_CLIENT_ID", "");
    EXPECT_EQ(SlackOAuth::clientID(), withoutEnvironment);
}

TEST(SlackOAuthAuthorize, QueryCarriesTheItemsInOrder)
{
    // The state contains characters that have a meaning in a query. An "&" written unescaped would
    // cut it to "st" and begin another item, and the comparison below would fail.
    const auto url = SlackOAuth::authorizeURL("st&=+ate", "chal", QString("123.456"));
    ASSERT_TRUE(url.ok()) << described(url.failure()).toStdString();
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "slack.com");
    EXPECT_EQ(url->path(), "/oauth/v2/authorize");

    Items items;
    // Collected as a list of pairs, because the comparison covers the order and the number of
    // items as well as their values.
    for (const auto& item : QUrlQuery(url.value()).queryItems(QUrl::FullyDecoded))
        items << item;
    EXPECT_EQ(items, (Items{{"client_id", "123.456"},
                           {"user_scope", "files:read,channels:read,groups:read,im:read,mpim:read,users:read"},
                           {"redirect_uri", "korvane://slack-callback"},
                           {"state", "st&=+ate"},
                           {"code_challenge", "chal"},
                           {"code_challenge_method", "S256"}}));
    // Scopes are joined without spaces and stay readable.
    EXPECT_TRUE(url->toEncoded().contains("user_scope=files:read,channels:read,"));
}

TEST(SlackOAuthAuthorize, EmptyClientIDOrUnusablePageFailWithTheirTexts)
{
    // The empty ID is passed explicitly, and it is an error rather than a request to look for an
    // ID elsewhere.
    const auto noID = SlackOAuth::authorizeURL("s", "c", QString(""));
    ASSERT_FALSE(noID.ok());
    EXPECT_EQ(described(noID.failure()),
              "Slack File Sync needs a Slack Client ID. Package Korvane with KORVANE_SLACK_CLIENT_ID set.");

    // The client ID is usable this time, so the failure comes from the page given as the last
    // argument, which has neither scheme nor host.
    const auto badPage = SlackOAuth::authorizeURL("s", "c", QString("1.2"), QUrl("not a page"));
    ASSERT_FALSE(badPage.ok());
    EXPECT_EQ(described(badPage.failure()), "The Slack authorization URL is invalid.");
}

TEST(SlackOAuthCallback, ChecksSchemeErrorStateAndCodeInThatOrder)
{
    struct Case {
        const char* url;
        const char* outcome; // the code, or the failure's text
    } cases[] = {
        {"korvane://slack-callback?code=abc&state=S1", "abc"},
        {"korvane://slack-callback?state=S1&code=a%2Bb%20c", "a+b c"},
        {"other://slack-callback?code=abc&state=S1", "Slack returned an invalid callback."},
        {"korvane://search?code=abc&state=S1", "Slack returned an invalid callback."},
        {"korvane://slack-callback?error=access_denied&state=S1", "Slack authorization failed: access denied."},
        // The error is looked at before the state.
        {"korvane://slack-callback?error=invalid_team_for_non_distributed_app&state=WRONG",
         "Slack authorization failed: invalid team for non distributed app."},
        {"korvane://slack-callback?error=&state=S1&code=abc", "abc"}, // an empty error is no error
        {"korvane://slack-callback", "Slack authorization could not be verified."},
        {"korvane://slack-callback?code=abc", "Slack authorization could not be verified."},
        {"korvane://slack-callback?code=abc&state=S2", "Slack authorization could not be verified."},
        {"korvane://slack-callback?code=abc&state", "Slack authorization could not be verified."},
        {"korvane://slack-callback?state=S1", "Slack did not return an authorization code."},
        {"korvane://slack-callback?state=S1&code=", "Slack did not return an authorization code."},
    };
    for (const Case& c : cases) {
        const auto code = SlackOAuth::callback(QUrl(QString::fromUtf8(c.url)), "S1");
        // One column serves both results: the code on success, the failure's text otherwise. A row
        // that succeeds or fails unexpectedly therefore shows up as a mismatch too.
        EXPECT_EQ(code.ok() ? code.value() : described(code.failure()), QString::fromUtf8(c.outcome)) << c.url;
        if (!code.ok()) {
            ASSERT_NE(code.failure().slack(), nullptr) << c.url;
            EXPECT_EQ(code.failure().slack()->kind(), SlackSyncError::Kind::oauth) << c.url;
        }
    }
}

TEST_F(SlackOAuthTest, ExchangeSendsTheVerifierAndChecksIdentity)
{
    ClientIDEnvironment restore;
    // authorizeURL is called without an ID below, and exchange takes none either, so both get
    // 123.456 from here.
    qputenv("KORVANE_SLACK_CLIENT_ID", "123.456");
    const auto pkce = SlackOAuth::makePKCE();
    ASSERT_TRUE(pkce.ok());
    const auto url = SlackOAuth::authorizeURL("S1", pkce->challenge);
    ASSERT_TRUE(url.ok());
    // The server receives the challenge as it stands in the authorize URL, not the one in pkce. A
    // URL that carried a wrong challenge would therefore make the exchange fail.
    tokenMethodChecking(QUrlQuery(url.value()).queryItemValue("code_challenge"),
                        {{"ok", true},
                         {"access_token", "xoxe.xoxp-new"},
                         {"refresh_token", "xoxe-1-r"},
                         {"expires_in", 43200},
                         {"team", QJsonObject{{"id", "T-from-exchange"}}},
                         {"authed_user", QJsonObject{{"id", "U-from-exchange"}}}});
    // These ids differ from the ones in the token answer, so the connection shows which source
    // wins: T1 and U1 from auth.test.
    slack.script("/api/auth.test",
                 {FakeSlackServer::json({{"ok", true}, {"team", "Acme"}, {"team_id", "T1"}, {"user_id", "U1"}})});

    const auto code = SlackOAuth::callback(QUrl("korvane://slack-callback?code=the-code&state=S1"), "S1");
    ASSERT_TRUE(code.ok());
    const auto connection = SlackOAuth::exchange(code.value(), pkce->verifier, options());
    ASSERT_TRUE(connection.ok()) << described(connection.failure()).toStdString();
    // The expiry is the frozen time plus the 43200 seconds granted, which is twelve hours.
    EXPECT_EQ(connection.value(),
              (SlackConnection{"xoxe.xoxp-new", QString("xoxe-1-r"), clock0.addSecs(43200), "T1", "Acme", "U1"}));

    const auto token = slack.requestsTo("/api/oauth.v2.user.access");
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token[0].method, "POST");
    EXPECT_EQ(token[0].contentType, "application/x-www-form-urlencoded");
    // The whole form is compared, so an extra, missing or reordered field fails here.
    EXPECT_EQ(token[0].form, (Items{{"client_id", "123.456"},
                                    {"code", "the-code"},
                                    {"code_verifier", pkce->verifier},
                                    {"redirect_uri", "korvane://slack-callback"},
                                    {"grant_type", "authorization_code"}}));
    // The token request names the client in its form and carries no Authorization header; the new
    // token first serves as a bearer token on auth.test.
    EXPECT_TRUE(token[0].authorization.isEmpty());
    const auto identity = slack.requestsTo("/api/auth.test");
    ASSERT_EQ(identity.size(), 1);
    EXPECT_EQ(identity[0].method, "GET");
    EXPECT_EQ(identity[0].authorization, "Bearer xoxe.xoxp-new");

    // Another verifier does not match the challenge: Slack refuses.
    const auto forged = SlackOAuth::exchange("the-code", SlackOAuth::makePKCE()->verifier, options());
    ASSERT_FALSE(forged.ok());
    // The code invalid_grant from the handler reaches the user's text with its underscore turned
    // into a space.
    EXPECT_EQ(described(forged.failure()), "Slack authorization failed: invalid grant.");
}

TEST_F(SlackOAuthTest, ExchangeIdentityFallsBackOnlyForAbsentValues)
{
    // Has ids to fall back on, but neither refresh_token nor expires_in, so both optionals of the
    // resulting connection stay empty.
    const QJsonObject granted{{"ok", true},
                              {"access_token", "xoxp-1"},
                              {"team", QJsonObject{{"id", "T-x"}}},
                              {"authed_user", QJsonObject{{"id", "U-x"}}}};
    // Two exchanges follow, so each method gets two answers, used in order.
    slack.script("/api/oauth.v2.user.access", {FakeSlackServer::json(granted), FakeSlackServer::json(granted)});
    slack.script("/api/auth.test", {FakeSlackServer::json({{"ok", true}}),
                                    FakeSlackServer::json({{"ok", true}, {"team_id", ""}, {"user_id", "U1"}})});

    // Absent in auth.test: the exchange's ids, the name "Slack", no expiry.
    const auto fallback = SlackOAuth::exchange("c", "v", options());
    ASSERT_TRUE(fallback.ok()) << described(fallback.failure()).toStdString();
    EXPECT_EQ(fallback.value(), (SlackConnection{"xoxp-1", std::nullopt, std::nullopt, "T-x", "Slack", "U-x"}));

    // Present but empty: no fallback.
    const auto empty = SlackOAuth::exchange("c", "v", options());
    ASSERT_FALSE(empty.ok());
    // T-x was available from the token answer, yet the empty team_id is not covered up by it.
    EXPECT_EQ(described(empty.failure()), "Slack did not return a workspace identity.");
}

TEST_F(SlackOAuthTest, ExchangeFailuresCarryTheirTexts)
{
    // Carries no team or user. In the last case auth.test leaves out user_id, so there is nothing
    // to fall back on and the identity is rejected.
    const Answer okToken = FakeSlackServer::json({{"ok", true}, {"access_token", "xoxp-1"}});
    // The 500 and 502 answers say ok true in their bodies, so it is the HTTP status that makes
    // them fail.
    struct Case {
        const char* name;
        Answer token;
        std::optional<Answer> identity; // absent: auth.test must not be asked
        const char* text;
    } cases[] = {
        {"token 500", FakeSlackServer::json({{"ok", true}}, 500), std::nullopt, "Slack token exchange failed."},
        {"refused", FakeSlackServer::json({{"ok", false}, {"error", "invalid_code"}}), std::nullopt,
         "Slack authorization failed: invalid code."},
        {"refused without code", FakeSlackServer::json({{"ok", false}}), std::nullopt,
         "Slack authorization failed: unknown error."},
        {"no token", FakeSlackServer::json({{"ok", true}, {"access_token", ""}}), std::nullopt,
         "Slack did not return a user access token."},
        {"identity 502", okToken, FakeSlackServer::json({{"ok", true}}, 502),
         "Slack connected, but the workspace identity could not be read."},
        {"identity refused", okToken, FakeSlackServer::json({{"ok", false}, {"error", "invalid_auth"}}),
         "Slack: invalid auth"},
        {"identity refused without code", okToken, FakeSlackServer::json({{"ok", false}}), "Slack: auth test failed"},
        {"no user", okToken, FakeSlackServer::json({{"ok", true}, {"team_id", "T1"}}),
         "Slack did not return a workspace identity."},
    };
    for (const Case& c : cases) {
        // A server for each case keeps prepared answers and recorded requests apart, so the
        // request count at the end belongs to this case.
        FakeSlackServer fresh;
        fresh.script("/api/oauth.v2.user.access", {c.token});
        if (c.identity)
            fresh.script("/api/auth.test", {*c.identity});
        SlackOAuth::Options o = options();
        o.apiBase = fresh.apiBase();
        const auto result = SlackOAuth::exchange("c", "v", o);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(described(result.failure()), QString::fromUtf8(c.text)) << c.name;
        // The first four cases fail on the token answer, and the exchange must stop there. The
        // other four get a token and ask auth.test exactly once.
        EXPECT_EQ(fresh.requestsTo("/api/auth.test").size(), c.identity ? 1 : 0) << c.name;
    }

    // An answer that is not the expected JSON passes through as unreadable.
    slack.script("/api/oauth.v2.user.access", {Answer{200, "<html>", {}}});
    const auto garbled = SlackOAuth::exchange("c", "v", options());
    ASSERT_FALSE(garbled.ok());
    // Unreadable JSON is held as a platform error, which sets it apart from a refusal that Slack
    // itself put into words.
    ASSERT_NE(garbled.failure().platform(), nullptr);
    EXPECT_EQ(garbled.failure().platform()->domain, SlackPlatformError::Domain::decoding);
}

TEST_F(SlackOAuthTest, RefreshRotatesThePairAndKeepsTheIdentity)
{
    ClientIDEnvironment restore;
    qputenv("KORVANE_SLACK_CLIENT_ID", "123.456");
    // The first answer has an expires_in and the second has none. The first result is the input of
    // the second refresh, so r2 must be sent there; sending r1 again would mean the rotated token
    // was lost.
    slack.script("/api/oauth.v2.user.access",
                 {FakeSlackServer::json({{"ok", true}, {"access_token", "a2"}, {"refresh_token", "r2"},
                                         {"expires_in", 600}}),
                  FakeSlackServer::json({{"ok", true}, {"access_token", "a3"}, {"refresh_token", "r3"}})});
    const SlackConnection old{"a1", QString("r1"), clock0, "T1", "Acme", "U1"};

    const auto first = SlackOAuth::refresh(old, options());
    ASSERT_TRUE(first.ok()) << described(first.failure()).toStdString();
    // The answer names no team or user, so T1, Acme and U1 can only come from the old connection.
    EXPECT_EQ(first.value(), (SlackConnection{"a2", QString("r2"), clock0.addSecs(600), "T1", "Acme", "U1"}));
    // Without expires_in, twelve hours.
    const auto second = SlackOAuth::refresh(first.value(), options());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->expiresAt, clock0.addSecs(43200));
    EXPECT_EQ(second->refreshToken, QString("r3"));

    const auto sent = slack.requestsTo("/api/oauth.v2.user.access");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].form,
              (Items{{"client_id", "123.456"}, {"grant_type", "refresh_token"}, {"refresh_token", "r1"}}));
    EXPECT_EQ(sent[1].field("refresh_token"), "r2");
    // The identity is carried over, so a refresh costs one request and does not ask who the token
    // belongs to.
    EXPECT_TRUE(slack.requestsTo("/api/auth.test").isEmpty());
}

// Only Slack's word that the token is no good asks the user to connect
// again; a busy, broken or unreachable Slack is a failure that passes.
TEST_F(SlackOAuthTest, RefreshAsksToReconnectOnlyForTokenErrors)
{
    const SlackSyncError reconnect = SlackSyncError::reconnectRequired();
    // Two of the reconnect rows are answers with ok true: one brings no refresh token, the other
    // an empty access token. An incomplete pair counts like a token that Slack refused.
    struct Case {
        const char* name;
        Answer answer;
        bool reconnect;
    } cases[] = {
        {"invalid_refresh_token", FakeSlackServer::json({{"ok", false}, {"error", "invalid_refresh_token"}}), true},
        {"invalid_grant", FakeSlackServer::json({{"ok", false}, {"error", "invalid_grant"}}), true},
        {"token_revoked", FakeSlackServer::json({{"ok", false}, {"error", "token_revoked"}}), true},
        {"no new refresh token", FakeSlackServer::json({{"ok", true}, {"access_token", "a2"}}), true},
        {"empty new access token",
         FakeSlackServer::json({{"ok", true}, {"access_token", ""}, {"refresh_token", "r2"}}), true},
        {"429", FakeSlackServer::rateLimited("30"), false},
        {"500", FakeSlackServer::json({{"ok", false}}, 500), false},
        {"503", Answer{503, "busy", {}}, false},
        {"undecodable", Answer{200, "<html>maintenance</html>", {}}, false},
        {"ok false, Slack's own trouble", FakeSlackServer::json({{"ok", false}, {"error", "internal_error"}}), false},
    };
    const SlackConnection old{"a1", QString("r1"), clock0, "T1", "Acme", "U1"};
    for (const Case& c : cases) {
        FakeSlackServer fresh;
        fresh.script("/api/oauth.v2.user.access", {c.answer});
        SlackOAuth::Options o = options();
        o.apiBase = fresh.apiBase();
        const auto result = SlackOAuth::refresh(old, o);
        ASSERT_FALSE(result.ok()) << c.name;
        const SlackSyncError* e = result.failure().slack();
        // For a platform failure e is null and the left side is false, without reading through the
        // pointer. The comparison works both ways: token errors must equal the reconnect error,
        // and the passing troubles must not.
        EXPECT_EQ(e && *e == reconnect, c.reconnect) << c.name << ": " << described(result.failure()).toStdString();
    }

    // Nothing listens: a network failure, not a lost session.
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Listening and then closing yields a port number
    // on which nothing should answer.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    SlackOAuth::Options o = options();
    // The number has to be read before close(), because a server that is not listening reports
    // port 0.
    o.apiBase = QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(closed.serverPort()));
    closed.close();
    const auto unreachable = SlackOAuth::refresh(old, o);
    ASSERT_FALSE(unreachable.ok());
    ASSERT_NE(unreachable.failure().platform(), nullptr);
    EXPECT_EQ(unreachable.failure().platform()->domain, SlackPlatformError::Domain::network);

    // No refresh token to send: reconnect, and Slack is not asked.
    const SlackConnection fixed{"a1", std::nullopt, clock0, "T1", "Acme", "U1"};
    // Uses the fixture's own server, which the cases above left alone, so the empty request list
    // at the end shows that refresh gave up before sending.
    const auto none = SlackOAuth::refresh(fixed, options());
    ASSERT_FALSE(none.ok());
    // The error is wrapped in a SlackFailure so that the two failures are compared whole, not just
    // by their text.
    EXPECT_EQ(none.failure(), SlackFailure(reconnect));
    EXPECT_TRUE(slack.requests.isEmpty());
}
