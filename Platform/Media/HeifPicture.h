// A HEIC/HEIF photo as a QImage, for the readers that picture images (Debian's
// Qt has no HEIF image reader): decoded with libheif through the extraction
// module (ExtractionModule.h), up to a pixel cap.
#pragma once

#include <QImage>
#include <QString>

namespace HeifPicture {

// Files larger than this are not read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Room for the largest phone photos (48 MP) when a whole picture is decoded.
inline constexpr qint64 kMaxPixels = 50'000'000;

// The primary picture of the file, turned as the file says; a null image when
// the file is not a readable HEIF file or has more than kMaxPixels pixels.
// Files that do not begin like an ISO media file (the family of HEIF) are
// refused without loading the module.
QImage read(const QString& path);

} // namespace HeifPicture
