// Runs the engine the studio writes with: the on-device model, the user's
// cloud endpoint (streamed) or an agent command-line tool (in its read-only
// mode). Every engine gets the same inputs — the system text, the request
// prompt, the screenshots as data URLs and as files — and hands the growing
// answer (the whole answer so far) to a partial handler. The result is the
// whole answer, untrimmed, or the text of what went wrong, or a stop.
//
// `run` blocks its thread (never the UI thread). `start` runs it on a thread
// of its own for the UI thread: partials and the end arrive on the context's
// thread, in order, and nothing arrives once the context is gone.
#pragma once

#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Models/StateTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace StudioEngineRunner {

using ChatEngine = AppStateTypes::ChatEngine;

inline constexpr double kAgentTimeoutSeconds = 420;
inline const QString kReasoningEffort = QStringLiteral("low");

extern const QString cloudNotSetUp;
extern const QString emptyResponse;
extern const QString onDeviceFailed;
// Put between the prompt and the screenshot paths an agent tool opens itself.
extern const QString agentScreenshotsHeader;
// Put before the prompt of the on-device model, which cannot see images.
extern const QString onDeviceScreenshotNote;

// What the runner reaches of the engines.
struct Engines {
    std::shared_ptr<LocalModel> onDeviceModel;                    // none: the on-device model cannot write
    std::function<std::optional<CloudLLM::Config>()> cloudConfig; // unset: not set up
    AgentCLI::Limits agentLimits{kAgentTimeoutSeconds};
};

struct Job {
    ChatEngine engine = ChatEngine::cloud;
    QString system;
    QString prompt;
    QStringList images;     // "data:image/png;base64,…"
    QStringList imagePaths; // the same screenshots as absolute paths
};

struct Outcome {
    QString answer;  // the whole answer, untrimmed
    QString error;   // what went wrong; empty on success and on a stop
    bool stopped = false;

    bool ok() const { return !stopped && error.isEmpty(); }
};

// Stops a run from any thread; a run that is stopped before it starts ends
// at once.
class Stop {
public:
    Stop();
    void stop();
    bool stopped() const { return m_flag->load(); }
    const CloudLLM::Cancel& flag() const { return m_flag; }
    const std::shared_ptr<AgentCLI::ProcessBox>& box() const { return m_box; }

private:
    CloudLLM::Cancel m_flag;
    std::shared_ptr<AgentCLI::ProcessBox> m_box;
};

// The text an agent tool gets.
QString agentText(const Job& job);
// The prompt the on-device model gets.
QString onDevicePrompt(const Job& job);
// The two messages the cloud endpoint gets.
QList<CloudLLM::Message> cloudMessages(const Job& job);

// Blocks until the engine has answered, failed or been stopped. `onPartial`
// is called on the engine's own threads.
Outcome run(const Engines& engines, const Job& job, const std::function<void(const QString&)>& onPartial,
            const Stop& stop);

// The same on a thread of its own; `onPartial` and `done` run on `context`'s
// thread. The returned stop ends the run.
std::shared_ptr<Stop> start(QObject* context, Engines engines, Job job, std::function<void(const QString&)> onPartial,
                            std::function<void(const Outcome&)> done);

} // namespace StudioEngineRunner
