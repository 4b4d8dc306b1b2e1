#include "Model/Assistant/ToolTrace.h"

#include "Model/Assistant/StrictJson.h"

QJsonObject AssistantToolTrace::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("tool"), tool},
        {QStringLiteral("resultSummary"), resultSummary},
        {QStringLiteral("elapsedMilliseconds"), elapsedMilliseconds},
    };
    if (scope)
        json.insert(QStringLiteral("scope"), *scope);
    return json;
}

std::optional<AssistantToolTrace> AssistantToolTrace::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    StrictJsonReader in(json.toObject());
    AssistantToolTrace trace;
    trace.id = in.required(in.uuid(QStringLiteral("id")));
    trace.tool = in.required(in.text(QStringLiteral("tool")));
    trace.scope = in.text(QStringLiteral("scope"));
    trace.resultSummary = in.required(in.text(QStringLiteral("resultSummary")));
    trace.elapsedMilliseconds = in.required(in.integer(QStringLiteral("elapsedMilliseconds")));
    if (in.failed())
        return std::nullopt;
    return trace;
}

namespace AssistantToolTraces {

qint64 elapsedMilliseconds(const QDateTime& start, const QDateTime& now)
{
    // QDateTime counts whole milliseconds, so the difference is already cut.
    return std::max<qint64>(0, start.msecsTo(now));
}

void record(QList<AssistantToolTrace>& traces, AssistantIntent intent, const QString& resultSummary,
            const std::optional<QString>& scope, const QDateTime& dispatchStarted, const QDateTime& now)
{
    AssistantToolTrace trace;
    trace.tool = rawValue(intent);
    trace.scope = scope;
    trace.resultSummary = resultSummary;
    trace.elapsedMilliseconds = elapsedMilliseconds(dispatchStarted, now);
    traces.append(std::move(trace));
    if (traces.size() > kept)
        traces.remove(0, traces.size() - kept);
}

} // namespace AssistantToolTraces
