#include "Model/Assistant/PlanningEngines.h"

#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/OnDeviceChat.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace PlanningEngines {

namespace {

// `reply` wrapped to run on `context`'s thread, once, while `context` lives.
std::function<void(const std::optional<QString>&)> onContext(QObject* context, PlanReply reply)
{
    return [guard = QPointer<QObject>(context), reply = std::move(reply)](const std::optional<QString>& text) {
        if (QObject* target = guard.data())
            QMetaObject::invokeMethod(
                target, [guard, reply, text] { if (guard) reply(text); }, Qt::QueuedConnection);
    };
}

} // namespace

const QString cloudSystemMessage = QStringLiteral(
    "You are an intent planner for a local file assistant. Return only the requested JSON object. "
    "Do not answer the request or execute actions.");

const QString agentPrefix = QStringLiteral(
    "Return only the JSON requested below. Do not answer the user and do not modify files.\n\n");

void onDevice(QObject* context, std::shared_ptr<LocalModel> model, const QString& prompt, PlanReply reply)
{
    auto deliver = onContext(context, std::move(reply));
    if (!model)
        return deliver(std::nullopt);
    QThreadPool::globalInstance()->start([model = std::move(model), prompt, deliver] {
        deliver(OnDeviceChat::planAssistantTurn(*model, prompt));
    });
}

void cloud(QObject* context, const std::optional<CloudLLM::Config>& config, const QString& prompt, PlanReply reply)
{
    if (!config)
        return onContext(context, std::move(reply))(std::nullopt);
    const QList<CloudLLM::Message> messages = {{QStringLiteral("system"), cloudSystemMessage, {}},
                                               {QStringLiteral("user"), prompt, {}}};
    CloudLLM::complete(context, *config, messages,
                       [reply = std::move(reply)](const CloudLLM::Outcome<QString>& outcome) {
                           reply(outcome.value);
                       });
}

void agent(QObject* context, AgentCLI::Provider provider, const QString& prompt, PlanReply reply,
           const AgentCLI::Limits& limits)
{
    auto deliver = onContext(context, std::move(reply));
    AgentCLI::respondAsync(provider, agentPrefix + prompt, limits, {}, [deliver](const AgentCLI::Reply& answer) {
        deliver(answer.ok ? std::optional<QString>(answer.text) : std::nullopt);
    });
}

PlanRequest request(QObject* context, Engines engines)
{
    if (!engines.cloudConfig)
        engines.cloudConfig = [] { return CloudSettings::shared().savedConfig(); };
    return [guard = QPointer<QObject>(context), engines](const QString& prompt, bool, PlanReply reply) {
        using AppStateTypes::ChatEngine;
        switch (engines.engine ? engines.engine() : ChatEngine::onDevice) {
        case ChatEngine::onDevice:
            return onDevice(guard.data(), engines.onDeviceModel, prompt, std::move(reply));
        case ChatEngine::cloud:
            return cloud(guard.data(), engines.cloudConfig(), prompt, std::move(reply));
        case ChatEngine::claudeCode:
            return agent(guard.data(), AgentCLI::Provider::ClaudeCode, prompt, std::move(reply), engines.agentLimits);
        case ChatEngine::codex:
            return agent(guard.data(), AgentCLI::Provider::Codex, prompt, std::move(reply), engines.agentLimits);
        case ChatEngine::cursor:
            return agent(guard.data(), AgentCLI::Provider::Cursor, prompt, std::move(reply), engines.agentLimits);
        }
    };
}

} // namespace PlanningEngines
