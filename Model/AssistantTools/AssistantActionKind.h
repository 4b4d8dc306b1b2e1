// The file actions the assistant can prepare for the user's selection. The raw
// values are also the words a planning model writes in a plan's "action" field,
// so they are matched exactly, with case.
#pragma once

#include "Model/Models/RawValues.h"

#include <QString>

#include <array>
#include <optional>

enum class AssistantActionKind {
    copy,
    move,
    rename,
    newFolder,
    zip,
    passwordZip,
    korvanePackage,
    trash,
    shareAI,
    reorganize,
};

inline constexpr RawValues<AssistantActionKind, 10> assistantActionKindNames{{{
    {AssistantActionKind::copy, "copy"}, {AssistantActionKind::move, "move"},
    {AssistantActionKind::rename, "rename"}, {AssistantActionKind::newFolder, "newFolder"},
    {AssistantActionKind::zip, "zip"}, {AssistantActionKind::passwordZip, "passwordZip"},
    {AssistantActionKind::korvanePackage, "korvanePackage"}, {AssistantActionKind::trash, "trash"},
    {AssistantActionKind::shareAI, "shareAI"}, {AssistantActionKind::reorganize, "reorganize"},
}}};

// Every kind in declaration order.
inline constexpr std::array<AssistantActionKind, 10> allAssistantActionKinds = {
    AssistantActionKind::copy,        AssistantActionKind::move,
    AssistantActionKind::rename,      AssistantActionKind::newFolder,
    AssistantActionKind::zip,         AssistantActionKind::passwordZip,
    AssistantActionKind::korvanePackage, AssistantActionKind::trash,
    AssistantActionKind::shareAI,     AssistantActionKind::reorganize,
};

inline QString rawValue(AssistantActionKind kind) { return assistantActionKindNames.raw(kind); }

// Exact match only: "Zip" or "delete" names no action.
inline std::optional<AssistantActionKind> assistantActionKind(const QString& raw)
{
    return assistantActionKindNames.from(raw);
}

// The action's name on previews, buttons and plan summaries.
inline QString title(AssistantActionKind kind)
{
    switch (kind) {
    case AssistantActionKind::copy: return QStringLiteral("Copy to folder");
    case AssistantActionKind::move: return QStringLiteral("Move to folder");
    case AssistantActionKind::rename: return QStringLiteral("Rename file");
    case AssistantActionKind::newFolder: return QStringLiteral("Create folder");
    case AssistantActionKind::zip: return QStringLiteral("Make ZIP package");
    case AssistantActionKind::passwordZip: return QStringLiteral("Make password ZIP");
    case AssistantActionKind::korvanePackage: return QStringLiteral("Make .korvane package");
    case AssistantActionKind::trash: return QStringLiteral("Move to Trash");
    case AssistantActionKind::shareAI: return QStringLiteral("Share with Claude / AI");
    case AssistantActionKind::reorganize: return QStringLiteral("Organize into folders");
    }
    return {};
}

// Actions that change or remove the user's own files; their confirmation is
// labelled and styled as such.
inline bool isDestructive(AssistantActionKind kind)
{
    return kind == AssistantActionKind::move || kind == AssistantActionKind::rename
        || kind == AssistantActionKind::trash || kind == AssistantActionKind::reorganize;
}
