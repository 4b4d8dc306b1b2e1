#include "Model/Assistant/ResultArtifacts.h"

#include "Model/Assistant/StrictJson.h"
#include "Model/Models/RawValues.h"

#include <QJsonArray>

namespace {

constexpr RawValues<AssistantArtifactKind, 8> artifactKindNames{{{
    {AssistantArtifactKind::folderSummary, "folderSummary"},
    {AssistantArtifactKind::folderRanking, "folderRanking"},
    {AssistantArtifactKind::fileWorkingSet, "fileWorkingSet"},
    {AssistantArtifactKind::duplicateSet, "duplicateSet"},
    {AssistantArtifactKind::typeBreakdown, "typeBreakdown"},
    {AssistantArtifactKind::contentAnswer, "contentAnswer"},
    {AssistantArtifactKind::actionPreview, "actionPreview"}, {AssistantArtifactKind::receipt, "receipt"},
}}};

} // namespace

QString rawValue(AssistantArtifactKind kind)
{
    return artifactKindNames.raw(kind);
}

std::optional<AssistantArtifactKind> assistantArtifactKind(const QString& raw)
{
    return artifactKindNames.from(raw);
}

QJsonObject AssistantArtifactRow::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("detail"), detail},
    };
    if (path)
        json.insert(QStringLiteral("path"), *path);
    if (count)
        json.insert(QStringLiteral("count"), *count);
    if (bytes)
        json.insert(QStringLiteral("bytes"), *bytes);
    return json;
}

std::optional<AssistantArtifactRow> AssistantArtifactRow::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    StrictJsonReader in(json.toObject());
    AssistantArtifactRow row;
    row.id = in.required(in.text(QStringLiteral("id")));
    row.title = in.required(in.text(QStringLiteral("title")));
    row.detail = in.required(in.text(QStringLiteral("detail")));
    row.path = in.text(QStringLiteral("path"));
    row.count = in.smallInteger(QStringLiteral("count"));
    row.bytes = in.integer(QStringLiteral("bytes"));
    if (in.failed())
        return std::nullopt;
    return row;
}

QJsonObject AssistantArtifact::toJson() const
{
    QJsonArray rowArray;
    for (const AssistantArtifactRow& row : rows)
        rowArray.append(row.toJson());
    QJsonObject json{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("title"), title},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("rows"), rowArray},
        {QStringLiteral("totalRows"), totalRows},
        {QStringLiteral("truncated"), truncated},
    };
    if (scope)
        json.insert(QStringLiteral("scope"), *scope);
    return json;
}

std::optional<AssistantArtifact> AssistantArtifact::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    StrictJsonReader in(json.toObject());
    AssistantArtifact artifact;
    artifact.id = in.required(in.uuid(QStringLiteral("id")));
    const std::optional<AssistantArtifactKind> kind =
        assistantArtifactKind(in.required(in.text(QStringLiteral("kind"))));
    if (!kind)
        in.fail();
    artifact.kind = kind.value_or(AssistantArtifactKind::folderSummary);
    artifact.title = in.required(in.text(QStringLiteral("title")));
    artifact.scope = in.text(QStringLiteral("scope"));
    artifact.summary = in.required(in.text(QStringLiteral("summary")));
    for (const QJsonValue& item : in.required(in.array(QStringLiteral("rows")))) {
        std::optional<AssistantArtifactRow> row = AssistantArtifactRow::fromJson(item);
        if (!row) {
            in.fail();
            break;
        }
        artifact.rows.append(*std::move(row));
    }
    artifact.totalRows = in.required(in.smallInteger(QStringLiteral("totalRows")));
    artifact.truncated = in.required(in.boolean(QStringLiteral("truncated")));
    if (in.failed())
        return std::nullopt;
    return artifact;
}

QJsonObject AssistantSuggestedAction::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("label"), label},
        {QStringLiteral("plan"), plan.toJson()},
        {QStringLiteral("isDefault"), isDefault},
    };
}

std::optional<AssistantSuggestedAction> AssistantSuggestedAction::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    StrictJsonReader in(json.toObject());
    AssistantSuggestedAction action;
    action.id = in.required(in.text(QStringLiteral("id")));
    action.label = in.required(in.text(QStringLiteral("label")));
    const std::optional<AssistantTurnPlan> plan =
        AssistantTurnPlan::fromJson(in.required(in.object(QStringLiteral("plan"))));
    if (!plan)
        in.fail();
    action.plan = plan.value_or(AssistantTurnPlan{});
    action.isDefault = in.required(in.boolean(QStringLiteral("isDefault")));
    if (in.failed())
        return std::nullopt;
    return action;
}

QList<AssistantSuggestedAction> folderAssistantSuggestions(const QString& folder)
{
    struct FollowUp {
        const char* id;
        const char* label;
        AssistantIntent intent;
        const char* rationale;
    };
    static const FollowUp followUps[] = {
        {"largest-folders", "Largest folders", AssistantIntent::folderBreakdown,
         "Rank child folders by storage."},
        {"largest-files", "Largest files", AssistantIntent::scopedLargest,
         "Find the largest files in this folder."},
        {"duplicates", "Duplicates", AssistantIntent::scopedDuplicates,
         "Find probable duplicates in this folder."},
        {"stale", "Stale files", AssistantIntent::scopedStale,
         "Find files not used for at least a year."},
        {"types", "Group by type", AssistantIntent::typeBreakdown,
         "Group this folder by file type."},
    };
    QList<AssistantSuggestedAction> out;
    for (const FollowUp& followUp : followUps) {
        AssistantTurnPlan plan;
        plan.intent = followUp.intent;
        plan.confidence = 1.0;
        plan.rationale = QString::fromUtf8(followUp.rationale);
        plan.source = folder;
        out.append({QString::fromUtf8(followUp.id), QString::fromUtf8(followUp.label),
                    std::move(plan), out.isEmpty()});
    }
    return out;
}
