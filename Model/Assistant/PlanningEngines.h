// The planner's requests to the conversation's engine: the on-device model,
// the user's cloud endpoint or an agent command-line tool. Each takes one
// prompt and hands back the raw reply, or nothing when the engine is
// unavailable, unconfigured, failing or out of time; the reply arrives on the
// thread of `context`, and not at all once `context` is gone. Nothing here
// blocks the calling thread.
#pragma once

#include "Model/Assistant/ModelPlanning.h"
#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Models/StateTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace PlanningEngines {

using AssistantTurnPlanner::PlanReply;
using AssistantTurnPlanner::PlanRequest;

// The cloud engine's system message for a planning request.
extern const QString cloudSystemMessage;
// Put before the prompt for an agent tool.
extern const QString agentPrefix;

// The model answers on a pool thread.
void onDevice(QObject* context, std::shared_ptr<LocalModel> model, const QString& prompt, PlanReply reply);
// Without a configuration no request is made.
void cloud(QObject* context, const std::optional<CloudLLM::Config>& config, const QString& prompt, PlanReply reply);
// The tool runs in its read-only mode (AgentTools), with no output callback.
void agent(QObject* context, AgentCLI::Provider provider, const QString& prompt, PlanReply reply,
           const AgentCLI::Limits& limits = {AgentCLI::kPlanTimeoutSeconds});

struct Engines {
    // The conversation's engine, read again for every request, so a switch
    // during the first request applies to the re-plan.
    std::function<AppStateTypes::ChatEngine()> engine;
    std::shared_ptr<LocalModel> onDeviceModel;  // none: the on-device engine has no reply
    // Unset: the user's saved cloud settings.
    std::function<std::optional<CloudLLM::Config>()> cloudConfig;
    AgentCLI::Limits agentLimits{AgentCLI::kPlanTimeoutSeconds};
};

// The request function of a planning round, over the engine chosen at each call.
PlanRequest request(QObject* context, Engines engines);

} // namespace PlanningEngines
