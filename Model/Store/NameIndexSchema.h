// The definition of the trigram name index `file_fts`, shared by the schema,
// the scratch index a first scan builds beside itself (NameIndexBuilder) and
// the conversion of an index made before the definition changed.
//
// External content (the names stay in `file` alone), and no column sizes
// (`columnsize=0`): FTS5's per-row token counts (its `_docsize` table, one
// row per name) serve only ranking (bm25, `rank`, the auxiliary functions),
// and names are never ranked; every name search orders by the file columns.
// For 807,831 files they were 7.7 MB beside the segments' 42 MB, written
// by the index's thread during a first scan and copied again at its end
// (NameIndexBuilder.h); each later change of a name writes one row less. The
// segments are the same bytes with or without the sizes, so an older index
// converts by copying them.
#pragma once

struct sqlite3;

namespace NameIndexSchema {

inline constexpr const char* kCreate = "CREATE VIRTUAL TABLE IF NOT EXISTS file_fts USING fts5(name, content='file', "
                                       "content_rowid='rowid', tokenize='trigram', columnsize=0);";

// Whether `conn`'s name index is of this definition (false: absent, or of an
// earlier one that keeps column sizes).
bool isCurrent(sqlite3* conn);

// Brings a name index that keeps column sizes to this definition in one
// transaction on `conn` (which holds none open): its segments, its settings
// (merging, the structure) and the triggers on `file` that write it stay as
// they were. True when there was nothing to do or it was done; on failure
// nothing changed and the old index keeps working as before.
bool convert(sqlite3* conn);

} // namespace NameIndexSchema
