#include "Model/Assistant/ModelPlanning.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <memory>

namespace AssistantTurnPlanner {

namespace {

// A first plan below this is not trusted without a second try.
constexpr double confidentEnough = 0.35;
constexpr int maxRationaleChars = 180;
constexpr int maxChoices = 4;
constexpr int maxKnownSources = 20; // ten sources, each as name and path

const char* const instructions[] = {
    "Interpret the user's request for a local file assistant. Return exactly one JSON object, no markdown.",
    "Do not answer the request. Choose the next deterministic Korvane operation.",
    "",
    "Allowed intents: searchFiles, folderInventory, folderListing, folderBreakdown, scopedLargest, scopedStale, "
    "scopedDuplicates, typeBreakdown, refineResults, summarizeFiles, compareFiles, planAction, groundedQuestion, "
    "clarify.",
    "Allowed actions: copy, move, rename, newFolder, zip, passwordZip, korvanePackage, trash, shareAI, reorganize.",
    "Ask a clarification only when a missing scope, target set, timeframe, interpretation, or action would "
    "materially change the outcome.",
    "Broad requests to explore/analyze/review a named folder mean folderInventory, not keyword search.",
    "Requests to list child folders by size/count mean folderBreakdown and should use the current folder when one "
    "exists.",
    "Requests to simply list/show folders mean folderListing, never searchFiles.",
    "\u201CExplore a folder\u201D without naming one is materially ambiguous: ask which folder.",
    "Requests to find/list/show files mean searchFiles.",
    "Content questions requiring evidence mean groundedQuestion.",
    "Mutations must only produce planAction; execution always requires preview and confirmation.",
    "",
    "JSON keys:",
    "intent, confidence (0...1), rationale (one short user-visible sentence), keywords (string or null),",
    "typeGroup (PDF, Images, Documents, Spreadsheets, Code, Archives, or null),",
    "source (one known source label/path or null), action (allowed action or null), useCurrentResults (boolean),",
    "clarificationQuestion (string or null), missingField (string or null), choices (array of short strings).",
    "",
    "Known indexed sources: ",
};

QString instructionText()
{
    QStringList lines;
    for (const char* line : instructions)
        lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

// The object from the first "{" through the last "}", after any code fence.
std::optional<QString> objectText(const QString& reply)
{
    QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        text.remove(QLatin1String("```json"));
        text.remove(QLatin1String("```"));
        text = text.trimmed();
    }
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    return text.mid(open, close - open + 1);
}

void normalise(AssistantTurnPlan& plan)
{
    if (!(plan.confidence >= 0)) // NaN too
        plan.confidence = 0;
    else if (plan.confidence > 1)
        plan.confidence = 1;
    plan.rationale = plan.rationale.left(maxRationaleChars);
    plan.choices.removeAll(QString());
    plan.choices = plan.choices.mid(0, maxChoices);
    if (plan.typeGroup) {
        static const QStringList groups = {QStringLiteral("PDF"),          QStringLiteral("Images"),
                                           QStringLiteral("Documents"),    QStringLiteral("Spreadsheets"),
                                           QStringLiteral("Code"),         QStringLiteral("Archives")};
        for (const QString& group : groups)
            if (plan.typeGroup->toLower() == group.toLower())
                plan.typeGroup = group;
    }
}

AssistantTurnPlan targetFilesQuestion()
{
    AssistantTurnPlan plan;
    plan.intent = AssistantIntent::clarify;
    plan.confidence = 1.0;
    plan.rationale = QStringLiteral("The files to act on are not yet clear.");
    plan.clarificationQuestion = QStringLiteral("Which files should I use for that action?");
    plan.missingField = QStringLiteral("target files");
    plan.choices = {QStringLiteral("Search for files"), QStringLiteral("Use selected files")};
    return plan;
}

// What one round needs across the engine's replies.
struct Round {
    QString request;
    AssistantPlannerContext context;
    RequestReading reading;
    PlanRequest requestPlan;
    std::function<void(const AssistantTurnPlan&)> done;

    void finish(const AssistantTurnPlan& plan) { done(validated(plan, request, context, reading)); }
};

} // namespace

const QString replanNote = QStringLiteral(
    "\nYour previous output was invalid or incomplete. Re-plan once. Prefer a deterministic\n"
    "read-only operation, preserve the named/current scope, and clarify instead of guessing.");

QString prompt(const QString& query, const AssistantPlannerContext& context)
{
    QString text = instructionText();
    // Each source by its name and its path. A folder added from outside the
    // home folder is named by its path, so the two are one text there: the
    // model reads it once, not as two sources.
    QStringList sources;
    for (const QString& entry : context.knownSources.mid(0, maxKnownSources))
        if (!sources.contains(entry))
            sources << entry;
    text += sources.join(QStringLiteral(", "));
    text += QStringLiteral("\nCurrent folder context: ") + context.currentFolder.value_or(QStringLiteral("none"));
    text += QStringLiteral("\nPrevious intent: ")
        + (context.lastIntent ? rawValue(*context.lastIntent) : QStringLiteral("none"));
    text += QStringLiteral("\nBound next actions: ") + context.pendingSuggestions.join(QStringLiteral(", "));
    text += QStringLiteral("\nRecent conversation:\n") + context.recentTurns.join(QLatin1Char('\n'));
    text += QLatin1Char('\n');
    if (context.hasResultSet)
        text += QStringLiteral("A current result set exists: ") + QString::number(context.selectedCount)
            + QStringLiteral(" selected; original query: ") + context.resultQuery.value_or(QStringLiteral("unknown"))
            + QLatin1Char('.');
    else
        text += QStringLiteral("There is no current result set.");
    text += QStringLiteral("\nUser request: ") + query;
    return text;
}

std::optional<AssistantTurnPlan> decode(const QString& reply, const AssistantPlannerContext& context)
{
    const std::optional<QString> object = objectText(reply);
    if (!object)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(object->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    std::optional<AssistantTurnPlan> plan = AssistantTurnPlan::fromJson(document.object());
    if (!plan || !document.isObject())
        return std::nullopt;
    normalise(*plan);

    switch (plan->intent) {
    case AssistantIntent::planAction:
        if (!plan->action)
            return std::nullopt;
        if (!context.hasResultSet)
            return targetFilesQuestion();
        return plan;
    case AssistantIntent::clarify: {
        const QString question = plan->clarificationQuestion.value_or(QString()).trimmed();
        if (question.isEmpty() || plan->missingField.value_or(QString()).isEmpty())
            return std::nullopt;
        plan->clarificationQuestion = question;
        return plan;
    }
    default:
        return plan;
    }
}

void planAssistantTurn(const QString& request, const AssistantPlannerContext& context,
                       const RequestReading& reading, PlanRequest requestPlan,
                       std::function<void(const AssistantTurnPlan& plan)> done)
{
    auto round = std::make_shared<Round>(Round{request, context, reading, std::move(requestPlan), std::move(done)});
    const QString first = prompt(request, context);
    round->requestPlan(first, false, [round, first](const std::optional<QString>& reply) {
        if (reply)
            if (const auto plan = decode(*reply, round->context); plan && plan->confidence >= confidentEnough)
                return round->finish(*plan);
        // The model does not see its first reply again; only the note says it failed.
        round->requestPlan(first + replanNote, true, [round](const std::optional<QString>& second) {
            if (second)
                if (const auto plan = decode(*second, round->context))
                    return round->finish(*plan);
            round->finish(fallback(round->request, round->context, round->reading));
        });
    });
}

} // namespace AssistantTurnPlanner
