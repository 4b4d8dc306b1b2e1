// A HEIC/HEIF photo as a QImage, for the readers that picture images (Debian's
// Qt has no HEIF image reader): decoded through HeifImage, up to its pixel cap.
#pragma once

#include <QImage>
#include <QString>

namespace HeifPicture {

// The primary picture of the file, turned as the file says; a null image when
// the file is not a readable HEIF file or has too many pixels.
QImage read(const QString& path);

} // namespace HeifPicture
