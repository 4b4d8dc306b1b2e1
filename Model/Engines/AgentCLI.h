// The agent engine: answers a prompt with an agent command-line tool the user
// has installed and signed in to. The caller builds the whole prompt; the
// engine adds nothing to it. `respond` blocks its (background) thread while
// the tool runs; `respondAsync` starts that on a thread of its own and
// reports through callbacks, which come from that thread: hop to the main
// thread before publishing what they carry.
#pragma once

#include "Model/Engines/AgentRun.h"
#include "Model/Engines/AgentTools.h"

#include <chrono>
#include <functional>
#include <memory>

namespace AgentCLI {

using Provider = AgentTools::Provider;
using Reply = AgentRun::Reply;
using ProcessBox = AgentRun::ProcessBox;
using OutputFn = std::function<void(const QString&)>;

// The time limits callers give: the assistant's plan request; chat answers,
// briefings and the studio.
inline constexpr double kPlanTimeoutSeconds = 120;
inline constexpr double kAnswerTimeoutSeconds = 420;

struct Limits {
    double timeoutSeconds = kAnswerTimeoutSeconds;
    // How long a stopped tool may take to quit before it is killed.
    std::chrono::milliseconds grace{2000};
};

// The answer (trimmed standard output) or the message to show. `box`, when
// given, lets another thread cancel the run.
Reply respond(Provider provider, const QString& prompt, const Limits& limits, const OutputFn& onOutput = {},
              const std::shared_ptr<ProcessBox>& box = {});

// Runs `respond` on a new thread; `onDone` gets its reply. Cancel through the
// returned box.
std::shared_ptr<ProcessBox> respondAsync(Provider provider, const QString& prompt, const Limits& limits,
                                         OutputFn onOutput, std::function<void(const Reply&)> onDone);

} // namespace AgentCLI
