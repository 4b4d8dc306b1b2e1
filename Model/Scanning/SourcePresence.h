// When a source looks disconnected: its folder lies on another file system
// than when it was last walked with something in it (its own file system is
// not mounted, so the folder is the bare mount point), or the folder is empty
// while the index holds rows below it. Such a source keeps its index rows and
// the Sources screen says so; the walk and the connectivity check both ask here.
#pragma once

#include "Model/Store/ScanWriter.h"

#include <optional>

namespace SourcePresence {

// `now` is the file system the folder lies on now; none when the mount table
// could not be read, which proves nothing.
inline bool onOtherFilesystem(const ScanWriter::KnownRoot& known, const std::optional<SourceFilesystem>& now)
{
    return known.filesystem && now && !SourceFilesystem::same(*known.filesystem, *now);
}

// An emptied folder keeps its rows too: an unmounted mount point is empty,
// and a folder whose whole content went at once is far more often a mount
// that is not there than files deleted one by one.
inline bool emptyWithRows(const ScanWriter::KnownRoot& known, bool folderEmpty)
{
    return folderEmpty && known.hasRowsBelow;
}

inline bool looksDisconnected(const ScanWriter::KnownRoot& known, const std::optional<SourceFilesystem>& now,
                              bool folderEmpty)
{
    return onOtherFilesystem(known, now) || emptyWithRows(known, folderEmpty);
}

} // namespace SourcePresence
