/*
 * Talks to Slack's web API and downloads files, blocking the caller while an event loop runs.
 * Listing methods build a query, send it through apiData, which handles rate limits and HTTP
 * status, and decode the JSON page by page. Downloads use the same HTTP helper but stream the body
 * into a file. That helper follows redirects itself and decides at each hop whether the token may
 * be sent. Failures come back as result values, and the cancel flag from the options is checked
 * before requests, during waits and while replies arrive.
 */
#include "Model/Slack/SlackAPIClient.h"

#include "Model/Slack/SlackReplyWait.h"
#include "Platform/LoopbackHost.h"

#include <QCollator>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxRedirects = 5;
constexpr int cancelPollMs = 50;

bool isLoopback(const QUrl& url)
{
    return isLoopbackHost(url.host());
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool cancelled(const SlackAPIClient::CancelFlag& flag)
{
    return flag && flag->load();
}

// What one HTTP exchange gave.
struct Exchange {
    bool transportFailed = false;
    bool wasCancelled = false;
    QString errorText;
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    std::optional<QByteArray> retryAfter;
    std::optional<SlackFailure> sinkFailure; // the body could not be stored
};

// Receives a successful answer's body as it arrives; a failure stops the
// transfer.
using Sink = std::function<std::optional<SlackFailure>(const QByteArray& chunk)>;

// Runs GET requests on the calling thread's event loop, following redirects
// by hand so that the token never travels to a host it was not meant for.
class Http {
public:
    Http(const SlackAPIClient& client, QString token, const SlackAPIClient::Options& options)
        : m_client(client), m_token(std::move(token)), m_options(options)
    {
    }

    // `sink` empty: the body is collected into Exchange::body.
    Exchange get(const QUrl& url, const Sink& sink = {})
    {
        QUrl current = url;
        for (int hop = 0;; ++hop) {
            // The token only to where it may go, and never to another host
            // than the one first asked.
            const bool withToken = m_client.tokenAllowed(current) && sameOrigin(current, url);
            Exchange e = once(current, withToken, sink);
            // Only a redirect goes on round the loop. 304 is in the same range but names no new
            // address, so it is returned like a final status.
            if (e.transportFailed || e.wasCancelled || e.sinkFailure || e.status < 300 || e.status > 399
                || e.status == 304)
                return e;
            // For a redirect, once() has put the Location header into the body. Resolving it
            // against the current address lets a relative target such as "/x" work.
            const QUrl target = current.resolved(QUrl(QString::fromUtf8(e.body)));
            // The limit allows five redirects, so six requests at most. Giving up returns the 3xx
            // answer, which callers then treat as a failed status.
            if (e.body.isEmpty() || !target.isValid() || hop >= maxRedirects
                || (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http")))
                return e; // judged as the status it is
            current = target;
        }
    }

private:
    Exchange once(const QUrl& url, bool withToken, const Sink& sink)
    {
        QNetworkRequest request(url);
        // Qt must not follow redirects by itself, or get() could not decide about the token for
        // the new address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(m_options.timeoutMs);
        if (withToken)
            request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());

        Exchange e;
        QNetworkReply* reply = m_nam.get(request);
        auto statusOf = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
        const QMetaObject::Connection reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            const int status = statusOf();
            const bool success = status >= 200 && status <= 299;
            // Bodies of redirects and error answers are collected and kept from the sink, so an
            // error page cannot end up in a downloaded file.
            if (!sink || !success || e.sinkFailure) {
                e.body += reply->readAll();
                return;
            }
            if (auto failure = sink(reply->readAll())) {
                // Set before the abort, so that the error the abort causes is not taken for a
                // network failure further down.
                e.sinkFailure = std::move(failure);
                reply->abort();
            }
        });
        e.wasCancelled = waitForReply(reply, m_options.cancel);
        // The handler is cut off before the remaining bytes are read below, so it cannot compete
        // for them.
        QObject::disconnect(reading);

        e.status = statusOf();
        if (reply->bytesAvailable() > 0) {
            const QByteArray rest = reply->readAll();
            if (sink && e.status >= 200 && e.status <= 299 && !e.sinkFailure)
                e.sinkFailure = sink(rest);
            else
                e.body += rest;
        }
        if (e.status >= 300 && e.status <= 399)
            e.body = reply->rawHeader("Location");
        if (reply->hasRawHeader("Retry-After"))
            e.retryAfter = reply->rawHeader("Retry-After");
        // Errors below 200 are the network's (refused, closed mid-answer,
        // the idle time-out); those above mirror the HTTP status, which is
        // judged on its own. An answer cut short never counts as complete.
        const QNetworkReply::NetworkError error = reply->error();
        // A 404 gives Qt error 203 and is left to the status check. A connection closed halfway
        // through a 200 answer gives error 2 and counts as a transport failure despite its status.
        if (!e.wasCancelled && !e.sinkFailure && error != QNetworkReply::NoError
            && (int(error) < 200 || e.status == 0)) {
            e.transportFailed = true;
            e.errorText = reply->errorString();
        }
        reply->deleteLater();
        return e;
    }

    // The client and options are held by reference, so an Http object must not outlive the client
    // that made it; here it lives within a single call.
    const SlackAPIClient& m_client;
    QString m_token;
    const SlackAPIClient::Options& m_options;
    QNetworkAccessManager m_nam;
};

