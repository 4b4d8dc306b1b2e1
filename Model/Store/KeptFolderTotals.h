// Folder totals kept beside the index, so that a process opening an index
// whose file rows have not changed since reads the finished totals (and the
// folder rows of the listings) from one row instead of summing every file row
// again (FolderTotalsRead.h).
//
// The row names the file table's change count (TableMark.h: the triggers and
// the scan writer move it with every change of the columns the totals read)
// at which it was summed; the totals are taken only while the count is still
// that one, so they are always those a fresh pass would sum. Any later write
// of file rows leaves the row stale and the totals are summed again. What the
// last scan listed whole (dir_index) is never kept: it is read every time.
#pragma once

#include "Model/Store/FolderListings.h"
#include "Model/Store/FolderTotals.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace KeptFolderTotals {

// The table (one row at most).
inline constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS folder_totals_kept(id INTEGER PRIMARY KEY CHECK (id = 1), "
    "file_changes INTEGER NOT NULL, body BLOB NOT NULL);";

// The bytes of finished totals and of the listings' folder rows (added, not
// yet given what was listed whole), and back into an empty pair: false, with
// nothing kept, for bytes of another layout or cut short.
std::string encode(const FolderTotals& totals, const FolderListings& listings);
bool decode(std::string_view body, FolderTotals& totals, FolderListings& listings);

// Reads the kept totals summed at the file table's change count
// `fileChanges` on `conn`, in the caller's read transaction in which that
// count was read. False when there are none for it (or none whole, or no
// table); the pair is then left empty.
bool load(sqlite3* conn, qint64 fileChanges, FolderTotals& totals, FolderListings& listings);

// Keeps `body` (encode's) on `conn`, a read-write connection outside a
// transaction, as the totals of change count `fileChanges`, in a write
// transaction of its own and only when the file table's count is still that
// one. True when written.
bool save(sqlite3* conn, qint64 fileChanges, const std::string& body);

} // namespace KeptFolderTotals
