// Planning a turn with the conversation's language model, for requests the
// fixed rules do not recognise. The model is asked for one JSON object in the
// form of a turn plan; the reply is read tolerantly (code fences and prose
// around the object are fine) and the plan is then checked by the planner's
// own rules. At most two requests: the first and one re-plan with a
// corrective note; when neither gives a usable plan, the deterministic
// fallback decides. The round always ends with a plan.
#pragma once

#include "Model/Assistant/TurnPlanner.h"

#include <QString>

#include <functional>
#include <optional>

namespace AssistantTurnPlanner {

// The note appended to the prompt of the second request.
extern const QString replanNote;

// The self-contained planner prompt: instructions, the context's facts and
// the request.
QString prompt(const QString& query, const AssistantPlannerContext& context);

// The plan in a model's reply, normalised; none when the reply holds no
// usable plan. An action without a working set becomes a question about the
// target files.
std::optional<AssistantTurnPlan> decode(const QString& reply, const AssistantPlannerContext& context);

// Delivers an engine's reply, or nothing when the engine had none; called
// once, on the thread that asked.
using PlanReply = std::function<void(const std::optional<QString>& reply)>;
// Sends a prompt to the conversation's engine; `replan` tells the second
// request from the first.
using PlanRequest = std::function<void(const QString& prompt, bool replan, PlanReply reply)>;

// The round: asks `requestPlan` once, re-plans once when the first reply gave
// no confident plan, and hands the validated plan to `done`. It runs on the
// caller's thread between the engine's replies.
void planAssistantTurn(const QString& request, const AssistantPlannerContext& context,
                       const RequestReading& reading, PlanRequest requestPlan,
                       std::function<void(const AssistantTurnPlan& plan)> done);

} // namespace AssistantTurnPlanner
