#include "Model/Slack/SlackOAuth.h"

#include "Model/Slack/SlackAPIClient.h"
#include "Model/Slack/SlackReplyWait.h"
#include "Platform/LoopbackHost.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <openssl/rand.h>

#include <cmath>

#ifndef KORVANE_SLACK_CLIENT_ID
#define KORVANE_SLACK_CLIENT_ID ""
#endif

namespace SlackOAuth {
namespace {

// Characters a query value may hold as they are (the scopes' commas, the
// redirect address); "&", "=", "+" and "#" are always encoded.
const QByteArray queryLiterals = QByteArrayLiteral(",:/@?");

QString oauthText(const char* text)
{
    return QString::fromUtf8(text);
}

// "Slack authorization failed: access denied."
QString authorizationFailed(QString code)
{
    code.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("Slack authorization failed: ") + code + QLatin1Char('.');
}

bool isLoopback(const QUrl& url)
{
    return isLoopbackHost(url.host());
}

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Slack's Web API, or a loopback stand-in; method names go after it.
QUrl apiBase(const Options& options)
{
    QUrl base = options.apiBase;
    if (base.isEmpty() || !(base == SlackAPIClient::slackBase() || (isWebAddress(base) && isLoopback(base))))
        base = SlackAPIClient::defaultBase();
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QDateTime now(const Options& options)
{
    return options.now ? options.now() : QDateTime::currentDateTimeUtc();
}

using Items = QList<QPair<QString, QString>>;

// name=value pairs joined by "&", percent-encoded as URL query values.
QByteArray formBody(const Items& items)
{
    QByteArray body;
    for (const auto& [name, value] : items) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

struct Answer {
    std::optional<SlackFailure> transport; // the network's failure or a cancellation
    int status = 0;                         // 0: no HTTP answer
    QByteArray body;
};

// One request on the calling thread's event loop. Redirects are not
// followed: the form carries secrets.
Answer send(const QUrl& url, const Options& options, const std::optional<QByteArray>& form,
            const QByteArray& bearer = {})
{
    Answer answer;
    if (options.cancel && options.cancel->load()) {
        answer.transport = SlackFailure::cancelled();
        return answer;
    }
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(options.timeoutMs);
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply* reply = nullptr;
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = form->isEmpty() ? nam.sendCustomRequest(request, "POST") : nam.post(request, *form);
    } else {
        reply = nam.get(request);
    }

    const bool wasCancelled = waitForReply(reply, options.cancel);

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        answer.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    if (wasCancelled)
        answer.transport = SlackFailure::cancelled();
    else if (error != QNetworkReply::NoError && (int(error) < 200 || answer.status == 0))
        answer.transport = SlackFailure::network(reply->errorString());
    reply->deleteLater();
    return answer;
}

bool success(const Answer& a)
{
    return a.status >= 200 && a.status <= 299;
}

// Reading Slack's JSON: a key that is absent or null is absent; a value of
// another type makes the whole answer unreadable.
class Reader {
public:
    explicit Reader(const QByteArray& json)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            m_problem = error.errorString();
        else if (!doc.isObject())
            m_problem = QStringLiteral("not an object");
        else
            m_object = doc.object();
    }

    bool good() const { return m_problem.isEmpty(); }
    SlackFailure failure() const
    {
        return SlackFailure::decoding(QStringLiteral("Slack's answer could not be read: ") + m_problem);
    }

    bool requiredBool(const char* key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isBool())
            fail(key);
        return v.toBool();
    }
    std::optional<QString> text(const char* key) { return textIn(m_object, key); }
    std::optional<double> number(const char* key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isDouble()) {
            fail(key);
            return std::nullopt;
        }
        return v.toDouble();
    }
    // The required "id" of an optional object such as "team": {"id": "T1"}.
    std::optional<QString> idOf(const char* key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject()) {
            fail(key);
            return std::nullopt;
        }
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        if (!id.isString()) {
            fail(key);
            return std::nullopt;
        }
        return id.toString();
    }

private:
    std::optional<QString> textIn(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            fail(key);
            return std::nullopt;
        }
        return v.toString();
    }
    void fail(const char* key)
    {
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("unexpected value for “%1”").arg(QLatin1String(key));
    }

    QJsonObject m_object;
    QString m_problem;
};

struct ExchangeResponse {
    bool ok = false;
    std::optional<QString> error, teamID, accessToken, refreshToken, authedUserID;
    std::optional<double> expiresIn;

    static SlackResult<ExchangeResponse> decode(const QByteArray& json)
    {
        Reader r(json);
        if (!r.good())
            return r.failure();
        ExchangeResponse e;
        e.ok = r.requiredBool("ok");
        e.error = r.text("error");
        e.teamID = r.idOf("team");
        e.accessToken = r.text("access_token");
        e.refreshToken = r.text("refresh_token");
        e.expiresIn = r.number("expires_in");
        e.authedUserID = r.idOf("authed_user");
        if (!r.good())
            return r.failure();
        return e;
    }
};

