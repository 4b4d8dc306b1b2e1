// Undoing a carried-out action from its receipt: outputs the action made are
// removed only while they are still as it made them, moves are reversed,
// shares withdrawn as far as this action added them.
#include "Model/AssistantTools/FileAssistantTools.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString quotedName(const QString& path) { return QStringLiteral("“%1”").arg(QFileInfo(path).fileName()); }

// Deletes an unchanged output: a file or link, or a folder with what it holds.
bool removeOutright(const QString& path, int* error)
{
    const auto st = lstatOf(path);
    if (!st)
        return true;
    if (S_ISDIR(st->st_mode)) {
        if (QDir(path).removeRecursively())
            return true;
        *error = errno ? errno : EIO;
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    *error = errno;
    return false;
}

const OutputStamp* stampOf(const AssistantOperationReceipt& r, const QString& path)
{
    for (const OutputStamp& s : r.outputStamps)
        if (s.path == path)
            return &s;
    return nullptr;
}

} // namespace

ToolResult<FileAssistantTools::UndoOutcome> FileAssistantTools::undo(const QUuid& receiptID)
{
    AssistantOperationReceipt r;
    {
        std::lock_guard guard(m_lock);
        const auto it = std::find_if(m_receipts.cbegin(), m_receipts.cend(),
                                     [&](const AssistantOperationReceipt& x) { return x.id == receiptID; });
        if (it == m_receipts.cend() || !it->undoable || it->undone)
            return ToolError::invalidPlan();
        r = *it;
    }

    UndoOutcome outcome;
    switch (r.kind) {
    case AssistantActionKind::copy:
    case AssistantActionKind::zip:
    case AssistantActionKind::passwordZip:
    case AssistantActionKind::korvanePackage:
        for (const QString& output : r.outputs) {
            if (!lstatOf(output))
                continue;
            if (!safe(output))
                return ToolError::failed(quotedName(output) + QStringLiteral(" is in a protected place; undo stopped."));
            const OutputStamp* stamp = stampOf(r, output);
            if (stamp && stamp->unchanged()) {
                int error = 0;
                if (!removeOutright(output, &error))
                    return ToolError::failed(quotedName(output) + QStringLiteral(" couldn't be removed: ")
                                             + SafeMove::describe(error));
                continue;
            }
            // Changed since the action (or never stamped): the user's work may be
            // in it, so it goes to the Trash instead of being deleted.
            // When that fails it stays where it is, and undo stops there.
            QString why;
            if (!Trash::moveItem(output, nullptr, &why))
                return ToolError::failed(quotedName(output)
                                         + QStringLiteral(" changed since the action and couldn't be moved to the "
                                                          "Trash, so it was left in place; undo stopped. ")
                                         + why);
            outcome.trashedInstead << output;
        }
        break;
    case AssistantActionKind::newFolder:
        for (const QString& output : r.outputs) {
            const auto st = lstatOf(output);
            if (!st)
                continue;
            // Only the empty folder the action made; anything put in it since stays.
            if (!S_ISDIR(st->st_mode) || ::rmdir(QFile::encodeName(output).constData()) != 0)
                return ToolError::failed(quotedName(output)
                                         + QStringLiteral(" is no longer empty, so it was left in place."));
        }
        break;
    case AssistantActionKind::trash:
        return ToolError::failed(QStringLiteral("Restore trashed files from the Trash."));
    case AssistantActionKind::shareAI:
        for (const QString& path : r.addedShares)
            if (m_index.removeExposureRow)
                m_index.removeExposureRow(path);
        for (const QString& path : r.contentGrants)
            if (m_index.setExposure)
                m_index.setExposure(path, false);
        break;
    case AssistantActionKind::move:
    case AssistantActionKind::rename:
    case AssistantActionKind::reorganize: {
        for (auto it = r.moves.crbegin(); it != r.moves.crend(); ++it) {
            // Moved on by the user, or the old place taken again: passed over.
            if (!lstatOf(it->to) || lstatOf(it->from))
                continue;
            if (!safe(it->to) || !safe(it->from))
                return ToolError::failed(quotedName(it->from) + QStringLiteral(" is in a protected place; undo stopped."));
            int error = 0;
            if (!QDir().mkpath(QFileInfo(it->from).path()))
                return ToolError::failed(QStringLiteral("The folder of ") + quotedName(it->from)
                                         + QStringLiteral(" couldn't be made again."));
            if (!SafeMove::move(it->to, it->from, &error))
                return ToolError::failed(quotedName(it->from) + QStringLiteral(" couldn't be moved back: ")
                                         + SafeMove::describe(error));
            if (m_index.moveRows)
                m_index.moveRows(it->to, it->from);
        }
        for (const QString& output : r.outputs)
            if (output.contains(QStringLiteral("/.korvane/assistant-")))
                QFile::remove(output);
        if (r.kind == AssistantActionKind::reorganize) {
            QStringList parents;
            for (const AssistantPlannedMove& m : r.moves) {
                const QString parent = QFileInfo(m.to).path();
                if (!parents.contains(parent))
                    parents << parent;
            }
            // rmdir removes a folder only when it is empty.
            for (const QString& parent : parents)
                ::rmdir(QFile::encodeName(parent).constData());
        }
        break;
    }
    }

    r.undone = true;
    r.message += QStringLiteral(" · Undone");
    {
        std::lock_guard guard(m_lock);
        for (AssistantOperationReceipt& x : m_receipts)
            if (x.id == r.id)
                x = r;
        saveJournalLocked();
    }
    outcome.receipt = r;
    return outcome;
}
