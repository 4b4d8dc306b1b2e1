// The client of an OpenAI-compatible chat-completions endpoint that the user
// configures with their own base URL, model name and API key: whole and
// streamed answers, raw replies with tool calls, and the endpoint's chat
// models. Failures carry the text the caller shows.
//
// Two ways to call: the waiting calls are for background threads (they block
// until the answer is in); the callback calls are for the UI thread, which
// never waits, and deliver on the thread of their context object. All the
// traffic runs on NetworkThread.
//
// The key only travels over https, or plain http to this computer (a local
// Ollama or LM Studio); any other endpoint is refused before a request is made.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace CloudLLM {

inline const QString defaultBaseURL = QStringLiteral("https://api.openai.com/v1");

// Per-transfer idle limits.
inline constexpr int chatTimeoutMs = 120000;
inline constexpr int rawTimeoutMs = 180000;
inline constexpr int modelsTimeoutMs = 30000;

struct Config {
    QString baseURL;
    QString model;
    QString apiKey;
    bool operator==(const Config&) const = default;
};

struct Message {
    QString role; // "system", "user", "assistant"
    QString content;
    QStringList images; // complete image URLs (data: URLs from the studio)

    QJsonObject wireFormat() const;
};

struct CloudError {
    QString message;
    bool operator==(const CloudError&) const = default;
};

// A value or the error that took its place.
template <class T>
struct Outcome {
    std::optional<T> value;
    CloudError error;
    bool ok() const { return value.has_value(); }
    static Outcome failure(QString message) { return {std::nullopt, {std::move(message)}}; }
};

// Set it to stop a request or a stream; the transfer is dropped.
using Cancel = std::shared_ptr<std::atomic_bool>;
inline Cancel makeCancel() { return std::make_shared<std::atomic_bool>(false); }

// --- Waiting calls: background threads only. ---

// The answer text (possibly empty); no tools, no reasoning effort.
Outcome<QString> complete(const Config& config, const QList<Message>& messages, Cancel cancel = {});

// The reply's message object, unchanged (content, tool_calls or both).
// `tools` is sent only when given (an empty list is sent too); an empty
// `reasoningEffort` sends none.
Outcome<QJsonObject> completeRaw(const Config& config, const QJsonArray& messages,
                                 const std::optional<QJsonArray>& tools, const QString& reasoningEffort,
                                 Cancel cancel = {});

// The endpoint's chat models, sorted.
Outcome<QStringList> listModels(const QString& baseURL, const QString& apiKey);

// Streams the answer: `onPiece` gets each non-empty piece as it arrives (on
// the network thread). Nothing when the stream ended normally, else its error.
// An endpoint that refuses `reasoningEffort` gets one more attempt without
// it, and later streams to the same base URL and model omit it.
std::optional<CloudError> stream(const Config& config, const QList<Message>& messages,
                                 const QString& reasoningEffort, std::function<void(const QString&)> onPiece,
                                 Cancel cancel = {});

// --- Callback calls: for the UI thread. Callbacks run on `context`'s thread
// and are dropped once `context` is gone. ---

void complete(QObject* context, const Config& config, const QList<Message>& messages,
              std::function<void(const Outcome<QString>&)> done);
void listModels(QObject* context, const QString& baseURL, const QString& apiKey,
                std::function<void(const Outcome<QStringList>&)> done);
// Set the returned flag to stop the stream (`ended` then reports the abort).
Cancel stream(QObject* context, const Config& config, const QList<Message>& messages,
              const QString& reasoningEffort, std::function<void(const QString&)> onPiece,
              std::function<void(const std::optional<CloudError>&)> ended);

// --- The rules, for callers and tests. ---

// Why `baseURL` cannot be used with a key; empty when it can.
QString endpointRefusal(const QString& baseURL);
// The user-facing text of a failed exchange.
QString errorMessage(const QByteArray& body, int status);
// The endpoint wants reasoning off before it takes tools.
bool requiresDisabledReasoning(const CloudError& error);
// Chat model names from the ids of a /models list: not embeddings, speech,
// images...; unless that leaves nothing. Duplicates dropped, sorted.
QStringList chatModelNames(const QStringList& ids);
// The endpoint refused a reasoning effort before (this process).
bool effortRejected(const Config& config);

} // namespace CloudLLM
