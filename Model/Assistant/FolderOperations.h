// The dispatcher's answers about one indexed folder: its inventory, its child
// folders by name or ranked by size or file count, its files grouped by type,
// and working sets of its largest, stale or probable duplicate files. Each
// answers from the index alone with a fixed reply, a result card, a tool trace
// and the folder follow-ups, and remembers the folder so the next turn can go
// on from it without naming it again.
#pragma once

#include "Model/Assistant/PlanDispatcher.h"

#include <QString>

namespace FolderOperations {

// Shown at most in a listing / a ranking; the store reads at most kChildren.
inline constexpr int kListed = 100;
inline constexpr int kRanked = 40;
inline constexpr int kChildren = 2000;
inline constexpr int kScopedFiles = 5000;

// Carries out the turn of a folderInventory, folderListing, folderBreakdown,
// typeBreakdown, scopedLargest, scopedStale or scopedDuplicates plan; asks for
// the folder when the plan and the conversation name none. Always true.
bool run(DispatchTurn& turn);

// The folder's last path component ("/" stays "/").
QString folderName(const QString& path);

} // namespace FolderOperations
