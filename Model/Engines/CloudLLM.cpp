/*
 * Sends chat and model-list requests to a configurable endpoint and turns the replies into values
 * or readable errors. The internal functions ending in "On" check the address, build the request
 * and start it on the shared network thread, finishing through a callback. The public functions
 * wrap these in two ways: waitFor() blocks the caller until the callback fires, while onContext()
 * queues the result to an object's thread. Streaming adds one retry without the reasoning effort,
 * and the endpoints that refused it are remembered in a mutex-guarded set shared by all calls.
 */
#include "Model/Engines/CloudLLM.h"

#include "Model/Engines/CloudStream.h"
#include "Model/Engines/NetworkThread.h"
#include "Platform/LoopbackHost.h"

#include <QCollator>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <future>

namespace CloudLLM {

namespace {

const QString unexpectedShape = QStringLiteral("Unexpected response shape from the endpoint.");
// Ends in a space because failureOf() appends the transport's error text.
const QString unreachable = QStringLiteral("Couldn't reach the endpoint: ");

// Endpoints (base URL "|" model) that refused a reasoning effort.
struct RejectedEffort {
    // Needed because streamOn() inserts from a network-thread callback while effortRejected() may
    // read from a caller's thread.
    QMutex lock;
    QSet<QString> keys;
};

RejectedEffort& rejectedEffort()
{
    static RejectedEffort cache;
    return cache;
}

// The API key is not part of the key, so a refusal still applies after the key is changed. The
// base URL is taken literally: the same address with and without a trailing "/" gives two entries.
QString effortKey(const Config& config)
{
    return config.baseURL + u'|' + config.model;
}

QString invalidURL()
{
    return QStringLiteral("Invalid endpoint URL \u2014 expected something like ") + defaultBaseURL;
}

// The base URL loses one trailing "/" (only one) before the path.
Outcome<QUrl> endpoint(const QString& baseURL, const QString& path)
{
    // Checked before a request exists, so the API key is not put into a header for a refused
    // address.
    if (const QString refusal = endpointRefusal(baseURL); !refusal.isEmpty())
        return Outcome<QUrl>::failure(refusal);
    QString base = baseURL;
    if (base.endsWith(u'/'))
        base.chop(1);
    return {QUrl(base + path, QUrl::StrictMode), {}};
}

// Common to the model list and the chat calls. The verb is left at its default here; chatRequest()
// changes it to POST.
NetworkThread::Request keyedRequest(const QUrl& url, const QString& apiKey, int timeoutMs, Cancel cancel)
{
    NetworkThread::Request r;
    r.request = QNetworkRequest(url);
    r.request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    r.timeoutMs = timeoutMs;
    r.cancel = std::move(cancel);
    return r;
}

NetworkThread::Request chatRequest(const QUrl& url, const Config& config, const QJsonObject& body, int timeoutMs,
                                   Cancel cancel)
{
    NetworkThread::Request r = keyedRequest(url, config.apiKey, timeoutMs, std::move(cancel));
    r.verb = "POST";
    r.request.setRawHeader("Content-Type", "application/json");
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

QJsonArray wire(const QList<Message>& messages)
{
    QJsonArray out;
    for (const Message& m : messages)
        out.append(m.wireFormat());
    return out;
}

// The exchange's failure text, or nothing when the reply is a 2xx answer.
std::optional<QString> failureOf(const NetworkThread::Reply& reply)
{
    // Tested before the status, so a broken connection is reported as such and not through a
    // message picked from a status code.
    if (reply.transportFailed)
        return unreachable + reply.errorText;
    if (reply.status < 200 || reply.status > 299)
        return errorMessage(reply.body, reply.status);
    return std::nullopt;
}

// choices[0].message of a chat-completions body.
std::optional<QJsonObject> firstMessage(const QByteArray& body)
{
    // A body that isn't JSON gives a null document, whose object() is empty; the lookups then
    // yield undefined values and end in nullopt without a separate parse check.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue choices = doc.object().value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue message = choices.toArray().first().toObject().value(QStringLiteral("message"));
    if (!message.isObject())
        return std::nullopt;
    return message.toObject();
}

// A refused address calls `done` at once on the calling thread; otherwise `done` runs from the
// network thread's reply handler. Callers must cope with both.
void completeOn(const Config& config, const QList<Message>& messages, Cancel cancel,
                std::function<void(const Outcome<QString>&)> done)
{
    const Outcome<QUrl> url = endpoint(config.baseURL, QStringLiteral("/chat/completions"));
    if (!url.ok())
        return done(Outcome<QString>::failure(url.error.message));
    const QJsonObject body{{QStringLiteral("model"), config.model},
                           {QStringLiteral("messages"), wire(messages)},
                           {QStringLiteral("stream"), false}};
    NetworkThread::shared().start(chatRequest(*url.value, config, body, chatTimeoutMs, std::move(cancel)), {},
                                  [done](const NetworkThread::Reply& reply) {
                                      if (const auto failure = failureOf(reply))
                                          return done(Outcome<QString>::failure(*failure));
                                      const auto message = firstMessage(reply.body);
                                      // A missing message becomes a null value, so one isString()
                                      // test covers both that and a message whose content is null
                                      // or an array of parts.
                                      const QJsonValue content =
                                          message ? message->value(QStringLiteral("content")) : QJsonValue();
                                      if (!content.isString())
                                          return done(Outcome<QString>::failure(unexpectedShape));
                                      done({content.toString(), {}});
                                  });
}

// Hands back the whole message object without looking at its content, so a reply that carries
// something other than text still succeeds. Unlike streamOn(), it neither consults the remembered
// refusals nor retries: the given effort is sent as it stands.
void completeRawOn(const Config& config, const QJsonArray& messages, const std::optional<QJsonArray>& tools,
                   const QString& reasoningEffort, Cancel cancel,
                   std::function<void(const Outcome<QJsonObject>&)> done)
{
    const Outcome<QUrl> url = endpoint(config.baseURL, QStringLiteral("/chat/completions"));
    if (!url.ok())
        return done(Outcome<QJsonObject>::failure(url.error.message));
    QJsonObject body{{QStringLiteral("model"), config.model},
                     {QStringLiteral("messages"), messages},
                     {QStringLiteral("stream"), false}};
    // nullopt leaves the field out, while an empty array is sent as "tools": [].
    if (tools)
        body.insert(QStringLiteral("tools"), *tools);
    if (!reasoningEffort.isEmpty())
        body.insert(QStringLiteral("reasoning_effort"), reasoningEffort);
    NetworkThread::shared().start(chatRequest(*url.value, config, body, rawTimeoutMs, std::move(cancel)), {},
                                  [done](const NetworkThread::Reply& reply) {
                                      if (const auto failure = failureOf(reply))
                                          return done(Outcome<QJsonObject>::failure(*failure));
                                      const auto message = firstMessage(reply.body);
                                      if (!message)
                                          return done(Outcome<QJsonObject>::failure(unexpectedShape));
                                      done({*message, {}});
                                  });
}

void listModelsOn(const QString& baseURL, const QString& apiKey, std::function<void(const Outcome<QStringList>&)> done)
{
    const Outcome<QUrl> url = endpoint(baseURL, QStringLiteral("/models"));
    if (!url.ok())
        return done(Outcome<QStringList>::failure(url.error.message));
    NetworkThread::shared().start(
        keyedRequest(*url.value, apiKey, modelsTimeoutMs, {}), {}, [done](const NetworkThread::Reply& reply) {
            if (const auto failure = failureOf(reply))
                return done(Outcome<QStringList>::failure(*failure));
            const QJsonValue data = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data"));
            if (!data.isArray())
                return done(Outcome<QStringList>::failure(
                    QStringLiteral("The endpoint's /models response wasn't in the expected shape.")));
            QStringList ids;
            // Entries without a non-empty string id are skipped, so one odd entry doesn't fail the
            // list. An empty data array is a success with no names.
            for (const QJsonValue& entry : data.toArray())
                if (const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
                    id.isString() && !id.toString().isEmpty())
                    ids << id.toString();
            done({chatModelNames(ids), {}});
        });
}

using Ended = std::function<void(const std::optional<CloudError>&)>;
using Piece = std::function<void(const QString&)>;

// Makes a single streaming attempt. `ended` is called once, with nullopt on success; a refused
// address reports through it immediately on the calling thread.
void streamOnce(const Config& config, const QList<Message>& messages, const QString& effort, Piece onPiece,
                Cancel cancel, Ended ended)
{
    const Outcome<QUrl> url = endpoint(config.baseURL, QStringLiteral("/chat/completions"));
    if (!url.ok())
        return ended(url.error);
    QJsonObject body{{QStringLiteral("model"), config.model},
                     {QStringLiteral("messages"), wire(messages)},
                     {QStringLiteral("stream"), true}};
    if (!effort.isEmpty())
        body.insert(QStringLiteral("reasoning_effort"), effort);
    NetworkThread::Request request = chatRequest(*url.value, config, body, chatTimeoutMs, std::move(cancel));
    request.streamed = true;
    // Both handlers run on the network thread, one after the other.
    auto lines = std::make_shared<CloudStream>(std::move(onPiece));
    // Shared by both handlers so that whichever ends the stream first silences the other. A second
    // `ended` would set waitFor()'s promise twice, which throws.
    auto over = std::make_shared<bool>(false);
    NetworkThread::shared().start(
        std::move(request),
        [lines, over, ended](const QByteArray& bytes) {
            if (*over)
                return false;
            // One network chunk need not match one piece of text, so the same CloudStream object
            // is kept across all chunks.
            lines->feed(bytes);
            if (lines->done()) {
                *over = true;
                // The end was recognised in the stream itself, so success is reported now, without
                // waiting for the connection to close; returning false tells the transfer that no
                // more bytes are wanted.
                ended(std::nullopt);
                return false;
            }
            return true;
        },
        [lines, over, ended](const NetworkThread::Reply& reply) {
            if (*over)
                return;
            *over = true;
            if (reply.transportFailed)
                return ended(CloudError{reply.errorText});
            if (reply.status < 200 || reply.status > 299)
                return ended(CloudError{errorMessage(reply.body, reply.status)});
            // Reached when a 2xx reply closes before the stream reported itself done. finish()
            // comes before `ended`, so anything it still hands to the piece callback arrives ahead
            // of the end.
            lines->finish();
            ended(std::nullopt);
        });
}

// Tries with the requested effort unless this endpoint is known to refuse it, and falls back to an
// attempt without one. For example, "high" refused with a message naming "reasoning" stores
// "base|model", and the next call for that pair goes straight to the plain request.
void streamOn(const Config& config, const QList<Message>& messages, const QString& reasoningEffort, Piece onPiece,
              Cancel cancel, Ended ended)
{
    const QString effort = reasoningEffort.isEmpty() || effortRejected(config) ? QString() : reasoningEffort;
    // The callback captures by value because it runs after this function has returned.
    streamOnce(config, messages, effort, onPiece, cancel,
               [=](const std::optional<CloudError>& error) {
                   // Passes the result on when there is no error, when no effort was sent, or when
                   // the error is about something else. Testing for an empty effort also prevents
                   // a retry of a request that had nothing to drop.
                   if (!error || effort.isEmpty() || !error->message.toLower().contains(QLatin1String("reasoning")))
                       return ended(error);
                   {
                       // The inner scope releases the mutex before the second attempt starts.
                       RejectedEffort& cache = rejectedEffort();
                       QMutexLocker locker(&cache.lock);
                       cache.keys.insert(effortKey(config));
                   }
                   // `ended` is passed directly this time, so there is at most one retry. The same
                   // `cancel` is reused, so the caller's handle covers both attempts.
                   streamOnce(config, messages, QString(), onPiece, cancel, ended);
               });
}

// Runs `start` (which finishes on the network thread) and waits for its value.
template <class T>
T waitFor(const std::function<void(std::function<void(const T&)>)>& start)
{
    // The callback that fulfils the promise runs on that thread, so waiting there would block
    // forever; stopping the program makes the mistake visible.
    if (NetworkThread::shared().isCurrentThread())
        qFatal("A cloud request waited on the thread that carries it");
    // Held by shared_ptr because std::function needs a copyable callable and std::promise can only
    // be moved.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    // If `start` fails straight away, the promise is set before get() is reached, and get() then
    // returns without blocking.
    start([promise](const T& value) { promise->set_value(value); });
    return future.get();
}

// Hands `value` to `done` on `context`'s thread, unless `context` is gone.
template <class T>
std::function<void(const T&)> onContext(QObject* context, std::function<void(const T&)> done)
{
    // The call is queued even when already on the target's thread, so `done` doesn't run inside
    // the function that started the request, not even for a refused address. The target's thread
    // needs a running event loop. `value` is copied into the queued call because the reference is
    // only good for the duration of this one.
    return [guard = QPointer<QObject>(context), done = std::move(done)](const T& value) {
        if (QObject* target = guard.data())
            QMetaObject::invokeMethod(
                target, [guard, done, value] { if (guard) done(value); }, Qt::QueuedConnection);
    };
}

} // namespace

// Content is a plain string without images; with images it becomes an array holding the text part
// first, then one image_url part per image in list order.
QJsonObject Message::wireFormat() const
{
    if (images.isEmpty())
        return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
    QJsonArray parts{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), content}}};
    for (const QString& image : images)
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                 {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), image}}}});
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), parts}};
}

