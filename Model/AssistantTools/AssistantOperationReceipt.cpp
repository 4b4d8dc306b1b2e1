#include "Model/AssistantTools/AssistantOperationReceipt.h"

#include "Model/AssistantTools/ActionJson.h"

#include <QJsonArray>

QJsonObject AssistantOperationReceipt::toJson() const
{
    QJsonArray moveArray;
    for (const AssistantPlannedMove& m : moves)
        moveArray.append(m.toJson());
    QJsonArray stampArray;
    for (const OutputStamp& s : outputStamps)
        stampArray.append(s.toJson());
    return QJsonObject{
        {QStringLiteral("id"), ActionJson::uuidText(id)},
        {QStringLiteral("planID"), ActionJson::uuidText(planID)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("actor"), actor},
        {QStringLiteral("createdAt"), ActionJson::dateText(createdAt)},
        {QStringLiteral("succeeded"), succeeded},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("outputs"), QJsonArray::fromStringList(outputs)},
        {QStringLiteral("moves"), moveArray},
        {QStringLiteral("sourcePaths"), QJsonArray::fromStringList(sourcePaths)},
        {QStringLiteral("message"), message},
        {QStringLiteral("undoable"), undoable},
        {QStringLiteral("undone"), undone},
        {QStringLiteral("outputStamps"), stampArray},
        {QStringLiteral("addedShares"), QJsonArray::fromStringList(addedShares)},
        {QStringLiteral("contentGrants"), QJsonArray::fromStringList(contentGrants)},
    };
}

std::optional<AssistantOperationReceipt> AssistantOperationReceipt::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto key = [&](const char* k) { return o.value(QLatin1String(k)); };
    const auto id = ActionJson::uuid(key("id"));
    const auto planID = ActionJson::uuid(key("planID"));
    const auto kind = assistantActionKind(key("kind").toString());
    const auto created = ActionJson::date(key("createdAt"));
    const auto outputs = ActionJson::strings(key("outputs"));
    const auto sources = ActionJson::strings(key("sourcePaths"));
    if (!id || !planID || !kind || !created || !outputs || !sources || !key("actor").isString()
        || !key("succeeded").isDouble() || !key("failed").isDouble() || !key("moves").isArray()
        || !key("message").isString() || !key("undoable").isBool() || !key("undone").isBool())
        return std::nullopt;
    AssistantOperationReceipt r;
    for (const QJsonValue& m : key("moves").toArray()) {
        const auto move = AssistantPlannedMove::fromJson(m);
        if (!move)
            return std::nullopt;
        r.moves << *move;
    }
    for (const QJsonValue& s : key("outputStamps").toArray())
        if (const auto stamp = OutputStamp::fromJson(s))
            r.outputStamps << *stamp;
    // A share recorded without the list withdraws all its sources, as before.
    r.addedShares = ActionJson::strings(key("addedShares")).value_or(*kind == AssistantActionKind::shareAI ? *sources : QStringList{});
    r.contentGrants = ActionJson::strings(key("contentGrants")).value_or(QStringList{});
    r.id = *id;
    r.planID = *planID;
    r.kind = *kind;
    r.actor = key("actor").toString();
    r.createdAt = *created;
    r.succeeded = key("succeeded").toInt();
    r.failed = key("failed").toInt();
    r.outputs = *outputs;
    r.sourcePaths = *sources;
    r.message = key("message").toString();
    r.undoable = key("undoable").toBool();
    r.undone = key("undone").toBool();
    return r;
}

QString AssistantOperationReceipt::revealPath() const
{
    const QString first = outputs.value(0);
    const bool movedBack = undone
        && (kind == AssistantActionKind::move || kind == AssistantActionKind::rename
            || kind == AssistantActionKind::reorganize);
    if (movedBack)
        for (const AssistantPlannedMove& m : moves)
            if (m.to == first)
                return m.from;
    return first;
}
