#include "Model/AssistantTools/AssistantActionPlan.h"

#include "Model/AssistantTools/ActionJson.h"

#include <QJsonArray>

QJsonObject AssistantPlannedMove::toJson() const
{
    return QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
}

std::optional<AssistantPlannedMove> AssistantPlannedMove::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    if (!json.isObject() || !o.value(QStringLiteral("from")).isString() || !o.value(QStringLiteral("to")).isString())
        return std::nullopt;
    return AssistantPlannedMove{o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("to")).toString()};
}

QJsonObject AssistantActionPlan::toJson() const
{
    QJsonArray moveArray;
    for (const AssistantPlannedMove& m : moves)
        moveArray.append(m.toJson());
    QJsonObject o{
        {QStringLiteral("id"), ActionJson::uuidText(id)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("sources"), QJsonArray::fromStringList(sources)},
        {QStringLiteral("moves"), moveArray},
        {QStringLiteral("totalBytes"), double(totalBytes)},
        {QStringLiteral("createdAt"), ActionJson::dateText(createdAt)},
        {QStringLiteral("warning"), warning},
        {QStringLiteral("requiresPassword"), requiresPassword},
    };
    if (destination)
        o.insert(QStringLiteral("destination"), *destination);
    return o;
}

std::optional<AssistantActionPlan> AssistantActionPlan::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    AssistantActionPlan p;
    const auto id = ActionJson::uuid(o.value(QStringLiteral("id")));
    const auto kind = assistantActionKind(o.value(QStringLiteral("kind")).toString());
    const auto sources = ActionJson::strings(o.value(QStringLiteral("sources")));
    const auto created = ActionJson::date(o.value(QStringLiteral("createdAt")));
    const QJsonValue total = o.value(QStringLiteral("totalBytes"));
    const QJsonValue warning = o.value(QStringLiteral("warning"));
    const QJsonValue password = o.value(QStringLiteral("requiresPassword"));
    const QJsonValue moves = o.value(QStringLiteral("moves"));
    if (!id || !kind || !sources || !created || !total.isDouble() || !warning.isString() || !password.isBool()
        || !moves.isArray())
        return std::nullopt;
    for (const QJsonValue& m : moves.toArray()) {
        const auto move = AssistantPlannedMove::fromJson(m);
        if (!move)
            return std::nullopt;
        p.moves << *move;
    }
    if (o.contains(QStringLiteral("destination"))) {
        const QJsonValue d = o.value(QStringLiteral("destination"));
        if (!d.isString())
            return std::nullopt;
        p.destination = d.toString();
    }
    p.id = *id;
    p.kind = *kind;
    p.sources = *sources;
    p.totalBytes = qint64(total.toDouble());
    p.createdAt = *created;
    p.warning = warning.toString();
    p.requiresPassword = password.toBool();
    return p;
}

QString assistantActionWarning(AssistantActionKind kind)
{
    switch (kind) {
    case AssistantActionKind::copy:
        return QStringLiteral("Original files stay in place. Name collisions receive a numbered suffix.");
    case AssistantActionKind::move: return QStringLiteral("Files will move. The receipt can undo successful moves.");
    case AssistantActionKind::rename:
        return QStringLiteral("The selected file will be renamed in place. The receipt can undo it.");
    case AssistantActionKind::newFolder: return QStringLiteral("A new empty folder will be created at the shown path.");
    case AssistantActionKind::zip:
        return QStringLiteral("One ordinary ZIP package will be created; originals stay in place.");
    case AssistantActionKind::passwordZip:
        return QStringLiteral("The password is requested in native secure UI and is never sent to the model.");
    case AssistantActionKind::korvanePackage:
        return QStringLiteral(
            "One portable .korvane bundle with files, manifest, and their filtered index will be created.");
    case AssistantActionKind::trash:
        return QStringLiteral("Files move to the Trash; Korvane never hard-deletes from the assistant.");
    case AssistantActionKind::shareAI:
        return QStringLiteral(
            "These files become readable through Korvane's local AI access bridge until you undo/revoke.");
    case AssistantActionKind::reorganize:
        return QStringLiteral(
            "Files will move into conservative type folders. Review every destination below; the receipt can undo.");
    }
    return {};
}
