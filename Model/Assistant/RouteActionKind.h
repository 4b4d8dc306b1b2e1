// The kinds of file action the assistant can prepare on its working set.
// Only the names the question routes hand on; the plans behind them live with
// the file actions.
#pragma once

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
