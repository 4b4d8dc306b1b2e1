// The assistant's state across the turns of one chat conversation: where it
// stands in ask → plan → results → preview → execution, the folder it is about,
// the last card and follow-ups, the working set it refers to, the open
// question and the recent tool traces. Held in memory only; a new chat starts
// a fresh one.
#pragma once

#include "Model/Assistant/ResultArtifacts.h"
#include "Model/Assistant/ToolTrace.h"
#include "Model/Assistant/TurnPlan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

enum class AssistantPhase {
    idle,                  // nothing under way
    planning,              // a plan is being carried out
    awaitingClarification, // a question was asked; the next message answers it
    awaitingChoice,        // a folder answer offered follow-ups to choose from
    workingSetReady,       // a working set is ready for refinement, summaries or an action
    actionPreview,         // a file action plan waits for confirmation
    executing,             // a confirmed file action is running
    completed,             // a file action finished and its receipt is shown
};

inline constexpr std::array<AssistantPhase, 8> allAssistantPhases = {
    AssistantPhase::idle, AssistantPhase::planning, AssistantPhase::awaitingClarification,
    AssistantPhase::awaitingChoice, AssistantPhase::workingSetReady, AssistantPhase::actionPreview,
    AssistantPhase::executing, AssistantPhase::completed,
};

QString rawValue(AssistantPhase phase);
std::optional<AssistantPhase> assistantPhase(const QString& raw);

// A question the assistant asked back; the user's next message answers it.
struct AssistantPendingClarification {
    QUuid id = QUuid::createUuid();
    QString originalRequest;          // the full request text as routed
    QString question;
    QString missingField;             // "folder", "target files", ...
    QStringList choices;              // answers offered as buttons; may be empty
    std::optional<QUuid> resultSetID; // the working set the question is about

    bool operator==(const AssistantPendingClarification&) const = default;
};

struct AssistantSession {
    AssistantPhase phase = AssistantPhase::idle;
    std::optional<QString> activeFolder;    // absolute path the conversation explores
    std::optional<QString> lastGoal;        // request text of the last dispatched plan
    std::optional<AssistantIntent> lastIntent;
    std::optional<AssistantArtifact> artifact; // card of the last answer
    QList<AssistantSuggestedAction> suggestions; // follow-ups on offer, in display order
    std::optional<QUuid> resultSetID;       // the working set the session refers to
    std::optional<AssistantPendingClarification> clarification;
    QList<AssistantToolTrace> traces;       // oldest first, the newest 20

    bool operator==(const AssistantSession&) const = default;
};

namespace AssistantTurnPlanner {

// A reply that only means "go on": trimmed and lower-cased, one of a fixed
// ten ("ok." and "yes, please" are not).
bool isAffirmation(const QString& text);

// A follow-up the session can plan by itself: an affirmation takes the default
// follow-up, a message that names a follow-up takes it, and a request for the
// largest or biggest files or folders plans on the current folder. None when
// the message needs real planning.
std::optional<AssistantTurnPlan> sessionPlan(const QString& query, const AssistantSession& session,
                                             const AssistantPlannerContext& context);

// The request routed again once the user answers a question: the original
// request and, on a second line, the detail that was asked for.
QString resumedRequest(const QString& original, const QString& field, const QString& answer);

} // namespace AssistantTurnPlanner
