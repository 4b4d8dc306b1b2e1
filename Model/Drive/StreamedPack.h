// The cold-archive units' .tar.zst, packed and read back without any outside
// process: the tar stream of the named items is written here as GNU tar
// writes it (TarStream), and compressed with libzstd exactly as `zstd -12
// --long=27` with a size hint would (the content checksum included), so the
// files are the same kind the zstd and tar tools read. The read-back decodes
// the whole file here too: every block and the content checksum are checked
// while the tar headers are listed, so one pass is both the integrity test and
// the listing.
//
// Restoring goes through the zstd tool (KorvaneArchive), so nothing is packed
// where that tool is missing.
#pragma once

#include "Model/Drive/KorvaneArchive.h"

namespace StreamedPack {

// Archives the named items directly inside `parent` into `archive`, which
// must not exist yet; written under a temporary name beside it and renamed
// into place once complete. `expectedBytes` (the items' measured size, 0 when
// unknown) sizes the compressor to the input. False for no names, a missing
// tar or zstd tool, a taken path, a file that can't be read whole or changes
// while it is read, or any failure on the way.
bool pack(const QString& parent, const QStringList& names, const QString& archive,
          const KorvaneArchive::Toolbox& tools, qint64 expectedBytes = 0);

// The members of the .tar.zst at `archive`, in archive order; `complete` only
// when the file decoded whole (every frame ended, its checksum matched, no
// bytes after it) and held a tar stream that ended properly.
KorvaneArchive::Listing readBack(const QString& archive);

} // namespace StreamedPack