// Returns the message to show, or an empty string when the address may be used. endpoint() relies
// on that emptiness to go on.
QString endpointRefusal(const QString& baseURL)
{
    const QUrl url(baseURL, QUrl::StrictMode);
    // An address typed without a scheme, such as "myhost/v1", stops here. "localhost:1234/v1" does
    // not: it parses with "localhost" as its scheme and gets the https message at the end.
    if (!url.isValid() || url.scheme().isEmpty())
        return invalidURL();
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    const bool http = scheme == QLatin1String("http");
    // Limited to the two web schemes, so another scheme is answered with the https message whether
    // or not it has a host.
    if ((https || http) && url.host().isEmpty())
        return invalidURL();
    // Plain http passes only for a loopback host, where the key doesn't leave this computer.
    if (https || (http && isLoopbackHost(url.host())))
        return {};
    return QStringLiteral("The key is only sent over https (or http to this computer) \u2014 "
                          "use an https:// endpoint");
}

// Prefers the endpoint's own words: first error.message, then a top-level message. A body that
// isn't a JSON object has neither, so a 503 with an HTML page gives "The endpoint returned HTTP
// 503."
QString errorMessage(const QByteArray& body, int status)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (const QJsonValue m = object.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
        m.isString())
        return m.toString();
    if (const QJsonValue m = object.value(QStringLiteral("message")); m.isString())
        return m.toString();
    switch (status) {
    case 401:
        return QStringLiteral("Invalid API key (HTTP 401).");
    case 404:
        return QStringLiteral("Endpoint or model not found (HTTP 404) \u2014 check the base URL and model name.");
    case 429:
        return QStringLiteral("Rate limited or out of credits (HTTP 429).");
    default:
        return QStringLiteral("The endpoint returned HTTP %1.").arg(status);
    }
}