QString encodeQuery(const SlackAPIClient::Query& query)
{
    QStringList parts;
    // Both parts are percent-encoded by hand, which turns "+", "&" and "=" inside a value into
    // escapes: a cursor ending in "=" is sent with "%3D". Commas stay readable for list
    // parameters.
    for (const auto& [name, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name, ",") + '=' + QUrl::toPercentEncoding(value, ","));
    return parts.join(QLatin1Char('&'));
}

bool waitRealSleep(double seconds, const SlackAPIClient::CancelFlag& cancel)
{
    // A nested event loop rather than a blocking sleep: timers and other events of this thread
    // keep running, so unrelated handlers may run during the wait. Two timers can end it, the full
    // time or a poll that sees the flag, so cancelling takes effect within about 50 ms.
    QEventLoop loop;
    QTimer done;
    done.setSingleShot(true);
    QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled(cancel))
            loop.quit();
    });
    done.start(int(std::lround(seconds * 1000)));
    poll.start(cancelPollMs);
    loop.exec();
    return !cancelled(cancel);
}

// Rank of a kind in the listing: direct messages first.
int kindRank(SlackConversationKind kind)
{
    // There is no default branch, so compilers that check switches can point out a kind added
    // later; until handled, it sorts last.
    switch (kind) {
    case SlackConversationKind::directMessage: return 0;
    case SlackConversationKind::groupDirectMessage: return 1;
    case SlackConversationKind::publicChannel: return 2;
    case SlackConversationKind::privateChannel: return 3;
    }
    return 4;
}

template <class Answer>
SlackResult<Answer> decoded(const SlackResult<QByteArray>& data)
{
    // Failures surface in order: the request's own, then a decoding failure, then an answer with
    // ok false. Slack reports method errors in the last way, under HTTP 200, so the status alone
    // does not show success.
    if (!data)
        return data.failure();
    SlackResult<Answer> answer = Answer::decode(data.value());
    if (answer && !answer->ok)
        return SlackSyncError::api(answer->error.value_or(QStringLiteral("unknown_error")));
    return answer;
}

bool present(const std::optional<QString>& cursor)
{
    // Slack marks the last page with an empty cursor as well as with a missing one; both end the
    // paging.
    return cursor && !cursor->isEmpty();
}

} // namespace

QUrl SlackAPIClient::slackBase()
{
    return QUrl(QStringLiteral("https://slack.com/api/"));
}

QUrl SlackAPIClient::defaultBase()
{
    QUrl configured(qEnvironmentVariable("KORVANE_SLACK_API_BASE"));
    // The environment can redirect the client only to a loopback address over HTTP or HTTPS;
    // another value is ignored in favour of Slack's own address.
    if (configured.isValid() && isLoopback(configured)
        && (configured.scheme() == QLatin1String("http") || configured.scheme() == QLatin1String("https"))) {
        // Without the slash, resolving a method name would replace the last path segment: "/api"
        // with "users.list" gives "/users.list", while "/api/" gives "/api/users.list".
        if (!configured.path().endsWith(QLatin1Char('/')))
            configured.setPath(configured.path() + QLatin1Char('/'));
        return configured;
    }
    return slackBase();
}

SlackAPIClient::SlackAPIClient(QString token) : SlackAPIClient(std::move(token), Options()) {}

SlackAPIClient::SlackAPIClient(QString token, Options options) : m_token(std::move(token)), m_options(std::move(options))
{
    // Only Slack itself or the loopback interface may receive the token.
    if (m_options.base.isEmpty() || !(m_options.base == slackBase() || isLoopback(m_options.base)))
        m_options.base = defaultBase();
    // Method names are appended to the base.
    if (!m_options.base.path().endsWith(QLatin1Char('/')))
        m_options.base.setPath(m_options.base.path() + QLatin1Char('/'));
    if (!m_options.wait)
        m_options.wait = [cancel = m_options.cancel](double seconds) { return waitRealSleep(seconds, cancel); };
}

