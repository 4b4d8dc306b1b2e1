// The chat panel's conversation and the assistant's working state, as plain
// data. The assistant's steps (planner context, dispatcher, folder answers,
// working-set refinement) read and change one of these; the state object that
// QML sees holds it and publishes what a step changed.
#pragma once

#include "Model/Assistant/AssistantSession.h"
#include "Model/Assistant/TurnPlan.h"
#include "Model/Assistant/WorkingSet.h"
#include "Model/Models/ChatRecords.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/ScannedFile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SQLiteStore;

struct AssistantChat {
    QList<ChatMsg> messages;                 // the conversation, oldest first
    bool thinking = false;                   // a turn is under way
    QStringList activity;                    // activity lines of the turn under way
    QList<ScannedFile> scopeFiles;           // the files the conversation is about
    QList<ScannedFile> resultFiles;          // the files of the latest result answer
    std::optional<AssistantResultSet> resultSet;  // the working set
    std::optional<AssistantPendingClarification> pendingClarification;
    std::optional<AssistantTurnPlan> lastInterpretation; // the plan dispatched last
    AssistantSession session;
    QString lastRequest;                     // the latest new chat-panel request
    std::optional<QString> currentFolderPath; // the folder the conversation is about
    QString shareTarget;                     // the outside assistant a share names

    bool operator==(const AssistantChat&) const = default;

    // Appends an assistant reply and returns it (for callers that keep its id).
    ChatMsg& reply(const QString& text, const QList<ScannedFile>& files = {},
                   const QStringList& activity = {});
};

// What the assistant's steps read of the rest of the application for one call.
struct AssistantWorld {
    SQLiteStore* store = nullptr;           // the index; null only before start-up
    QList<SuggestedRoot> roots;             // the user's sources, in their order
    QDateTime now;                          // the clock of the turn, in the user's zone
    // Replaces the file scope of the engines' reading tools (under their lock).
    std::function<void(const QList<ScannedFile>& files)> setToolScope;

    // Names of the first `limit` selected sources, in order.
    QStringList selectedRootNames(int limit) const;
};
