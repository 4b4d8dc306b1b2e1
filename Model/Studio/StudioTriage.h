// Brief triage: before the first build on the cloud engine, one short
// question to the model about the brief. Its answer, one JSON object, either
// asks the user up to three clarifying questions (only when no brief is
// already waiting for answers) or gives the approach of 1 to 6 steps that
// becomes the checklist of the build. Anything else, any failure included,
// is no triage at all: the build goes on without a plan.
//
// The texts and the reading of the reply are pure; `run` asks the model
// through the caller's `Complete` function (the cloud client's non-streamed
// request), blocking its thread. Any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace StudioTriage {

inline constexpr int kMaxSources = 24;
inline constexpr int kMaxQuestions = 3;
inline constexpr int kMaxSteps = 6;

struct Outcome {
    enum class Kind { None, Questions, Plan };
    Kind kind = Kind::None;
    QStringList items; // the questions or the steps

    bool operator==(const Outcome&) const = default;
};

// What the user text is made of.
struct Input {
    QString docName;
    std::optional<QString> pageLabel; // none when no page is set
    std::optional<QString> brandName; // none when no brand is chosen
    QStringList sourceNames;          // in order; the first 24 are named
    QString request;
};

QString systemText(bool allowQuestions);
QString userText(const Input& in);

// One chat message for the caller's cloud client: role "system" or "user",
// no images.
struct Message {
    QString role;
    QString content;

    bool operator==(const Message&) const = default;
};
QList<Message> messages(const Input& in, bool allowQuestions);

// The outcome a reply gives (the text from its first "{" to its last "}").
Outcome readReply(const QString& reply, bool allowQuestions);

// Sends the messages once and reads the reply. `Complete` gives the answer
// text, or nothing when the request failed; a failure is no triage.
using Complete = std::function<std::optional<QString>(const QList<Message>&)>;
Outcome run(const Input& in, bool allowQuestions, const Complete& complete);

// The conversation message that asks the questions, numbered from 1.
QString questionsMessage(const QStringList& questions);

} // namespace StudioTriage
