// The three ways an engine writes the answer of a chat or Insights turn: the
// on-device model in the conversation's session (one retry in a fresh session
// when the context is full), the cloud endpoint (with the reading tools, or
// streamed without them) and an agent command-line tool that gets the whole
// prompt on its input. Each appends exactly one assistant message to the
// conversation and then calls `done`; none touches the busy flag, and none
// ever fails: a missing set-up, an error, a time-out or an empty answer
// becomes the message's text.
//
// Call on the main thread. The engines work on other threads; every change to
// the conversation comes back to the thread of the target's context object,
// and nothing arrives once that object is gone.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/CloudHistory.h"
#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/CloudToolLoop.h"
#include "Model/Engines/LocalModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The conversation an answer goes to.
struct AnswerTarget {
    // The Insights screen; otherwise the chat panel. Some activity texts differ.
    bool insights = false;
    // The main-thread object the answer's steps run on.
    QPointer<QObject> context;
    // Runs a change of the conversation (and shows it), as long as the
    // conversation the turn began in is still open; otherwise does nothing.
    std::function<void(const std::function<void(AssistantChat&)>&)> apply;
    // The activity sink handed to tools: any thread, lands in the
    // conversation's activity list on the main thread.
    std::function<void(const QString&)> activity;
    // The conversation's memory for the cloud and agent engines.
    std::shared_ptr<CloudHistory> history;
    // Makes a new on-device session over the reading tools (reporting to the
    // conversation's activity sink) and keeps it as the conversation's
    // session from now on; none when no model can run.
    std::function<std::shared_ptr<LocalSession>()> freshSession;
};

// What the answers reach of the engines, application-wide.
struct AnswerEngines {
    std::shared_ptr<LocalModel> onDeviceModel;                   // none: the on-device engine cannot answer
    std::function<std::optional<CloudLLM::Config>()> cloudConfig; // unset: not set up
    CloudLLM::ToolSet cloudTools;                                 // the reading tools
    int cloudToolSteps = 8;
    AgentCLI::Limits agentLimits{AgentCLI::kAnswerTimeoutSeconds};
};

namespace AnswerResponders {

extern const QString cloudNotSetUp;
extern const QString emptyResponse;
extern const QString contextWindowFull;
// The system messages of the cloud answers, with and without the reading tools.
extern const QString cloudToolsSystem;
extern const QString cloudSystem;
// Put before everything an agent tool is given.
extern const QString agentPreamble;

// "Claude Code", "Codex CLI", "Cursor CLI"; and the account the tool bills.
QString agentTitle(AgentCLI::Provider provider);
QString agentAccount(AgentCLI::Provider provider);

// The text an agent tool gets: the preamble, the conversation so far (when
// there is any), then the prompt.
QString agentInput(const QString& prompt, const QList<CloudLLM::Message>& history);

using Done = std::function<void()>;

// The on-device answer in `session`. `retry`: on a full context, one more try
// in a fresh session, else the context-window text. The activity lines move
// into the answer.
void respondOnDevice(const AnswerTarget& target, const AnswerEngines& engines, std::shared_ptr<LocalSession> session,
                     const QString& prompt, const QList<ScannedFile>& attached, bool retry, Done done);

// The cloud endpoint with the reading tools; the question and answer join the history.
void respondViaCloudAgent(const AnswerTarget& target, const AnswerEngines& engines, const QString& prompt,
                          const QString& question, const QList<ScannedFile>& attached, Done done);

// The cloud endpoint without tools, streamed into the answer as it arrives.
void respondViaCloud(const AnswerTarget& target, const AnswerEngines& engines, const QString& prompt,
                     const QString& question, const QList<ScannedFile>& attached, Done done);

// An agent command-line tool, in its read-only mode, within the time limit.
void respondViaAgentCLI(const AnswerTarget& target, const AnswerEngines& engines, AgentCLI::Provider provider,
                        const QString& prompt, const QString& question, const QList<ScannedFile>& attached,
                        Done done);

// Runs `step` on the target's thread while its context lives.
void onMain(const AnswerTarget& target, std::function<void()> step);

} // namespace AnswerResponders
