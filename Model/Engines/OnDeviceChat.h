// The interactive uses of the on-device model: the file assistant's intent
// planner, a turn of a chat conversation in a long-lived session that may
// call the reading tools, a streamed one-shot generation for the studio, and
// the studio's data-analysis run with its own tools. Nothing is thrown: no
// model or a failure gives no result, an apology text or the overflow flag.
// Every call blocks its (background) caller while the model answers.
#pragma once

#include "Model/Engines/LocalModel.h"
#include "Model/Engines/OnDeviceToolCatalogue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace OnDeviceChat {

// Tool-call rounds one reply may take before the model must answer.
constexpr int kChatToolSteps = 8;
constexpr int kStudioToolSteps = 10;

// Where a session's tools send their calls, and which optional tools exist.
// Both lookups run once per session build, so a session keeps its tools.
struct ChatToolSet {
    OnDeviceToolCatalogue::Dispatch run; // the reading tool set
    std::function<bool()> sqlFound;      // unset: the duckdb command is looked up
};
struct StudioToolSet {
    OnDeviceToolCatalogue::Dispatch run; // the studio's dispatcher
    std::function<bool()> pythonReady;   // unset: never ready
    std::function<bool()> sqlFound;      // unset: the duckdb command is looked up
};

struct ChatReply {
    QString text;
    bool overflow = false; // the conversation no longer fits: start a fresh session, retry once

    bool operator==(const ChatReply&) const = default;
};

// The instructions of every chat session.
QString chatInstructions();

// A chat session with the reading tools, or nothing when no model is available.
std::unique_ptr<LocalSession> makeChatSession(LocalModel& model, const ChatToolSet& tools,
                                              const OnDeviceToolCatalogue::Activity& onActivity);

// The planner's raw answer, untrimmed (the caller finds the JSON in it).
std::optional<QString> planAssistantTurn(LocalModel& model, const QString& prompt);

// One turn in `session` (null when none could be built); `model` explains
// why there is none.
ChatReply chatRespond(LocalModel& model, LocalSession* session, const QString& prompt);

// A streamed generation in a fresh session: `onPartial` gets the whole text so
// far at each step. The final text trimmed; nothing when no model, failed, or
// `cancel` was set when a step arrived.
std::optional<QString> oneShotStreaming(LocalModel& model, const QString& instructions, const QString& prompt,
                                        const std::function<void(const QString&)>& onPartial,
                                        const std::atomic_bool* cancel = nullptr);

// One request with the studio tools; the final answer untrimmed.
std::optional<QString> studioAnalyze(LocalModel& model, const StudioToolSet& tools, const QString& instructions,
                                     const QString& prompt, const OnDeviceToolCatalogue::Activity& onActivity);

} // namespace OnDeviceChat
