// The studio's engine runner: one blocking run per engine kind, and the
// thread that runs it for the UI.
#include "Model/Studio/StudioEngineRunner.h"

#include "Model/Assistant/EngineChoice.h"
#include "Model/Engines/OnDeviceChat.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

namespace StudioEngineRunner {

const QString cloudNotSetUp = QStringLiteral(
    "Cloud AI isn't set up — add an endpoint, model and API key under Settings → Cloud AI.");
const QString emptyResponse = QStringLiteral("The model returned an empty response.");
const QString onDeviceFailed = QStringLiteral("The on-device model couldn't produce the document — its context "
                                              "window is small; try the cloud or an agent CLI engine.");
const QString agentScreenshotsHeader = QStringLiteral(
    "\n\nATTACHED SCREENSHOTS — open and view these image files before deciding on the edits:\n");
const QString onDeviceScreenshotNote = QStringLiteral("(Note: screenshots were attached, but this engine can't view "
                                                      "images — say so if the request depends on them.)\n\n");

Stop::Stop()
    : m_flag(CloudLLM::makeCancel()), m_box(std::make_shared<AgentCLI::ProcessBox>())
{
}

// The flag is set before the box is cancelled, so an agent run that returns because of the cancel
// already sees stopped() as true and ends as a stop, not as a failure. Both are signalled because
// a stop does not know which engine runs.
void Stop::stop()
{
    m_flag->store(true);
    m_box->cancel();
}

QString agentText(const Job& job)
{
    QString text = job.system + QStringLiteral("\n\n") + job.prompt;
    if (!job.imagePaths.isEmpty())
        text += agentScreenshotsHeader + job.imagePaths.join(QLatin1Char('\n'));
    return text;
}

QString onDevicePrompt(const Job& job)
{
    return job.images.isEmpty() ? job.prompt : onDeviceScreenshotNote + job.prompt;
}

QList<CloudLLM::Message> cloudMessages(const Job& job)
{
    return {CloudLLM::Message{QStringLiteral("system"), job.system, {}},
            CloudLLM::Message{QStringLiteral("user"), job.prompt, job.images}};
}

namespace {

Outcome stopped(QString answer = {})
{
    Outcome o;
    o.answer = std::move(answer);
    o.stopped = true;
    return o;
}

Outcome failed(QString error)
{
    Outcome o;
    o.error = std::move(error);
    return o;
}

Outcome runCloud(const Engines& engines, const Job& job, const std::function<void(const QString&)>& onPartial,
                 const Stop& stop)
{
    // An empty std::function throws when called, so an unset cloudConfig is tested first; it and a
    // callback that returns nothing end in the same message.
    const std::optional<CloudLLM::Config> config = engines.cloudConfig ? engines.cloudConfig() : std::nullopt;
    if (!config)
        return failed(cloudNotSetUp);
    if (stop.stopped())
        return stopped();
    QString answer;
    const std::optional<CloudLLM::CloudError> error = CloudLLM::stream(
        *config, cloudMessages(job), kReasoningEffort,
        [&](const QString& piece) {
            // Pieces come one at a time, in order; after a stop none is read.
            if (stop.stopped())
                return;
            // The handler gets the text so far, not the new piece: after the pieces "ab" and "cd"
            // it has seen "ab", then "abcd".
            answer += piece;
            if (onPartial)
                onPartial(answer);
        },
        stop.flag());
    // The stop is checked before the error, so a transfer that breaks off because of it is not
    // reported as failed, and the text read until then is kept. An error, in turn, goes before the
    // empty answer, so its own message is shown.
    if (stop.stopped())
        return stopped(answer);
    if (error)
        return failed(error->message);
    if (answer.isEmpty())
        return failed(emptyResponse);
    Outcome o;
    o.answer = answer;
    return o;
}

Outcome runOnDevice(const Engines& engines, const Job& job, const std::function<void(const QString&)>& onPartial,
                    const Stop& stop)
{
    // Stays empty without a model, which then ends in the same message as a run that gave no text.
    std::optional<QString> text;
    if (engines.onDeviceModel)
        text = OnDeviceChat::oneShotStreaming(*engines.onDeviceModel, job.system, onDevicePrompt(job), onPartial,
                                              stop.flag().get());
    // Unlike the cloud run, a stop here hands back no text.
    if (stop.stopped())
        return stopped();
    if (!text || text->isEmpty())
        return failed(onDeviceFailed);
    Outcome o;
    o.answer = *text;
    return o;
}

Outcome runAgent(AgentCLI::Provider provider, const Engines& engines, const Job& job,
                 const std::function<void(const QString&)>& onPartial, const Stop& stop)
{
    if (stop.stopped())
        return stopped();
    const AgentCLI::Reply reply = AgentCLI::respond(provider, agentText(job), engines.agentLimits, onPartial, stop.box());
    if (stop.stopped())
        return stopped();
    // The reply carries the error in the same field as the answer; ok tells which it is.
    if (!reply.ok)
        return failed(reply.text);
    Outcome o;
    o.answer = reply.text;
    return o;
}

} // namespace

Outcome run(const Engines& engines, const Job& job, const std::function<void(const QString&)>& onPartial,
            const Stop& stop)
{
    if (const std::optional<AgentCLI::Provider> provider = EngineChoice::agentOf(job.engine))
        return runAgent(*provider, engines, job, onPartial, stop);
    if (job.engine == ChatEngine::onDevice)
        return runOnDevice(engines, job, onPartial, stop);
    // The cloud is the fallback for any kind that is neither an agent nor the on-device model.
    return runCloud(engines, job, onPartial, stop);
}

std::shared_ptr<Stop> start(QObject* context, Engines engines, Job job, std::function<void(const QString&)> onPartial,
                            std::function<void(const Outcome&)> done)
{
    auto stop = std::make_shared<Stop>();
    QPointer<QObject> target(context);
    // Everything posted to the application object runs on the main thread in
    // the order it was posted, so every partial comes before the end.
    const auto post = [target](std::function<void()> fn) {
        // The pointer is tested inside the queued call, not when posting, since the context may go
        // while the call waits. The test and the callback run in one event on the main thread, so
        // the context should live there too.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, fn = std::move(fn)] {
                if (target)
                    fn();
            },
            Qt::QueuedConnection);
    };
    // The detached thread holds its own copies of what it uses, the stop included, so start can
    // return at once and the caller may drop the returned stop without ending the run.
    std::thread([=, engines = std::move(engines), job = std::move(job), onPartial = std::move(onPartial),
                 done = std::move(done)] {
        const Outcome outcome = run(
            engines, job,
            [&](const QString& answer) {
                // Tested when posting, so a partial already queued at the stop still arrives.
                if (onPartial && !stop->stopped())
                    post([onPartial, answer] { onPartial(answer); });
            },
            *stop);
        if (done)
            post([done, outcome] { done(outcome); });
    }).detach();
    return stop;
}

} // namespace StudioEngineRunner
