#include "Model/Assistant/GroundedAnswer.h"

#include "Model/Assistant/EngineChoice.h"
#include "Model/Assistant/GroundedPrompts.h"

#include <QThreadPool>

namespace GroundedAnswer {

namespace {

using AppStateTypes::ChatEngine;

// With the evidence in, on the main thread: what is shown, the prompt, the engine.
void write(const AnswerTarget& target, const Turn& turn, const Services& services,
           const GroundedEvidence::Evidence& evidence)
{
    const TurnRouting::GroundedRequest& r = turn.request;
    const QList<ScannedFile>& shown = evidence.photos;
    if (!target.insights && !shown.isEmpty() && services.showResults)
        target.apply([&](AssistantChat& chat) { services.showResults(chat, r.request, shown, r.filters); });

    QString prompt;
    if (r.withManifest) {
        const int n = int(r.scope.size());
        prompt = GroundedPrompts::documents(n, evidence.manifest, evidence.blocks, r.request);
        target.apply([&](AssistantChat& chat) { chat.activity << GroundedPrompts::loadedLine(n); });
    } else if (!shown.isEmpty()) {
        prompt = GroundedPrompts::intro(r.fileShow.group.value_or(QStringLiteral("files")), shown, r.request);
    } else {
        prompt = GroundedPrompts::context(evidence.blocks, r.request);
    }

    const AnswerTarget t = target;
    auto done = [t] { t.apply([](AssistantChat& chat) { chat.thinking = false; }); };
    if (turn.engine == ChatEngine::onDevice)
        AnswerResponders::respondOnDevice(target, services.engines, turn.session, prompt, shown, true, done);
    else if (turn.engine == ChatEngine::cloud)
        AnswerResponders::respondViaCloudAgent(target, services.engines, prompt, r.request, shown, done);
    else
        AnswerResponders::respondViaAgentCLI(target, services.engines, *EngineChoice::agentOf(turn.engine), prompt, r.request,
                                             shown, done);
}

} // namespace

void answer(const AnswerTarget& target, const Turn& turn, const Services& services)
{
    const bool onDevice = turn.engine == ChatEngine::onDevice;
    GroundedEvidence::Question question;
    question.question = turn.request.request;
    question.documents = turn.request.scope;
    question.photoQuestion = turn.request.photoIntent && !target.insights;
    question.withManifest = turn.request.withManifest;
    question.cloud = !onDevice;
    question.limits = TurnRouting::retrievalLimits(onDevice);
    QThreadPool::globalInstance()->start([target, turn, services, question] {
        const GroundedEvidence::Evidence evidence =
            services.gather ? services.gather(question) : GroundedEvidence::Evidence{};
        AnswerResponders::onMain(target,
                                 [target, turn, services, evidence] { write(target, turn, services, evidence); });
    });
}

} // namespace GroundedAnswer
