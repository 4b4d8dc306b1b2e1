// Unpacking a vault's zstd-compressed tar in one pass, in process
// (libarchive), as safely as the archive service's list-then-extract: only
// real files and folders are written, into a fresh work folder inside the
// destination that holds nothing but what this pass made (so no link can
// lead out of it); names that are absolute or hold "." or ".." refuse the
// whole archive, links and special members are left out, a name met twice
// refuses it, and the total is capped. Only a complete pass moves anything
// into the destination, and nothing there is ever replaced.
//
// Blocks; run it off the main thread.
#pragma once

#include "Model/Drive/KorvaneArchive.h"

#include <QString>

namespace TarUnpack {

KorvaneArchive::Extraction unpack(const QString& archive, const QString& destination,
                                  const KorvaneArchive::Limits& limits = {});

} // namespace TarUnpack
