// The Slack sign-in: Slack's OAuth v2 flow for a user token with PKCE (S256),
// an identity check (auth.test) after the code exchange, and the renewal of
// rotating tokens. Stateless; the state object drives a sign-in (state text,
// verifier, waiting for the browser) and the token provider calls refresh.
//
// exchange and refresh block until Slack has answered, through the calling
// thread's own event loop, like SlackAPIClient; callers run them from a
// background task. They send the client id, the code, the verifier and the
// refresh token only to Slack's Web API, or to a loopback base (the tests'
// fake Slack).
//
// A renewal asks the user to connect again only when Slack says the token is
// no good (an explicit token error, or an answer without a new token pair).
// A busy or unreachable Slack (429, 5xx, no answer, an unreadable body) is a
// passing failure: the stored connection stays and a later call tries again.
#pragma once

#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackResult.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace SlackOAuth {

inline constexpr char redirectURI[] = "korvane://slack-callback";
// Used when neither the environment nor the build names a client id: the
// Slack app registered for the product, once there is one. While it is
// empty, a build without an id says so rather than sending the user to
// Slack with an id Slack does not know.
inline constexpr char builtInClientID[] = "";
// Seconds a renewed token lasts when Slack does not say.
inline constexpr int defaultRefreshLifetime = 43200;

struct PKCE {
    QString verifier;  // 43 characters of base64url
    QString challenge; // base64url SHA-256 of the verifier

    bool operator==(const PKCE&) const = default;
};

// Fills `count` bytes; false when the source failed.
using RandomSource = std::function<bool(unsigned char* bytes, int count)>;

struct Options {
    QUrl apiBase; // empty or not allowed: SlackAPIClient::defaultBase()
    std::shared_ptr<std::atomic_bool> cancel; // set: the request ends as cancelled
    std::function<QDateTime()> now;           // empty: the system clock
    int timeoutMs = 60000;
};

// The first non-empty of: $KORVANE_SLACK_CLIENT_ID, the build's
// KORVANE_SLACK_CLIENT_ID definition, the built-in id. Read on every call.
QString clientID();
// The same choice over given sources (an absent or empty one is skipped).
QString resolveClientID(const std::optional<QString>& environment, const QString& buildSetting);

// files:read, channels:read, groups:read, im:read, mpim:read, users:read.
const QStringList& requiredUserScopes();

// Standard base64 with "+" -> "-", "/" -> "_" and no "=" padding.
QString base64url(const QByteArray& bytes);
QString codeChallenge(const QString& verifier);
// A verifier from 32 bytes of the secure random source (OpenSSL's by
// default). When the source fails the sign-in cannot start: there is no
// weaker stand-in.
SlackResult<PKCE> makePKCE(const RandomSource& random = {});

// "https://slack.com/oauth/v2/authorize", or $KORVANE_SLACK_AUTHORIZE_URL
// when it names a loopback address.
QUrl defaultAuthorizePage();
// The page to open in the browser. `clientID` absent: clientID().
SlackResult<QUrl> authorizeURL(const QString& state, const QString& challenge,
                               const std::optional<QString>& clientID = std::nullopt,
                               const QUrl& authorizePage = defaultAuthorizePage());

// The authorization code of the link Slack sent back through the browser.
SlackResult<QString> callback(const QUrl& url, const QString& expectedState);

// Turns the code into a connection, checking who signed in where.
SlackResult<SlackConnection> exchange(const QString& code, const QString& verifier, const Options& options = {});

// The connection with a new token pair. reconnectRequired when there is no
// refresh token or Slack refuses it; other failures pass through.
SlackResult<SlackConnection> refresh(const SlackConnection& connection, const Options& options = {});

// Whether an ok:false code of a renewal means the token pair is gone for good.
bool isTokenError(const QString& slackError);

} // namespace SlackOAuth
