// The indexes of `file` besides its unique path: size and modification time,
// whose keys arrive in random order during a walk, and folder flag, type group
// and extension, whose few keys each take a long run of rows. (There is none
// on the time of last use: every query ordered by it also asks for plain files,
// and the folder flag's index serves those.)
// Kept up to date row by row, they cost a first scan more than building them
// once from the finished table, so the schema creates them at every start, a
// first scan of its roots drops them and creates them again at its finish, and
// both use these definitions.
#pragma once

namespace FileSecondaryIndexes {

struct Index {
    const char* name;
    const char* create;
};

inline constexpr Index kAll[] = {
    {"idx_file_size", "CREATE INDEX IF NOT EXISTS idx_file_size ON file(size);"},
    {"idx_file_modified", "CREATE INDEX IF NOT EXISTS idx_file_modified ON file(modified);"},
    {"idx_file_is_dir", "CREATE INDEX IF NOT EXISTS idx_file_is_dir ON file(is_dir);"},
    {"idx_file_grp", "CREATE INDEX IF NOT EXISTS idx_file_grp ON file(grp);"},
    {"idx_file_ext", "CREATE INDEX IF NOT EXISTS idx_file_ext ON file(ext);"},
};

inline constexpr const char* kSize = kAll[0].create;
inline constexpr const char* kModified = kAll[1].create;
inline constexpr const char* kIsDir = kAll[2].create;
inline constexpr const char* kGroup = kAll[3].create;
inline constexpr const char* kExt = kAll[4].create;

} // namespace FileSecondaryIndexes
