// The on-device language model as the engine's operations use it: whether a
// model can run here (and, if not, a plain reason), sessions that keep a
// transcript, tools the model may call during a reply, streamed replies,
// replies constrained to a JSON schema, and cancellation. The runtime behind
// it is llama.cpp with a GGUF model the user installs; tests hand in a
// scripted model of their own. Nothing here runs on the UI thread: every
// call blocks its (background) caller until the reply is done.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class LocalModel;

// A tool the model may call while it answers: its name and description as
// the model sees them, the JSON schema of its argument object, and the call
// (arguments in, the tool's output text back; never fails).
struct LocalTool {
    QString name;
    QString description;
    QJsonObject parameters; // {"type":"object","properties":{…},"required":[…]}
    std::function<QString(const QJsonObject& args)> call;
};

// One reply of a session.
struct LocalReply {
    enum class Outcome {
        ok,        // `text` is the answer
        overflow,  // the conversation no longer fits the model's context
        cancelled, // the caller's cancel flag was set
        failed,    // `error` says why
    };
    Outcome outcome = Outcome::failed;
    QString text;
    QString error;

    bool ok() const { return outcome == Outcome::ok; }
};

// A conversation with the model: instructions, tools and the transcript of
// every earlier turn (tool calls and results included). Not for two threads
// at once.
class LocalSession {
public:
    virtual ~LocalSession() = default;

    // Sends `prompt` as the next user turn and answers when the model is
    // done, after any tool calls (at most `maxToolSteps` rounds, then the
    // model must answer). `onSnapshot`, when set, gets the whole text so far
    // after each step of generation. `cancel`, when set and true, stops the
    // reply at the next step.
    virtual LocalReply respond(const QString& prompt, const std::function<void(const QString&)>& onSnapshot = {},
                               const std::atomic_bool* cancel = nullptr) = 0;

    // The same turn with the answer constrained to JSON valid for `schema`
    // (no tools are called). The text of an ok reply parses as that JSON.
    virtual LocalReply respondStructured(const QString& prompt, const QJsonObject& schema,
                                         const std::atomic_bool* cancel = nullptr) = 0;
};

class LocalModel {
public:
    enum class Availability {
        available,
        noModel,         // no model file installed or chosen
        modelUnreadable, // the file is not a model this runtime can load
        notEnoughMemory, // the model does not fit the memory free for it
    };

    virtual ~LocalModel() = default;

    // Asked afresh on each call (a model installed meanwhile counts).
    virtual Availability availability() = 0;

    // A new session, or nothing when no model is available.
    virtual std::unique_ptr<LocalSession> makeSession(const QString& instructions, QList<LocalTool> tools,
                                                      int maxToolSteps) = 0;

    // The text every screen shows for a state.
    static QString message(Availability availability);
    // The same for Settings' own model panel, which offers the choice itself
    // and so does not send the user to Settings.
    static QString settingsMessage(Availability availability);
};