// Recognises the refusal by its wording, ignoring case. "Function tools with reasoning_effort are
// not supported" matches all three conditions; the same text without "tool" does not, so a general
// refusal of the effort isn't taken for this case.
bool requiresDisabledReasoning(const CloudError& error)
{
    const QString m = error.message.toLower();
    return m.contains(QLatin1String("reasoning_effort")) && m.contains(QLatin1String("tool"))
           && (m.contains(QLatin1String("not supported")) || m.contains(QLatin1String("set reasoning_effort to none")));
}

// Filters by substring, ignoring case: "Text-Embed-2" is dropped because it contains "embed". A
// word added to the list therefore also hides chat models that merely contain it.
QStringList chatModelNames(const QStringList& ids)
{
    static const char* const notChat[] = {"embed",    "whisper",    "tts",        "dall-e",         "moderation", "audio",
                                          "realtime", "transcribe", "image", "vision-encoder", "rerank"};
    QStringList kept;
    for (const QString& id : ids) {
        const QString lower = id.toLower();
        if (std::none_of(std::begin(notChat), std::end(notChat),
                         [&](const char* word) { return lower.contains(QLatin1String(word)); }))
            kept << id;
    }
    // When the filter rejects every id, the full list is shown, so the user still has something to
    // choose from.
    if (kept.isEmpty())
        kept = ids;
    kept.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so ids the collator treats as equal keep the order in which the endpoint sent them.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return kept;
}

