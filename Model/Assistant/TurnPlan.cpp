#include "Model/Assistant/TurnPlan.h"

#include "Model/Assistant/StrictJson.h"
#include "Model/Models/RawValues.h"

#include <QJsonArray>

namespace {

constexpr RawValues<AssistantIntent, 14> intentNames{{{
    {AssistantIntent::searchFiles, "searchFiles"}, {AssistantIntent::folderInventory, "folderInventory"},
    {AssistantIntent::folderListing, "folderListing"}, {AssistantIntent::folderBreakdown, "folderBreakdown"},
    {AssistantIntent::scopedLargest, "scopedLargest"}, {AssistantIntent::scopedStale, "scopedStale"},
    {AssistantIntent::scopedDuplicates, "scopedDuplicates"},
    {AssistantIntent::typeBreakdown, "typeBreakdown"},
    {AssistantIntent::refineResults, "refineResults"}, {AssistantIntent::summarizeFiles, "summarizeFiles"},
    {AssistantIntent::compareFiles, "compareFiles"}, {AssistantIntent::planAction, "planAction"},
    {AssistantIntent::groundedQuestion, "groundedQuestion"}, {AssistantIntent::clarify, "clarify"},
}}};

} // namespace

QString rawValue(AssistantIntent intent)
{
    return intentNames.raw(intent);
}

std::optional<AssistantIntent> assistantIntent(const QString& raw)
{
    return intentNames.from(raw);
}

QString title(AssistantIntent intent)
{
    switch (intent) {
    case AssistantIntent::searchFiles: return QStringLiteral("file search");
    case AssistantIntent::folderInventory: return QStringLiteral("folder overview");
    case AssistantIntent::folderListing: return QStringLiteral("folder listing");
    case AssistantIntent::folderBreakdown: return QStringLiteral("folder size breakdown");
    case AssistantIntent::scopedLargest: return QStringLiteral("largest files");
    case AssistantIntent::scopedStale: return QStringLiteral("stale files");
    case AssistantIntent::scopedDuplicates: return QStringLiteral("duplicate files");
    case AssistantIntent::typeBreakdown: return QStringLiteral("file type breakdown");
    case AssistantIntent::refineResults: return QStringLiteral("result refinement");
    case AssistantIntent::summarizeFiles: return QStringLiteral("file summary");
    case AssistantIntent::compareFiles: return QStringLiteral("file comparison");
    case AssistantIntent::planAction: return QStringLiteral("file action plan");
    case AssistantIntent::groundedQuestion: return QStringLiteral("question about your files");
    case AssistantIntent::clarify: return QStringLiteral("follow-up question");
    }
    return {};
}

QString AssistantTurnPlan::toolSummary() const
{
    switch (intent) {
    case AssistantIntent::searchFiles: return QStringLiteral("Search the deterministic file index");
    case AssistantIntent::folderInventory: return QStringLiteral("Count indexed folders, files, and bytes");
    case AssistantIntent::folderListing: return QStringLiteral("List immediate child folders");
    case AssistantIntent::folderBreakdown:
        return QStringLiteral("List child folders with file counts and sizes");
    case AssistantIntent::scopedLargest:
        return QStringLiteral("Find the largest files in the current folder");
    case AssistantIntent::scopedStale:
        return QStringLiteral("Find the least recently used files in the current folder");
    case AssistantIntent::scopedDuplicates:
        return QStringLiteral("Find probable duplicate files in the current folder");
    case AssistantIntent::typeBreakdown:
        return QStringLiteral("Group files in the current folder by type and storage");
    case AssistantIntent::refineResults: return QStringLiteral("Refine the current working set");
    case AssistantIntent::summarizeFiles: return QStringLiteral("Read and summarize selected files");
    case AssistantIntent::compareFiles: return QStringLiteral("Read and compare selected files");
    case AssistantIntent::planAction:
        return QStringLiteral("Prepare a preview-only ")
            + (action ? title(*action).toLower() : QStringLiteral("file action"))
            + QStringLiteral(" plan");
    case AssistantIntent::groundedQuestion:
        return QStringLiteral("Retrieve evidence and answer from indexed files");
    case AssistantIntent::clarify: return QStringLiteral("Ask for one material missing detail");
    }
    return {};
}

QJsonObject AssistantTurnPlan::toJson() const
{
    QJsonObject json{
        {QStringLiteral("intent"), rawValue(intent)},
        {QStringLiteral("confidence"), confidence},
        {QStringLiteral("rationale"), rationale},
        {QStringLiteral("useCurrentResults"), useCurrentResults},
        {QStringLiteral("choices"), QJsonArray::fromStringList(choices)},
    };
    auto put = [&json](const char* key, const std::optional<QString>& value) {
        if (value)
            json.insert(QLatin1String(key), *value);
    };
    put("keywords", keywords);
    put("typeGroup", typeGroup);
    put("source", source);
    if (action)
        json.insert(QStringLiteral("action"), rawValue(*action));
    put("clarificationQuestion", clarificationQuestion);
    put("missingField", missingField);
    return json;
}

std::optional<AssistantTurnPlan> AssistantTurnPlan::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    StrictJsonReader in(json.toObject());
    AssistantTurnPlan plan;

    const QString intentText = in.required(in.text(QStringLiteral("intent")));
    const std::optional<AssistantIntent> intent = assistantIntent(intentText);
    if (!intent)
        in.fail();
    plan.intent = intent.value_or(AssistantIntent::searchFiles);

    plan.confidence = in.number(QStringLiteral("confidence")).value_or(0.5);
    plan.rationale = in.text(QStringLiteral("rationale")).value_or(defaultRationale);
    plan.keywords = in.text(QStringLiteral("keywords"));
    plan.typeGroup = in.text(QStringLiteral("typeGroup"));
    plan.source = in.text(QStringLiteral("source"));
    if (const std::optional<QString> actionText = in.text(QStringLiteral("action"))) {
        plan.action = assistantActionKind(*actionText);
        if (!plan.action)
            in.fail();
    }
    plan.useCurrentResults = in.boolean(QStringLiteral("useCurrentResults")).value_or(false);
    plan.clarificationQuestion = in.text(QStringLiteral("clarificationQuestion"));
    plan.missingField = in.text(QStringLiteral("missingField"));
    plan.choices = in.texts(QStringLiteral("choices")).value_or(QStringList{});

    if (in.failed())
        return std::nullopt;
    return plan;
}
