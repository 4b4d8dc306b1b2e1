// The pass over the index's rows that makes the folder totals and what the
// index knows of each folder's listing (FolderTotals.h, FolderListings.h).
//
// The file table is read in row order. A large one is read in slices by row
// id, side by side, each slice on a read connection of its own and summed on
// its own, then the slices joined in row order: the same totals as one pass.
// Stepping through the rows and adding them each took about half of the pass
// on one thread; four threads read the rows in about half the time of one
// (the fresh heap pages they fill fault under one lock). A slice is read
// on its own connection only when that connection sees the file rows as the
// caller's does (the same table mark, read in its own read transaction);
// otherwise, or when no connection opens, the slice is read on the caller's
// connection after the others, so every row comes from the caller's state.
#pragma once

#include "Model/Store/FolderListings.h"
#include "Model/Store/FolderTotals.h"
#include "Model/Store/TableMark.h"

#include <sqlite3.h>

#include <functional>

namespace FolderTotalsRead {

// How many slices a file table whose highest row id is `maxRowid` is read in.
int slicesFor(qint64 maxRowid);

// Reads every row of `file` and the folders of `dir_index` the last scan
// listed whole into `totals` and `listings` (both finished on success).
// `conn` is in a read transaction in which `mark` of the file table was
// read; `maxRowid` is the table's highest row id in it. `openReader` opens
// another read-only connection to the same database (nullptr when it
// cannot); each one it gives is closed here. Slices beyond the first are read
// on such connections only when `mark` is counted (TableMark::counted). The
// result is SQLite's code of the first failed step, or SQLITE_DONE.
int read(sqlite3* conn, const StoreSql::TableMark& mark, qint64 maxRowid, int slices,
         const std::function<sqlite3*()>& openReader, FolderTotals& totals, FolderListings& listings);

// The part of `read` after the file rows: the folders of `dir_index` the last
// scan listed whole into `listings`, then both finished (`totals` left as it
// is when `totalsFinished`, as totals kept from an earlier pass come). Read on
// `conn` in the caller's read transaction; SQLite's code of a failed step, or
// SQLITE_DONE.
int finishWithListed(sqlite3* conn, FolderTotals& totals, bool totalsFinished, FolderListings& listings);

} // namespace FolderTotalsRead