bool SlackAPIClient::tokenAllowed(const QUrl& url) const
{
    if (!url.isValid())
        return false;
    // The configured base is accepted over plain HTTP only on loopback; elsewhere HTTPS is
    // required.
    if (sameOrigin(url, m_options.base) && url.path().startsWith(QLatin1Char('/')))
        return url.scheme() == QLatin1String("https") || isLoopback(url);
    if (url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    // The leading dot matters: files.slack.com matches, but notslack.com does not.
    return host == QLatin1String("slack.com") || host.endsWith(QLatin1String(".slack.com"));
}

double SlackAPIClient::retryWait(const std::optional<QByteArray>& retryAfter)
{
    // Turns the header into a wait of 1 to 60 seconds: "30" gives 30, "0" gives 1 and "120" gives
    // 60. A missing header, surrounding spaces or text that is no number gives 1.
    const QByteArray text = retryAfter.value_or(QByteArrayLiteral("1"));
    if (text.isEmpty() || QChar::isSpace(uchar(text.front())) || QChar::isSpace(uchar(text.back())))
        return 1;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // NaN has to be caught before the clamp, because its comparisons are false and it would pass
    // straight through.
    if (!ok || std::isnan(seconds))
        return 1;
    return std::clamp(seconds, 1.0, 60.0);
}

SlackResult<QByteArray> SlackAPIClient::apiData(const QString& method, const Query& query)
{
    QUrl url = m_options.base.resolved(QUrl(method));
    // The query is already encoded; strict mode takes it as it stands instead of repairing it.
    url.setQuery(encodeQuery(query), QUrl::StrictMode);
    Http http(*this, m_token, m_options);
    for (int retries = 0;; ++retries) {
        if (cancelled(m_options.cancel))
            return SlackFailure::cancelled();
        const Exchange e = http.get(url);
        if (e.wasCancelled)
            return SlackFailure::cancelled();
        if (e.transportFailed)
            return SlackFailure::network(e.errorText);
        // The exchange ended without a network error yet carried no HTTP status.
        if (e.status <= 0)
            return SlackSyncError::invalidResponse();
        // Once the retries are used up, a further 429 falls through and becomes
        // "request_failed_429".
        if (e.status == 429 && retries < retriesAfterRateLimit) {
            if (!m_options.wait(retryWait(e.retryAfter)) || cancelled(m_options.cancel))
                return SlackFailure::cancelled();
            continue;
        }
        if (e.status >= 200 && e.status <= 299)
            return e.body;
        return SlackSyncError::api(QStringLiteral("request_failed_") + QString::number(e.status));
    }
}

SlackResult<QHash<QString, QString>> SlackAPIClient::listPeople()
{
    QHash<QString, QString> people;
    std::optional<QString> cursor;
    do {
        Query query{{QStringLiteral("limit"), QStringLiteral("200")}};
        if (present(cursor))
            query.append({QStringLiteral("cursor"), *cursor});
        const SlackResult<UserListResponse> page = decoded<UserListResponse>(apiData(QStringLiteral("users.list"), query));
        // One failed page fails the whole listing, so callers do not mistake part of the list for
        // all of it.
        if (!page)
            return page.failure();
        for (const UserListResponse::Member& m : page->members)
            people.insert(m.id, m.displayName());
        cursor = page->nextCursor;
    } while (present(cursor));
    return people;
}

SlackResult<QList<SlackChannel>> SlackAPIClient::listChannels()
{
    QList<ChannelListResponse::Channel> listed;
    std::optional<QString> cursor;
    do {
        Query query{{QStringLiteral("exclude_archived"), QStringLiteral("false")},
                    {QStringLiteral("limit"), QStringLiteral("200")},
                    {QStringLiteral("types"), QStringLiteral("public_channel,private_channel,im,mpim")}};
        if (present(cursor))
            query.append({QStringLiteral("cursor"), *cursor});
        const SlackResult<ChannelListResponse> page =
            decoded<ChannelListResponse>(apiData(QStringLiteral("conversations.list"), query));
        if (!page)
            return page.failure();
        listed += page->channels;
        cursor = page->nextCursor;
    } while (present(cursor));

    // Fetched after the channels because the naming step below needs the whole map of user ids to
    // names. If it fails, the channels already listed are dropped too.
    const SlackResult<QHash<QString, QString>> people = listPeople();
    if (!people)
        return people.failure();
    QList<SlackChannel> channels;
    channels.reserve(listed.size());
    for (const ChannelListResponse::Channel& c : listed)
        channels << SlackNaming::channel(c, people.value());

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Kind comes first, then name without regard to case: a direct message "zoe" precedes a public
    // channel "alpha". Being stable, the sort keeps Slack's order for names that compare equal.
    std::stable_sort(channels.begin(), channels.end(), [&collator](const SlackChannel& a, const SlackChannel& b) {
        const int ka = kindRank(a.kind), kb = kindRank(b.kind);
        if (ka != kb)
            return ka < kb;
        return collator.compare(a.name, b.name) < 0;
    });
    return channels;
}

SlackResult<QList<SlackRemoteFile>> SlackAPIClient::listFiles(const QString& channelID,
                                                              const std::optional<SlackDateRange>& range)
{
    QList<SlackRemoteFile> files;
    for (qint64 page = 1;; ++page) {
        Query query{{QStringLiteral("channel"), channelID},
                    {QStringLiteral("count"), QStringLiteral("100")},
                    {QStringLiteral("page"), QString::number(page)},
                    {QStringLiteral("show_files_hidden_by_limit"), QStringLiteral("true")}};
        if (range) {
            query.append({QStringLiteral("ts_from"), QString::number(range->tsFrom())});
            query.append({QStringLiteral("ts_to"), QString::number(range->tsTo())});
        }
        const SlackResult<FileListResponse> answer =
            decoded<FileListResponse>(apiData(QStringLiteral("files.list"), query));
        if (!answer)
            return answer.failure();
        files += answer->files;
        // With 250 files and 100 a page, Slack reports 3 pages and the loop ends after the third.
        // A missing page count also ends it, and so does an empty page, whatever count is claimed.
        if (!answer->pages || page >= *answer->pages || answer->files.isEmpty())
            return files;
    }
}

SlackDone SlackAPIClient::download(const SlackRemoteFile& file, const QString& destination)
{
    // Strict parsing makes a malformed address invalid instead of guessing a correction, so it is
    // refused below.
    const QUrl source = file.downloadURL ? QUrl(*file.downloadURL, QUrl::StrictMode) : QUrl();
    if (!source.isValid() || source.isRelative() || source.host().isEmpty())
        return SlackSyncError::api(QStringLiteral("file_has_no_download"));
    // Only HTTP answers count; a local file is never read in its place.
    if (source.scheme() != QLatin1String("https") && source.scheme() != QLatin1String("http"))
        return SlackSyncError::api(QStringLiteral("file_download_failed"));
    if (cancelled(m_options.cancel))
        return SlackFailure::cancelled();

    // The body goes into a temporary file beside the destination, opened at
    // the first byte of a successful answer; the destination is replaced
    // only by the complete file.
    QSaveFile out(destination);
    bool opened = false;
    const Sink sink = [&](const QByteArray& chunk) -> std::optional<SlackFailure> {
        // Opening late means a failed or redirected answer creates neither the folder nor a
        // temporary file.
        if (!opened) {
            const QString folder = QFileInfo(destination).absolutePath();
            if (!QDir().mkpath(folder))
                return SlackFailure::fileSystem(QStringLiteral("Could not create the folder “%1”.").arg(folder));
            if (!out.open(QIODevice::WriteOnly))
                return SlackFailure::fileSystem(out.errorString());
            opened = true;
        }
        // A short write, as on a full disk, counts as a failure and makes the HTTP helper abort
        // the transfer.
        if (out.write(chunk) != chunk.size())
            return SlackFailure::fileSystem(out.errorString());
        return std::nullopt;
    };
    Http http(*this, m_token, m_options);
    const Exchange e = http.get(source, sink);
    auto discard = [&] {
        if (opened)
            out.cancelWriting();
    };
    if (e.wasCancelled) {
        discard();
        return SlackFailure::cancelled();
    }
    if (e.sinkFailure) {
        discard();
        return *e.sinkFailure;
    }
    if (e.transportFailed) {
        discard();
        return SlackFailure::network(e.errorText);
    }
    // A 429 ends here as well: unlike apiData, a download does not wait and try again.
    if (e.status < 200 || e.status > 299) {
        discard();
        return SlackSyncError::api(QStringLiteral("file_download_failed"));
    }
    if (!opened) { // an empty file
        // An empty body never calls the sink, so it is called once with no data to create the
        // file.
        if (const auto failure = sink({}))
            return *failure;
    }
    // Only the commit puts the temporary file in the destination's place; until then an existing
    // file there keeps its content.
    if (!out.commit())
        return SlackFailure::fileSystem(out.errorString());
    return std::monostate{};
}
