// Carries out one turn plan against the index: each intent leads to fixed
// store queries with fixed limits, fixed reply texts and fixed changes to the
// conversation's state, so a deterministic turn never invents results. Where a
// plan lacks what its intent needs (a folder, target files) the user is asked
// instead of guessed for. Only a grounded question is left to an answer engine.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/AssistantTools/AssistantActionKind.h"
#include "Model/Assistant/TurnPlan.h"
#include "Model/Models/AssistantSearchFilters.h"
#include "Model/Models/ScannedFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The neighbours a dispatch hands work to. Each acts on the same conversation
// the dispatch was given; one left empty does nothing (and resolves nothing,
// refines nothing).
struct DispatchOwners {
    // The folder a plan's `source` (a path, a source's name or a folder name;
    // none when the plan names none) stands for, read with the request.
    std::function<std::optional<QString>(const std::optional<QString>& name, const QString& request)> resolveSource;
    // Narrows or re-sorts the working set by the request and posts its own
    // reply; false when the request is no refinement of it.
    std::function<bool(const QString& request)> refine;
    // Summarise / compare the working set's selected files; they post their own replies.
    std::function<void()> summarizeSelection;
    std::function<void()> compareSelection;
    // Builds the action's preview on the files the request names, else on the
    // working set's selected files.
    std::function<void(AssistantActionKind kind, const QString& request)> prepareAction;
};

// One dispatch under way: the common steps every intent ends with.
class DispatchTurn {
public:
    DispatchTurn(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlan& plan,
                 const QString& request, const DispatchOwners& owners);

    AssistantChat& chat;
    const AssistantWorld& world;
    const AssistantTurnPlan& plan;
    const QString request;
    const DispatchOwners& owners;
    // "Interpreted as: …" and "Planned tool: …", kept with the turn's reply.
    const QStringList interpretation;

    // The folder the plan's source names with the request; none for an empty path.
    std::optional<QString> resolvedSource() const;

    // Clears the thinking flag; true (the turn is answered).
    bool finish();
    // Posts the reply with the interpretation lines, then finishes.
    bool answer(const QString& text, const QList<ScannedFile>& files = {});
    // Asks the question the plan's intent asks when something it needs is
    // missing, and finishes.
    bool ask();
    // Records that an index operation of this turn ran on `scope`.
    void trace(const QString& resultSummary, const std::optional<QString>& scope);

private:
    QDateTime m_started;
    QElapsedTimer m_clock;
};

// Runs the plan for the request the user typed (or a follow-up's label).
// False only for a grounded question, which the caller answers from the
// files' content; true means the turn is finished.
bool dispatchAssistantPlan(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlan& plan,
                           const QString& request, const DispatchOwners& owners);

// Makes the files the new working set, everything selected, with its card.
// Posts no reply; the callers do.
void setAssistantResults(AssistantChat& chat, const AssistantWorld& world, const QString& query,
                         const QList<ScannedFile>& files, const AssistantSearchFilters& filters);

// The keyword words that are not themselves one of the places (compared in
// lower case), in their order and case, joined with single spaces. A place of
// several words never equals a single word, so it removes nothing.
QString keywordsWithoutPlaces(const QString& keywords, const QStringList& places);
