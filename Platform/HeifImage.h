// HEIC/HEIF pictures (the photos of most phones), decoded on the device with
// libheif through the extraction module (ExtractionModule.h), for the pictures
// Qt's image readers do not know.
#pragma once

#include "Platform/ExtractionModule.h"

#include <QString>

namespace HeifImage {

// Files larger than this are not read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Room for the largest phone photos (48 MP) when a whole picture is decoded.
inline constexpr qint64 kMaxPixels = 50'000'000;

// The primary picture of the file at `path`, turned as the file says, unless
// it has more than `maxPixels` pixels. Files that do not begin like an ISO
// media file (the family of HEIF) are refused without loading the module.
ExtractionModule::HeifPixels decodeFile(const QString& path, qint64 maxPixels);

} // namespace HeifImage
