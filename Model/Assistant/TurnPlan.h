// One planned assistant turn: the operation to run (the intent), the few
// arguments it needs, the sentence that tells the user how the request was
// understood and, when a detail is missing, the question to ask. Every route
// that decides what to do with a request ends in this record, and a planning
// model answers with exactly its JSON form, so decoding is strict about kinds
// and names and forgiving only about missing fields.
#pragma once

#include "Model/AssistantTools/AssistantActionKind.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

enum class AssistantIntent {
    searchFiles,
    folderInventory,
    folderListing,
    folderBreakdown,
    scopedLargest,
    scopedStale,
    scopedDuplicates,
    typeBreakdown,
    refineResults,
    summarizeFiles,
    compareFiles,
    planAction,
    groundedQuestion,
    clarify,
};

// Every intent in declaration order.
inline constexpr std::array<AssistantIntent, 14> allAssistantIntents = {
    AssistantIntent::searchFiles,     AssistantIntent::folderInventory,
    AssistantIntent::folderListing,   AssistantIntent::folderBreakdown,
    AssistantIntent::scopedLargest,   AssistantIntent::scopedStale,
    AssistantIntent::scopedDuplicates, AssistantIntent::typeBreakdown,
    AssistantIntent::refineResults,   AssistantIntent::summarizeFiles,
    AssistantIntent::compareFiles,    AssistantIntent::planAction,
    AssistantIntent::groundedQuestion, AssistantIntent::clarify,
};

QString rawValue(AssistantIntent intent);
// Exact match only: "SearchFiles" names no intent.
std::optional<AssistantIntent> assistantIntent(const QString& raw);
// The lower-case label shown for an interpretation, such as "folder listing".
QString title(AssistantIntent intent);

struct AssistantTurnPlan {
    static inline const QString defaultRationale =
        QStringLiteral("I interpreted the request using the selected assistant.");

    AssistantIntent intent = AssistantIntent::searchFiles;
    double confidence = 0.5;                    // 0...1; clamping is the planner's job
    QString rationale = defaultRationale;       // how the request was understood
    std::optional<QString> keywords;            // search words
    std::optional<QString> typeGroup;           // a type-group name such as "PDF"
    std::optional<QString> source;              // a folder: path, source name or folder name
    std::optional<AssistantActionKind> action;  // for planAction
    bool useCurrentResults = false;             // work on the current working set
    std::optional<QString> clarificationQuestion; // for clarify
    std::optional<QString> missingField;        // for clarify: "folder", "target files", ...
    QStringList choices;                        // for clarify: answers offered as buttons

    bool operator==(const AssistantTurnPlan&) const = default;

    // The line the dispatcher records as the planned tool.
    QString toolSummary() const;

    // intent, confidence, rationale, useCurrentResults and choices always;
    // the optional fields only when they hold a value.
    QJsonObject toJson() const;
    // None when the value is not an object, intent is missing, a field has the
    // wrong JSON kind, or intent or action is not an exact raw value. Missing
    // and null fields take their defaults; unknown keys are ignored.
    static std::optional<AssistantTurnPlan> fromJson(const QJsonValue& json);
};

// What the planner knows of the application when a turn starts: a copy made
// for the turn, so a slow planning model never sees state change under it.
struct AssistantPlannerContext {
    bool hasResultSet = false;
    int selectedCount = 0;                 // selected files of the working set; 0 without one
    std::optional<QString> resultQuery;    // the request that made the working set
    // Each selected source twice: its name, then its absolute path. An entry
    // that starts with "/" is a path, any other a name.
    QStringList knownSources;
    std::optional<QString> currentFolder;  // absolute path the conversation is about
    std::optional<AssistantIntent> lastIntent;
    QStringList pendingSuggestions;        // labels of the follow-ups on offer, in order
    QStringList recentTurns;               // oldest first, "User: ..." / "Assistant: ..."

    bool operator==(const AssistantPlannerContext&) const = default;
};
