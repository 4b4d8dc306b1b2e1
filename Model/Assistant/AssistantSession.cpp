/*
 * Plans short follow-ups by fixed word tests, without asking a model, and converts phases to and
 * from their names. sessionPlan tries an affirmation first, then a follow-up the message names,
 * then a request by size; the first hit ends the search and no hit gives nullopt. The functions
 * leave the session unchanged, so storing the outcome is up to the caller.
 */
#include "Model/Assistant/AssistantSession.h"

#include "Model/Models/RawValues.h"

#include <QSet>

namespace {

// Both conversions read this one table, so a new phase needs a row here and a larger size.
constexpr RawValues<AssistantPhase, 8> phaseNames{{{
    {AssistantPhase::idle, "idle"}, {AssistantPhase::planning, "planning"},
    {AssistantPhase::awaitingClarification, "awaitingClarification"},
    {AssistantPhase::awaitingChoice, "awaitingChoice"},
    {AssistantPhase::workingSetReady, "workingSetReady"}, {AssistantPhase::actionPreview, "actionPreview"},
    {AssistantPhase::executing, "executing"}, {AssistantPhase::completed, "completed"},
}}};

} // namespace

QString rawValue(AssistantPhase phase)
{
    return phaseNames.raw(phase);
}

std::optional<AssistantPhase> assistantPhase(const QString& raw)
{
    return phaseNames.from(raw);
}

namespace AssistantTurnPlanner {

namespace {

QString normalized(const QString& text)
{
    return text.trimmed().toLower();
}

// Plain substring tests on lower-cased text, in this order; the first
// follow-up that matches wins even when a later one would fit better.
bool matches(const QString& q, const AssistantSuggestedAction& suggestion)
{
    const QString label = suggestion.label.toLower();
    auto both = [&](const char* word) {
        return label.contains(QLatin1String(word)) && q.contains(QLatin1String(word));
    };
    if (q == label || q.contains(label))
        return true;
    // One shared word is enough: "the largest ones" takes a follow-up labelled "Show largest
    // files".
    if (both("largest") || both("duplicate") || both("type"))
        return true;
    return label.contains(QLatin1String("stale"))
        && (q.contains(QLatin1String("stale")) || q.contains(QLatin1String("old"))
            || q.contains(QLatin1String("unused")));
}

AssistantTurnPlan sizePlan(AssistantIntent intent, const QString& rationale,
                           const std::optional<QString>& source)
{
    AssistantTurnPlan plan;
    plan.intent = intent;
    // Full confidence, because the plan follows from fixed words and not from a model's estimate.
    plan.confidence = 1.0;
    plan.rationale = rationale;
    plan.source = source;
    return plan;
}

} // namespace

bool isAffirmation(const QString& text)
{
    static const QSet<QString> affirmations = {
        QStringLiteral("continue"), QStringLiteral("yes"),   QStringLiteral("yes please"),
        QStringLiteral("next"),     QStringLiteral("go on"), QStringLiteral("go ahead"),
        QStringLiteral("sure"),     QStringLiteral("ok"),    QStringLiteral("okay"),
        QStringLiteral("do it"),
    };
    return affirmations.contains(normalized(text));
}

std::optional<AssistantTurnPlan> sessionPlan(const QString& query, const AssistantSession& session,
                                             const AssistantPlannerContext& context)
{
    const QString q = normalized(query);
    const QList<AssistantSuggestedAction>& suggestions = session.suggestions;

    // With no follow-ups on offer, "yes" falls through, matches none of the size words below and
    // returns nullopt.
    if (isAffirmation(q) && !suggestions.isEmpty()) {
        for (const AssistantSuggestedAction& suggestion : suggestions)
            if (suggestion.isDefault)
                return suggestion.plan;
        return suggestions.first().plan;
    }
    // Follow-ups are tried before the size words, so "largest files" takes an offered follow-up of
    // that name instead of a new plan.
    for (const AssistantSuggestedAction& suggestion : suggestions)
        if (matches(q, suggestion))
            return suggestion.plan;

    if (!q.contains(QLatin1String("largest")) && !q.contains(QLatin1String("biggest")))
        return std::nullopt;
    // "director" covers both "directory" and "directories". A folder ranking is planned even
    // without a current folder, while the file ranking below needs one.
    if (q.contains(QLatin1String("folder")) || q.contains(QLatin1String("director")))
        return sizePlan(AssistantIntent::folderBreakdown,
                        QStringLiteral("You asked for folders ranked by size."), context.currentFolder);
    if (context.currentFolder)
        return sizePlan(AssistantIntent::scopedLargest,
                        QStringLiteral("You asked for the largest files in the current folder."),
                        context.currentFolder);
    return std::nullopt;
}

QString resumedRequest(const QString& original, const QString& field, const QString& answer)
{
    // For example, "copy these", "folder" and "Documents" give "ORIGINAL REQUEST: copy these" and,
    // on the next line, "CLARIFICATION — folder: Documents".
    return QStringLiteral("ORIGINAL REQUEST: ") + original + QStringLiteral("\nCLARIFICATION \u2014 ")
        + field + QStringLiteral(": ") + answer;
}

} // namespace AssistantTurnPlanner
