/*
 * Runs a conversation with the model in which it may call tools before it answers. agentLoop()
 * keeps the growing message list and sends it whole with each request, since the list is all that
 * carries over between steps. A reply without a usable list of tool calls is the answer; otherwise
 * the reply and the results of its calls are appended and the next step begins. The calls of one
 * step run in parallel, while the appending and the activity reports stay on the calling thread.
 */
#include "Model/Engines/CloudToolLoop.h"

#include <QJsonDocument>

#include <future>
#include <vector>

namespace CloudLLM {

namespace {

const QString cancelled = QStringLiteral("The request was cancelled.");

struct ToolCall {
    QString id;
    QString name;
    QString arguments;
};

// Elements without a text id, a function object or a text name are no calls.
std::vector<ToolCall> toolCallsOf(const QJsonArray& list)
{
    std::vector<ToolCall> calls;
    for (const QJsonValue& element : list) {
        const QJsonObject o = element.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue function = o.value(QStringLiteral("function"));
        const QJsonValue name = function.toObject().value(QStringLiteral("name"));
        if (!id.isString() || !function.isObject() || !name.isString())
            continue;
        const QJsonValue arguments = function.toObject().value(QStringLiteral("arguments"));
        // Arguments that are no text become an empty object, so a tool without parameters still
        // runs.
        calls.push_back({id.toString(), name.toString(),
                         arguments.isString() ? arguments.toString() : QStringLiteral("{}")});
    }
    return calls;
}

// A non-empty list of objects; anything else asks for no tools.
std::optional<QJsonArray> requestedCalls(const QJsonObject& reply)
{
    const QJsonValue value = reply.value(QStringLiteral("tool_calls"));
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    // One element that is no object voids the whole list, and the reply is then read as an answer.
    for (const QJsonValue& element : list)
        if (!element.isObject())
            return std::nullopt;
    return list;
}

QJsonObject argumentsOf(const QString& text)
{
    // Text that does not parse to an object gives an empty one; the tool then sees no arguments
    // and the loop goes on.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool isCancelled(const Cancel& cancel)
{
    // An absent flag means the request cannot be cancelled.
    return cancel && cancel->load();
}

QJsonObject textMessage(const QString& role, const QString& content)
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

} // namespace

Outcome<QString> agentLoop(const Config& config, const QString& system, const QList<Message>& history,
                           const QString& prompt, const QJsonArray& toolSpecs, int maxSteps,
                           const std::function<ToolAnswer(const QString&, const QJsonObject&)>& runTool,
                           const Activity& onActivity, Cancel cancel)
{
    QJsonArray conversation{textMessage(QStringLiteral("system"), system)};
    // Only role and text go along; a message's images are not sent here.
    for (const Message& m : history)
        conversation.append(textMessage(m.role, m.content));
    conversation.append(textMessage(QStringLiteral("user"), prompt));

    // With maxSteps 2, two replies may call tools and the request after them forces the answer;
    // with 0 the loop is skipped and the first request already forces it.
    for (int step = 0; step < maxSteps; ++step) {
        if (isCancelled(cancel))
            return Outcome<QString>::failure(cancelled);
        Outcome<QJsonObject> reply = completeRaw(config, conversation, toolSpecs, QString(), cancel);
        // Some endpoints take tools only with reasoning switched off; that is
        // asked once for this step and not remembered.
        if (!reply.ok() && requiresDisabledReasoning(reply.error))
            reply = completeRaw(config, conversation, toolSpecs, QStringLiteral("none"), cancel);
        if (!reply.ok())
            return Outcome<QString>::failure(reply.error.message);

        const std::optional<QJsonArray> requested = requestedCalls(*reply.value);
        if (!requested) {
            const QJsonValue content = reply.value->value(QStringLiteral("content"));
            if (content.isString() && !content.toString().isEmpty())
                return {content.toString(), {}};
            return {QStringLiteral("The model returned an empty response."), {}};
        }
        // The reply goes in before its results: the endpoint matches each tool message to a call
        // id in the assistant message ahead of it.
        conversation.append(*reply.value);
        const std::vector<ToolCall> calls = toolCallsOf(*requested);
        // Checked again after the request, so a cancel that came during it starts no tools.
        if (isCancelled(cancel))
            return Outcome<QString>::failure(cancelled);

        // A step takes as long as its slowest call; answers keep the calls' order.
        std::vector<std::future<ToolAnswer>> running;
        running.reserve(calls.size());
        // `call` is copied, but runTool is held by reference; it outlives the threads because each
        // future is waited for before this function returns.
        for (const ToolCall& call : calls)
            running.push_back(std::async(std::launch::async, [&runTool, call] {
                return runTool(call.name, argumentsOf(call.arguments));
            }));
        std::vector<ToolAnswer> answers;
        for (auto& call : running)
            answers.push_back(call.get());
        for (size_t i = 0; i < calls.size(); ++i) {
            const ToolAnswer& answer = answers[i];
            if (!answer.activity.isEmpty() && onActivity)
                onActivity(answer.activity);
            conversation.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("tool")},
                                            {QStringLiteral("tool_call_id"), calls[i].id},
                                            {QStringLiteral("content"), answer.result}});
        }
    }

    if (isCancelled(cancel))
        return Outcome<QString>::failure(cancelled);
    conversation.append(textMessage(QStringLiteral("user"), forcedFinalPrompt));
    const Outcome<QJsonObject> final = completeRaw(config, conversation, std::nullopt, QString(), cancel);
    if (!final.ok())
        return Outcome<QString>::failure(final.error.message);
    // The reply's tool_calls are not looked at any more, and an empty text counts as an answer
    // here, unlike in the loop.
    const QJsonValue content = final.value->value(QStringLiteral("content"));
    if (content.isString())
        return {content.toString(), {}};
    return {QStringLiteral("The model couldn't produce a final answer."), {}};
}

Outcome<QString> agentRespond(const Config& config, const QString& system, const QList<Message>& history,
                              const QString& prompt, const ToolSet& tools, int maxSteps, const Activity& onActivity,
                              Cancel cancel)
{
    // Without specs an empty list is passed on, which completeRaw() still sends.
    return agentLoop(config, system, history, prompt, tools.specs ? tools.specs() : QJsonArray(), maxSteps,
                     [&tools](const QString& name, const QJsonObject& args) {
                         return tools.run ? tools.run(name, args) : ToolAnswer{};
                     },
                     onActivity, std::move(cancel));
}

} // namespace CloudLLM
