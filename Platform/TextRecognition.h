// Text recognition (OCR) on the device with Tesseract OCR (English): the text
// lines found in the first image of an image file (the first page of a TIFF,
// the first frame of a GIF). Used by korvane-mcp's read_file_content and by
// enrichment. Safe to call from several threads at once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TextRecognition {

// Image files larger than this are not decoded.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

// True when the recogniser's English language data is installed.
bool isAvailable();

// The recognised text regions (lines) of the first image in `encoded` (PNG,
// JPEG, TIFF, GIF, BMP, WebP, JPEG 2000), in reading order, each its best
// reading without the line break. Empty when the image cannot be decoded, the
// recogniser is not installed or nothing is recognised.
QStringList recognise(const QByteArray& encoded);

// The same for the regular file at `path`, read only when it is at most
// kMaxFileBytes long.
QStringList recogniseFile(const QString& path);

} // namespace TextRecognition
