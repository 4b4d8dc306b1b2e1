// The last stage of a chat or Insights turn that nothing else answered: the
// evidence is gathered off the main thread, one prompt is composed, and the
// conversation's engine writes the answer (the on-device model in the
// conversation's session, the cloud endpoint with the reading tools, or an
// agent command-line tool). Exactly one assistant message is appended and the
// busy flag is cleared, whatever the engine does.
#pragma once

#include "Model/Assistant/AnswerResponders.h"
#include "Model/Assistant/GroundedEvidence.h"
#include "Model/Assistant/TurnRouting.h"
#include "Model/Models/StateTypes.h"

#include <functional>
#include <memory>

namespace GroundedAnswer {

// One turn, as it was when the routing handed it over.
struct Turn {
    TurnRouting::GroundedRequest request;
    AppStateTypes::ChatEngine engine = AppStateTypes::ChatEngine::onDevice;
    std::shared_ptr<LocalSession> session; // the conversation's on-device session, if any
};

struct Services {
    AnswerEngines engines;
    // Gathers the evidence; runs on a pool thread.
    std::function<GroundedEvidence::Evidence(const GroundedEvidence::Question& question)> gather;
    // Makes the photos found the chat panel's working set (main thread).
    std::function<void(AssistantChat& chat, const QString& query, const QList<ScannedFile>& files,
                       const AssistantSearchFilters& filters)>
        showResults;
};

// Starts the turn and returns at once (main thread). The caller has shown the
// user's message and set the busy flag.
void answer(const AnswerTarget& target, const Turn& turn, const Services& services);

} // namespace GroundedAnswer
