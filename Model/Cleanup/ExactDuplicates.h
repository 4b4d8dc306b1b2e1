// Files whose content is byte-for-byte the same: candidates grouped by size,
// then SHA-256 over the whole content, in the index (library scan) or on a
// drive (drive scan); and moving the extra copies of a set to the Trash after
// checking each copy again. Every function runs on any thread and stops soon
// after `cancel` is set.
#pragma once

#include "Model/Models/CleanupRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class SQLiteStore;

namespace ExactDuplicates {

// The SHA-256 of the file's content as 64 lowercase hex characters, read in
// chunks of 1 MiB; none when it cannot be opened or read to its end.
std::optional<QString> sha256File(const QString& path);

// Paths ordered by modification time, earliest first; an unreadable time
// counts as the far future; equal times keep their order.
QStringList oldestFirst(const QStringList& paths);

struct Result {
    QList<DupGroup> groups; // most reclaimable space first
    qint64 reclaimable = 0;
    bool cancelled = false;
};

// Status lines while scanning, on the scanning thread.
using Status = std::function<void(const QString&)>;

// Library scan over (path, size) candidates from the index. Files that are
// gone, whose content is not on this disk, or that cannot be read are left
// out. With a store, digests of unchanged files (the same size, modification
// time, inode and device as when they were taken) come from its cache without
// opening the files, and new ones are kept there.
Result libraryScan(const std::vector<std::pair<QString, qint64>>& candidates, const std::atomic<bool>& cancel,
                   const Status& status, SQLiteStore* digestCache);
// The library scan as the Duplicates screen starts it: the files of the
// store's index of at least `minSize` bytes whose size occurs more than once
// (those of duplicateSizeCandidates), looked at while the index's rows are
// read and its kept digests load.
Result libraryScan(SQLiteStore& store, qint64 minSize, const std::atomic<bool>& cancel, const Status& status);

// Drive scan: walks `drive` (hidden entries and links skipped), regular
// files of at least 1 byte, except below "<drive>/Vesperin Glacier".
Result driveScan(const QString& drive, const std::atomic<bool>& cancel, const Status& status,
                 SQLiteStore* digestCache);

// The closing status line of a scan ("Scan cancelled.", the none-found text,
// or the number of sets and the space they free). A library scan that left
// out files below `minBytes` says so: smaller copies were not looked at.
QString resultText(const Result& result, bool drive, qint64 minBytes = 0);

// Removing the extra copies of sets (every path but the first). Right before
// moving, the kept copy and every extra must still exist with the set's size
// and digest; a set where any of them does not is skipped whole.
struct Removal {
    int moved = 0;
    qint64 movedBytes = 0;
    int failed = 0;            // extras that matched but could not be moved
    int skippedSets = 0;       // sets that changed since the scan
    QStringList movedPaths;
    // The sets as they stand afterwards: a set keeps the extras that could
    // not be moved; a set with none left, or a skipped one, is gone.
    QList<DupGroup> remaining;
};
using MoveToTrash = std::function<bool(const QString& path)>;
Removal removeExtras(const QList<DupGroup>& sets, const MoveToTrash& move);

// "Removed N duplicate(s) · X reclaimed", with what could not be moved and
// what was skipped.
QString removalText(const Removal& r);

} // namespace ExactDuplicates