struct AuthTestResponse {
    bool ok = false;
    std::optional<QString> error, team, teamID, userID;

    static SlackResult<AuthTestResponse> decode(const QByteArray& json)
    {
        Reader r(json);
        if (!r.good())
            return r.failure();
        AuthTestResponse a;
        a.ok = r.requiredBool("ok");
        a.error = r.text("error");
        a.team = r.text("team");
        a.teamID = r.text("team_id");
        a.userID = r.text("user_id");
        if (!r.good())
            return r.failure();
        return a;
    }
};

bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QDateTime after(const QDateTime& start, double seconds)
{
    return start.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// The token method: a form POST to oauth.v2.user.access.
Answer tokenRequest(const Items& items, const Options& options)
{
    const QUrl url = apiBase(options).resolved(QUrl(QStringLiteral("oauth.v2.user.access")));
    return send(url, options, formBody(items));
}

} // namespace

QString resolveClientID(const std::optional<QString>& environment, const QString& buildSetting)
{
    if (environment && !environment->isEmpty())
        return *environment;
    if (!buildSetting.isEmpty())
        return buildSetting;
    return QString::fromLatin1(builtInClientID);
}

QString clientID()
{
    const std::optional<QString> environment = qEnvironmentVariableIsSet("KORVANE_SLACK_CLIENT_ID")
        ? std::optional<QString>(qEnvironmentVariable("KORVANE_SLACK_CLIENT_ID"))
        : std::nullopt;
    return resolveClientID(environment, QString::fromUtf8(KORVANE_SLACK_CLIENT_ID));
}

const QStringList& requiredUserScopes()
{
    static const QStringList scopes{QStringLiteral("files:read"), QStringLiteral("channels:read"),
                                    QStringLiteral("groups:read"), QStringLiteral("im:read"),
                                    QStringLiteral("mpim:read"), QStringLiteral("users:read")};
    return scopes;
}

QString base64url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString codeChallenge(const QString& verifier)
{
    return base64url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

SlackResult<PKCE> makePKCE(const RandomSource& random)
{
    unsigned char bytes[32];
    const bool filled = random ? random(bytes, int(sizeof bytes)) : RAND_bytes(bytes, int(sizeof bytes)) == 1;
    if (!filled)
        return SlackSyncError::oauth(
            QStringLiteral("Slack sign-in could not start: the system's secure random source is not available."));
    PKCE pkce;
    pkce.verifier = base64url(QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof bytes)));
    pkce.challenge = codeChallenge(pkce.verifier);
    return pkce;
}

QUrl defaultAuthorizePage()
{
    const QUrl configured(qEnvironmentVariable("KORVANE_SLACK_AUTHORIZE_URL"));
    if (isWebAddress(configured) && isLoopback(configured))
        return configured;
    return QUrl(QStringLiteral("https://slack.com/oauth/v2/authorize"));
}

SlackResult<QUrl> authorizeURL(const QString& state, const QString& challenge, const std::optional<QString>& id,
                               const QUrl& authorizePage)
{
    const QString identifier = id ? *id : clientID();
    if (identifier.isEmpty())
        return SlackSyncError::oauth(
            oauthText("Slack File Sync needs a Slack Client ID. Package Korvane with KORVANE_SLACK_CLIENT_ID set."));
    const QString invalid = oauthText("The Slack authorization URL is invalid.");
    if (!isWebAddress(authorizePage) || authorizePage.host().isEmpty())
        return SlackSyncError::oauth(invalid);

    const Items items{{QStringLiteral("client_id"), identifier},
                      {QStringLiteral("user_scope"), requiredUserScopes().join(QLatin1Char(','))},
                      {QStringLiteral("redirect_uri"), QString::fromLatin1(redirectURI)},
                      {QStringLiteral("state"), state},
                      {QStringLiteral("code_challenge"), challenge},
                      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name, queryLiterals) + '='
                                     + QUrl::toPercentEncoding(value, queryLiterals));
    QUrl url = authorizePage;
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid())
        return SlackSyncError::oauth(invalid);
    return url;
}

SlackResult<QString> callback(const QUrl& url, const QString& expectedState)
{
    if (!url.isValid() || url.scheme() != QLatin1String("korvane") || url.host() != QLatin1String("slack-callback"))
        return SlackSyncError::oauth(oauthText("Slack returned an invalid callback."));

    // Each name once; a repeated name keeps its first value.
    QHash<QString, QString> items;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (!items.contains(name))
            items.insert(name, value);

    const QString error = items.value(QStringLiteral("error"));
    if (!error.isEmpty())
        return SlackSyncError::oauth(authorizationFailed(error));
    if (!items.contains(QStringLiteral("state")) || items.value(QStringLiteral("state")) != expectedState)
        return SlackSyncError::oauth(oauthText("Slack authorization could not be verified."));
    const QString code = items.value(QStringLiteral("code"));
    if (code.isEmpty())
        return SlackSyncError::oauth(oauthText("Slack did not return an authorization code."));
    return code;
}

