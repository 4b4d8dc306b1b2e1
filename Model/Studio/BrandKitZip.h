// Unpacking a zipped style guide into a work folder. The zip is outside
// input, so nothing lands outside the folder: members with absolute names or
// ".." components refuse the whole archive, links and special files are left
// out, the writer refuses to follow links, and the number of members and the
// bytes written are capped.
#pragma once

#include "Model/Studio/BrandKitStore.h"

#include <QString>

namespace BrandKitZip {

// Unpacks `zip` into `destination` (created when missing). False when the
// archive cannot be read, names a place outside the destination, or passes
// the limits.
bool unpack(const QString& zip, const QString& destination, const BrandKitStore::ZipLimits& limits = {});

} // namespace BrandKitZip
