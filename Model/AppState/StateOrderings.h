// The orders in which the state object's features sort the lists they gather
// (results, folders, duplicate sets, drives, vaults, ...). Every sort is
// stable and computes its keys once before sorting, so each comparison is a
// strict weak order on fixed keys; elements that tie keep the order in which
// the feature gathered them. Features call these right before publishing.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Models/CleanupRecords.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/Enums.h"
#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace StateOrderings {

// Fused search results are ordered by RankFusion::sortFused.

// The follow-up re-sort of an assistant result set.
enum class ResultOrder { largest, oldest, name, newest };
void sortAssistantResults(QList<ScannedFile>& files, ResultOrder order);

// An assistant folder breakdown: bytes descending, or file count when asked by count only.
void sortBreakdown(QList<DirChild>& children, bool byFileCount);
// The folder-size tree: with `byGrowth`, recent bytes then bytes; else bytes; descending.
void sortDirChildren(QList<DirChild>& children, bool byGrowth);

// The applications clean-up list.
void sortCleanupRows(QList<ScannedFile>& rows, CleanupSort sort);

// Paths of one exact-duplicate set, oldest content modification first; a
// path whose time cannot be read goes last. Each time is read once.
QStringList oldestFirst(const QStringList& paths);
// Exact-duplicate sets by the bytes deleting all but one copy frees, descending.
void sortDupGroups(QList<DupGroup>& groups);
// Similar-file sets by wasted bytes, descending.
void sortSemDupGroups(QList<SemDupGroup>& groups);

// Name clustering: by lower-cased name (locale-independent), ascending.
void sortByLowerName(QList<ScannedFile>& files);
// Newest first.
void sortNewestFirst(QList<ScannedFile>& files);
// By name, plain comparison (case matters: "Zeta" before "alpha").
void sortByPlainName(QList<ScannedFile>& files);
// Shared groups of the AI access screen: most files first.
void sortSharedGroups(QList<AppStateTypes::SharedDisplayGroup>& groups);

// Localized, case-insensitive orders in the current locale.
void sortFoldersByLastComponent(QList<QUrl>& folders);
void sortInstalledApps(QList<std::pair<QString, QString>>& apps); // (name, path)
void sortDrives(QList<DriveInfo>& drives);
void sortVaults(QList<AppStateTypes::VaultInfo>& vaults);
// Browse rows: folders first, then by name.
void sortBrowseEntries(QList<AppStateTypes::BrowseEntry>& entries);
// Trash entries: largest first.
void sortTrash(QList<AppStateTypes::TrashEntry>& entries);

// A set of texts as a list, plain comparison ascending.
QStringList sortedTexts(const QSet<QString>& texts);

// The plain order of two texts: Unicode scalar values after canonical
// (NFC) normalisation. Negative, zero or positive.
int plainCompare(const QString& a, const QString& b);

} // namespace StateOrderings
