// The cloud model answers after calling the application's tools in several
// steps: each request carries the tool specifications, a reply may ask for
// tool calls instead of answering, their results go back as tool messages,
// and after `maxSteps` tool steps one last request without tools forces an
// answer.
//
// Waits for its answer: run it on a background thread.
#pragma once

#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/ToolAnswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace CloudLLM {

// A set of tools the model may call: their OpenAI function specifications and
// the one dispatcher that runs a call (it never fails; a failure is a result
// text). `run` is called from several threads at once.
struct ToolSet {
    std::function<QJsonArray()> specs;
    std::function<ToolAnswer(const QString& name, const QJsonObject& args)> run;
};

using Activity = std::function<void(const QString&)>;

inline const QString forcedFinalPrompt =
    QStringLiteral("Stop calling tools. Answer the question now with the information you already gathered.");

// The answer, or the request error that ended the loop. `onActivity` gets
// each call's non-empty activity line, in call order after the whole step,
// on the calling thread.
Outcome<QString> agentLoop(const Config& config, const QString& system, const QList<Message>& history,
                           const QString& prompt, const QJsonArray& toolSpecs, int maxSteps,
                           const std::function<ToolAnswer(const QString&, const QJsonObject&)>& runTool,
                           const Activity& onActivity, Cancel cancel = {});

// The loop over a tool set (the assistant's reading tools).
Outcome<QString> agentRespond(const Config& config, const QString& system, const QList<Message>& history,
                              const QString& prompt, const ToolSet& tools, int maxSteps, const Activity& onActivity,
                              Cancel cancel = {});

} // namespace CloudLLM
