// Where one request of the chat panel goes. The order is fixed: a metadata
// question, the turn's plan (fast rules first, the conversation's engine only
// when they give none) run by the dispatcher, then refinement of the working
// set, a file action on it, a summary of the files just listed, a folder
// overview, the structured search of the parsed filters, a search by content
// words, and last an answer written from the files' content. Every route but
// the last is answered from the index alone; a structured request that
// matches nothing says so and never falls back to looser results.
//
// Plain functions over the conversation; the state object calls them on its
// thread and publishes what changed. Routes that answer later (the metadata
// read, the planning model, the grounded answer) are handed to owners, which
// post their reply on the same conversation and clear its busy flag.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/PlanDispatcher.h"
#include "Model/Assistant/QuestionRoutes.h"
#include "Model/Assistant/TurnPlanner.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace TurnRouting {

// Replies the routing writes itself.
extern const QString noMatchReply;
extern const QString workingSetGoneReply;

// The folder-overview words, tested in this order against the lower-cased request.
const QStringList& folderOverviewWords();

// How much a grounded answer retrieves: the on-device engine gets less.
struct RetrievalLimits {
    int files = 24;
    int passages = 18;
    bool operator==(const RetrievalLimits&) const = default;
};
RetrievalLimits retrievalLimits(bool onDeviceEngine);

// What the routing hands to the grounded answer.
struct GroundedRequest {
    QString request;
    QList<ScannedFile> scope;
    AssistantSearchFilters filters;
    bool photoIntent = false;
    QuestionRoutes::FileShowIntent fileShow;
    bool withManifest = false; // never on the chat panel
};

// The neighbours a turn is handed to. Each acts on the conversation the turn
// was routed on; the state object fills every one.
struct RouteOwners {
    DispatchOwners dispatch;
    // Answers a metadata question (in the background); posts the reply and
    // clears the busy flag.
    std::function<void(const QuestionRoutes::MetadataIntent& intent, const QString& request)> metadata;
    // Asks the conversation's engine for a plan and routes the request again
    // with it (routeMessage with the plan).
    std::function<void(const QString& request, const AssistantPlannerContext& context)> planWithModel;
    // Summarises files of the latest result answer; posts its reply.
    std::function<void(const QList<ScannedFile>& files)> summarizeFiles;
    // The content search of the Find screen: files and folders for the words.
    std::function<QList<ScannedFile>(const QString& terms, int limit)> contentSearch;
    // Writes the answer from the files' content; posts it and clears the busy flag.
    std::function<void(const GroundedRequest& request)> groundedAnswer;
};

// The chat panel's send: settles an open question (resuming the earlier
// request with the answer) or a follow-up the session plans by itself, then
// routes the text.
void sendChat(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlanner::RequestReading& reading,
              const QString& text, const RouteOwners& owners);

// Routes one request. Without a plan the request is dropped while a turn is
// under way, and is otherwise shown as the user's message (or `displayText`).
// A caller that passes a plan has shown the message and set the busy flag.
// A grounded-question plan sends the request straight on to the answer from
// the files' content, unless it is only the `fallback` of a planning model
// that gave no usable plan: then the deterministic routes (refinement,
// actions, summaries, the structured and content searches) still come first.
void routeMessage(AssistantChat& chat, const AssistantWorld& world,
                  const AssistantTurnPlanner::RequestReading& reading, const QString& text,
                  const std::optional<AssistantTurnPlan>& preplanned, const std::optional<QString>& displayText,
                  const RouteOwners& owners, bool fallback = false);

// A follow-up button of the session, by its id; ignored while a turn is under
// way or for an id the session does not offer.
void runSuggestion(AssistantChat& chat, const AssistantWorld& world,
                   const AssistantTurnPlanner::RequestReading& reading, const QString& id,
                   const RouteOwners& owners);

// "Explore <folder>" for a folder shown on a result card.
void exploreFolder(AssistantChat& chat, const AssistantWorld& world,
                   const AssistantTurnPlanner::RequestReading& reading, const QString& path,
                   const RouteOwners& owners);

// The user rejects the last reading of a request: the next message answers
// "What should I do instead?".
void correctInterpretation(AssistantChat& chat);

} // namespace TurnRouting