// Reports only refusals learned by streamOn() since the program started, as the set lives in
// memory and nothing here removes entries.
bool effortRejected(const Config& config)
{
    RejectedEffort& cache = rejectedEffort();
    QMutexLocker locker(&cache.lock);
    return cache.keys.contains(effortKey(config));
}

// Blocks the calling thread until the reply arrives. Capturing by reference is enough because
// waitFor() invokes the lambda before it returns.
Outcome<QString> complete(const Config& config, const QList<Message>& messages, Cancel cancel)
{
    return waitFor<Outcome<QString>>([&](auto done) { completeOn(config, messages, cancel, done); });
}

Outcome<QJsonObject> completeRaw(const Config& config, const QJsonArray& messages,
                                 const std::optional<QJsonArray>& tools, const QString& reasoningEffort,
                                 Cancel cancel)
{
    // Goes through waitFor(), so calling this from a network-thread callback ends the program.
    return waitFor<Outcome<QJsonObject>>(
        [&](auto done) { completeRawOn(config, messages, tools, reasoningEffort, cancel, done); });
}

// Takes no Cancel, so the wait lasts until the reply or a failure such as the time limit.
Outcome<QStringList> listModels(const QString& baseURL, const QString& apiKey)
{
    return waitFor<Outcome<QStringList>>([&](auto done) { listModelsOn(baseURL, apiKey, done); });
}

