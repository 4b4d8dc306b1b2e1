// The triage texts and the reading of the model's reply.
#include "Model/Studio/StudioTriage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace StudioTriage {

namespace {

// The example reply for a key: {"key": ["…"]}.
QString example(const QString& key)
{
    // The key goes in unescaped, so it must be plain text without quotes; plan gives {"plan":
    // ["…"]}.
    return QStringLiteral("{\"") + key + QStringLiteral("\": [\"…\"]}");
}

// The array under `key` when it is a non-empty array of texts, each trimmed,
// at most `limit` of them.
std::optional<QStringList> texts(const QJsonObject& object, const QString& key, int limit)
{
    // A missing key yields an undefined value, which fails the array check like any other wrong
    // kind.
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.isEmpty())
        return std::nullopt;
    QStringList items;
    // Goes through the whole array even after the limit is reached, so one item that is not text
    // rejects everything: with a limit of 3, ["a", "b", "c", 4] gives nothing, while four texts
    // give the first three.
    for (const QJsonValue& item : array) {
        if (!item.isString())
            return std::nullopt;
        if (items.size() < limit)
            items << item.toString().trimmed();
    }
    return items;
}

} // namespace

// The keys shown in the examples are the ones readReply() looks up, so the two must change
// together.
QString systemText(bool allowQuestions)
{
    QString out = QStringLiteral(
        "You triage briefs for a branded document builder. Reply with ONLY one JSON object — no markdown, no "
        "commentary.\n");
    if (allowQuestions)
        out += QStringLiteral(
                   "If the brief is genuinely too ambiguous to build well — the audience, the content scope, or what "
                   "to do with the data is unknowable and guessing would likely produce the wrong document — reply ")
               + example(QStringLiteral("questions"))
               + QStringLiteral(
                   " with 1-3 short, specific questions. The name, page format and brand are ALREADY chosen; never "
                   "ask about those. Most briefs are buildable — when in doubt, don't ask.");
    out += QStringLiteral("\nOtherwise reply ") + example(QStringLiteral("plan"))
           + QStringLiteral(
               " with 3-6 short concrete steps for building THIS document (what to read, what to compute, the "
               "sections and figures, styling). The steps are shown to the user as a checklist while the build "
               "runs.");
    return out;
}

// Absent values are replaced by words such as untitled or none, so each label is always followed
// by something. The brief goes in last and unaltered.
QString userText(const Input& in)
{
    // Names past kMaxSources are dropped without a note to the model.
    const QStringList named = in.sourceNames.mid(0, kMaxSources);
    return QStringLiteral("DOCUMENT: ") + (in.docName.isEmpty() ? QStringLiteral("untitled") : in.docName)
           + QStringLiteral(" · FORMAT: ") + in.pageLabel.value_or(QStringLiteral("unspecified"))
           + QStringLiteral(" · BRAND: ") + in.brandName.value_or(QStringLiteral("none"))
           + QStringLiteral("\nSOURCE FILES PICKED: ")
           + (named.isEmpty() ? QStringLiteral("none") : named.join(QStringLiteral(", ")))
           + QStringLiteral("\nBRIEF: ") + in.request;
}

QList<Message> messages(const Input& in, bool allowQuestions)
{
    return {{QStringLiteral("system"), systemText(allowQuestions)}, {QStringLiteral("user"), userText(in)}};
}

// Cuts from the first opening to the last closing brace, so prose or a code fence around the
// object does no harm. A stray brace in that prose widens the cut and makes parsing fail. Anything
// unusable gives a default Outcome.
Outcome readReply(const QString& reply, bool allowQuestions)
{
    const qsizetype open = reply.indexOf(QLatin1Char('{'));
    const qsizetype close = reply.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0 || open >= close)
        return {};
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(reply.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return {};
    const QJsonObject object = json.object();
    // Questions win when the reply holds both lists. If they are not allowed, they are ignored and
    // only a plan counts.
    if (allowQuestions && !object.isEmpty())
        if (auto questions = texts(object, QStringLiteral("questions"), kMaxQuestions))
            return {Outcome::Kind::Questions, *questions};
    if (auto plan = texts(object, QStringLiteral("plan"), kMaxSteps))
        return {Outcome::Kind::Plan, *plan};
    return {};
}

// Asks the model once, without a retry. No callback, no reply and an unreadable reply all end in
// the same default Outcome, so the caller cannot tell them apart.
Outcome run(const Input& in, bool allowQuestions, const Complete& complete)
{
    if (!complete)
        return {};
    const std::optional<QString> reply = complete(messages(in, allowQuestions));
    if (!reply)
        return {};
    return readReply(*reply, allowQuestions);
}

// Numbers the questions from 1, one to a line; an empty list leaves just the opening sentence.
QString questionsMessage(const QStringList& questions)
{
    QStringList lines;
    for (qsizetype i = 0; i < questions.size(); ++i)
        lines << QString::number(i + 1) + QStringLiteral(". ") + questions[i];
    return QStringLiteral("Quick questions before I build this — answer in one message and I'll get going:\n\n")
           + lines.join(QLatin1Char('\n'));
}

} // namespace StudioTriage