SlackResult<SlackConnection> exchange(const QString& code, const QString& verifier, const Options& options)
{
    const Answer token = tokenRequest({{QStringLiteral("client_id"), clientID()},
                                       {QStringLiteral("code"), code},
                                       {QStringLiteral("code_verifier"), verifier},
                                       {QStringLiteral("redirect_uri"), QString::fromLatin1(redirectURI)},
                                       {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}},
                                      options);
    if (token.transport)
        return *token.transport;
    if (!success(token))
        return SlackSyncError::oauth(oauthText("Slack token exchange failed."));
    const SlackResult<ExchangeResponse> granted = ExchangeResponse::decode(token.body);
    if (!granted)
        return granted.failure();
    if (!granted->ok)
        return SlackSyncError::oauth(authorizationFailed(granted->error.value_or(QStringLiteral("unknown error"))));
    if (!present(granted->accessToken))
        return SlackSyncError::oauth(oauthText("Slack did not return a user access token."));
    const QString accessToken = *granted->accessToken;

    const Answer identity = send(apiBase(options).resolved(QUrl(QStringLiteral("auth.test"))), options,
                                 std::nullopt, accessToken.toUtf8());
    if (identity.transport)
        return *identity.transport;
    if (!success(identity))
        return SlackSyncError::oauth(oauthText("Slack connected, but the workspace identity could not be read."));
    const SlackResult<AuthTestResponse> who = AuthTestResponse::decode(identity.body);
    if (!who)
        return who.failure();
    if (!who->ok)
        return SlackSyncError::api(who->error.value_or(QStringLiteral("auth_test_failed")));

    // A value given but empty does not fall back to the other answer.
    const std::optional<QString> teamID = who->teamID ? who->teamID : granted->teamID;
    const std::optional<QString> userID = who->userID ? who->userID : granted->authedUserID;
    if (!present(teamID) || !present(userID))
        return SlackSyncError::oauth(oauthText("Slack did not return a workspace identity."));

    SlackConnection connection;
    connection.accessToken = accessToken;
    connection.refreshToken = granted->refreshToken;
    if (granted->expiresIn)
        connection.expiresAt = after(now(options), *granted->expiresIn);
    connection.teamID = *teamID;
    connection.userID = *userID;
    connection.teamName = who->team.value_or(QStringLiteral("Slack"));
    return connection;
}

bool isTokenError(const QString& slackError)
{
    static const QStringList tokenErrors{
        QStringLiteral("invalid_refresh_token"), QStringLiteral("invalid_grant"),
        QStringLiteral("token_revoked"),         QStringLiteral("token_expired"),
        QStringLiteral("invalid_auth"),          QStringLiteral("not_authed"),
        QStringLiteral("account_inactive"),      QStringLiteral("refresh_token_revoked"),
        QStringLiteral("invalid_code"),          QStringLiteral("app_uninstalled"),
    };
    return tokenErrors.contains(slackError);
}

SlackResult<SlackConnection> refresh(const SlackConnection& connection, const Options& options)
{
    if (!present(connection.refreshToken))
        return SlackSyncError::reconnectRequired();
    const Answer answer = tokenRequest({{QStringLiteral("client_id"), clientID()},
                                        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                        {QStringLiteral("refresh_token"), *connection.refreshToken}},
                                       options);
    const QDateTime answeredAt = now(options);
    // A busy or unreachable Slack says nothing about the token: the caller
    // keeps the connection and tries again later.
    if (answer.transport)
        return *answer.transport;
    if (answer.status <= 0)
        return SlackSyncError::invalidResponse();
    if (!success(answer))
        return SlackSyncError::api(QStringLiteral("request_failed_") + QString::number(answer.status));
    const SlackResult<ExchangeResponse> renewed = ExchangeResponse::decode(answer.body);
    if (!renewed)
        return renewed.failure();
    if (!renewed->ok) {
        const QString error = renewed->error.value_or(QString());
        if (isTokenError(error))
            return SlackSyncError::reconnectRequired();
        return SlackSyncError::api(error.isEmpty() ? QStringLiteral("unknown_error") : error);
    }
    // Slack took the old refresh token; without a new pair there is nothing
    // left to renew with.
    if (!present(renewed->accessToken) || !present(renewed->refreshToken))
        return SlackSyncError::reconnectRequired();

    SlackConnection next = connection;
    next.accessToken = *renewed->accessToken;
    next.refreshToken = *renewed->refreshToken;
    next.expiresAt = after(answeredAt, renewed->expiresIn.value_or(defaultRefreshLifetime));
    return next;
}

} // namespace SlackOAuth