// The caller blocks while `onPiece` runs on the network thread, so the callback must guard
// whatever it shares with other threads and must not call a blocking function of this namespace.
std::optional<CloudError> stream(const Config& config, const QList<Message>& messages,
                                 const QString& reasoningEffort, std::function<void(const QString&)> onPiece,
                                 Cancel cancel)
{
    return waitFor<std::optional<CloudError>>(
        [&](auto done) { streamOn(config, messages, reasoningEffort, onPiece, cancel, done); });
}

void complete(QObject* context, const Config& config, const QList<Message>& messages,
              std::function<void(const Outcome<QString>&)> done)
{
    // The empty Cancel means this request can't be stopped by the caller; destroying `context`
    // only drops the answer.
    completeOn(config, messages, {}, onContext(context, std::move(done)));
}

void listModels(QObject* context, const QString& baseURL, const QString& apiKey,
                std::function<void(const Outcome<QStringList>&)> done)
{
    listModelsOn(baseURL, apiKey, onContext(context, std::move(done)));
}

// Returns at once with the handle that stops the stream. Pieces and the end are queued to the same
// object from the network thread, so they arrive in the order they were produced. Destroying
// `context` silences the callbacks but doesn't trigger the handle; cancel it as well to end the
// request.
Cancel stream(QObject* context, const Config& config, const QList<Message>& messages,
              const QString& reasoningEffort, std::function<void(const QString&)> onPiece,
              std::function<void(const std::optional<CloudError>&)> ended)
{
    Cancel cancel = makeCancel();
    streamOn(config, messages, reasoningEffort, onContext(context, std::move(onPiece)), cancel,
             onContext(context, std::move(ended)));
    return cancel;
}

} // namespace CloudLLM
