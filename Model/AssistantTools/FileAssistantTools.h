// The assistant's tool set for file actions on indexed files: it builds
// previewable plans and keeps them by id, carries a confirmed plan out item by
// item (a cancellation request stops it between items), records a receipt of
// every carried-out action in the operations journal and undoes an action
// from its receipt.
//
// Plan making runs on the main thread; execute and undo do blocking file and
// database work and run on a background task, one at a time. The lock guards
// the plans, the cancellation requests and the receipts; it is never held
// during file work or index calls.
//
// Nothing here ever replaces an existing item, deletes a user's file outright
// (the Trash takes what the user asks to remove) or touches a sensitive place
// (key rings, credentials, browser profiles, system folders, Korvane's own
// data), tested on resolved paths when planning and again when acting.
#pragma once

#include "Model/AssistantTools/AssistantActionPlan.h"
#include "Model/AssistantTools/AssistantOperationReceipt.h"
#include "Model/AssistantTools/ToolResult.h"
#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

class FileAssistantTools {
public:
    // What the tools read and change of the index (synchronous calls; the
    // store's write queue serialises the writes).
    struct Index {
        std::function<std::optional<ScannedFile>(const QString& path)> fileRow;
        std::function<void(const QStringList& paths)> deleteByPaths;
        // An item moved or renamed, its rows after it (a folder's with it).
        std::function<void(const QString& from, const QString& to)> moveRows;
        // Every row at or below a folder.
        std::function<void(const QString& folder)> deleteUnder;
        // Whether the path's own row is shared (and with content); none when not.
        std::function<std::optional<bool>(const QString& path)> exposure;
        std::function<void(const QString& path, bool allowContent)> setExposure;
        std::function<void(const QString& path)> removeExposureRow;
        std::function<bool(const QStringList& paths, const QString& destination)> exportFilteredDatabase;
    };

    // What undo did besides reversing the action.
    struct UndoOutcome {
        AssistantOperationReceipt receipt;
        // Outputs changed since the action: moved to the Trash, not deleted.
        QStringList trashedInstead;
    };

    static constexpr int journalLimit = 100;

    // Creates the data folder and loads the journal (a journal that cannot be
    // read gives no receipts). Without a path, the default journal.
    explicit FileAssistantTools(Index index, const QString& journalPath = {});

    // "assistant-operations.json" in the data folder.
    static QString defaultJournalPath();
    QString journalPath() const { return m_journalPath; }

    // ---- Plans (stored by id before they are returned)
    // Every kind but rename and new folder.
    ToolResult<AssistantActionPlan> makePlan(AssistantActionKind kind, const QList<ScannedFile>& files,
                                             const std::optional<QString>& destination);
    ToolResult<AssistantActionPlan> makeRenamePlan(const ScannedFile& file, const QString& newName);
    ToolResult<AssistantActionPlan> makeNewFolderPlan(const QString& parent, const QString& name);
    std::optional<AssistantActionPlan> storedPlan(const QUuid& planID) const;

    // ---- Carrying out and undoing
    // A password plan refuses a missing or short password before the plan is
    // used, so the user can try again; otherwise the plan is taken out first
    // and is carried out at most once.
    ToolResult<AssistantOperationReceipt> execute(const QUuid& planID, const std::optional<QString>& password);
    // Asks a running plan to stop before its next item.
    void requestCancel(const QUuid& planID);
    ToolResult<UndoOutcome> undo(const QUuid& receiptID);

    // Oldest first, at most `journalLimit`.
    QList<AssistantOperationReceipt> receipts() const;
    // Newest first, at most `limit`.
    QList<AssistantOperationReceipt> newestReceipts(int limit) const;

    // ---- Rules shared by planning and execution
    // Whether the assistant may touch the path: not in a sensitive place, as
    // written or with its links resolved.
    static bool safe(const QString& path);
    // The type folder of a reorganisation: the type group, else the extension
    // in upper case, else "Other".
    static QString category(const ScannedFile& file);
    // The first free "<name>", "<base> 2.<ext>", "<base> 3.<ext>", ... in
    // `folder` that is neither on disk nor in `reserved`.
    static QString uniqueDestination(const QString& folder, const QString& source, const QSet<QString>& reserved);
    static constexpr int minimumPasswordLength = 4;

private:
    struct Work; // one execution's counts and outputs

    void store(const AssistantActionPlan& plan);
    bool cancelRequested(const QUuid& planID) const;
    void runMoves(const AssistantActionPlan& plan, bool copy, Work& work);
    void runNewFolder(const AssistantActionPlan& plan, Work& work);
    void runZip(const AssistantActionPlan& plan, const std::optional<QString>& password, Work& work);
    void runPackage(const AssistantActionPlan& plan, Work& work);
    void runTrash(const AssistantActionPlan& plan, Work& work);
    void runShare(const AssistantActionPlan& plan, Work& work);
    std::optional<QString> writePlanRecord(const AssistantActionPlan& plan);

    void loadJournal();
    void record(const AssistantOperationReceipt& receipt);
    void saveJournalLocked();

    Index m_index;
    mutable std::mutex m_lock;
    QHash<QUuid, AssistantActionPlan> m_plans;
    QSet<QUuid> m_cancelled;
    QList<AssistantOperationReceipt> m_receipts;
    QString m_journalPath;
};
