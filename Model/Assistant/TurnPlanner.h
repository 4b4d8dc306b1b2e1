// The deterministic side of turn planning: fixed word rules that answer the
// common folder, scope, search and working-set requests without a language
// model; the checks every plan passes before it runs, which turn a plan that
// would rest on a guess into a question; and the plan used when a planning
// model gave nothing usable. No state: each call reads its arguments only.
#pragma once

#include "Model/Assistant/TurnPlan.h"
#include "Model/AssistantTools/AssistantQueryParser.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace AssistantTurnPlanner {

// How a request's dates and home-folder words are read: the moment of the
// turn, the user's zone and their Desktop and Downloads folders.
struct RequestReading {
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    AssistantQueryParser::HomeFolders folders;

    // The system's zone and home folders at `now`.
    static RequestReading system(const QDateTime& now);
    AssistantSearchFilters parse(const QString& request) const;
};

// A plan with confidence 1.0 for a request the fixed rules recognise; none
// sends the request on to the planning model.
std::optional<AssistantTurnPlan> fastPlan(const QString& query, const AssistantPlannerContext& context,
                                          const RequestReading& reading);

// The plan that may run: a bare "go on" with nothing on offer, an unsure plan
// or a folder outside the chosen sources becomes a question; otherwise the
// material checks below decide.
AssistantTurnPlan validated(const AssistantTurnPlan& plan, const QString& query,
                            const AssistantPlannerContext& context, const RequestReading& reading);

// Explicit folder wording overrides the plan; a folder operation on a folder
// nobody named becomes a question.
AssistantTurnPlan enforceMaterialClarification(const AssistantTurnPlan& plan, const QString& query,
                                               const AssistantPlannerContext& context,
                                               const RequestReading& reading);

// The plan when the planning model gave none twice: a few folder and
// target-file rules, else a question answered from the user's files.
AssistantTurnPlan fallback(const QString& query, const AssistantPlannerContext& context,
                           const RequestReading& reading);

} // namespace AssistantTurnPlanner
