// The three indexes of `file` whose keys arrive in random order during a walk
// (size, modification time, time of last use). The schema creates them at every
// start; a first scan of its roots drops them and creates them again at its
// finish, so both use these definitions.
#pragma once

namespace FileOrderIndexes {

struct Index {
    const char* name;
    const char* create;
};

inline constexpr Index kAll[] = {
    {"idx_file_size", "CREATE INDEX IF NOT EXISTS idx_file_size ON file(size);"},
    {"idx_file_modified", "CREATE INDEX IF NOT EXISTS idx_file_modified ON file(modified);"},
    {"idx_file_lastused",
     "CREATE INDEX IF NOT EXISTS idx_file_lastused ON file(COALESCE(NULLIF(accessed,0), modified));"},
};

inline constexpr const char* kSize = kAll[0].create;
inline constexpr const char* kModified = kAll[1].create;
inline constexpr const char* kLastUsed = kAll[2].create;

} // namespace FileOrderIndexes
