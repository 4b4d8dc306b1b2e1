// Text recognition (OCR) on the device with Tesseract OCR (English): the text
// lines found in the first image of an image file (the first page of a TIFF,
// the first frame of a GIF, the primary image of a HEIC/HEIF file). Used by
// korvane-mcp's read_file_content and by enrichment. Safe to call from several
// threads at once.
//
// The work is bounded: a single image must not hold one of korvane-mcp's
// lanes for long or take much memory, and it stops at once when the call it
// serves is cancelled (CallCancel). An image whose header
// gives more than kMaxPixels pixels is not decoded, and recognition stops
// after kTimeLimit; both come back with a plain reason.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace TextRecognition {

// Image files larger than this are not decoded.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Room for the largest phone photos (48 MP); a decoded picture of this size
// takes about 200 MB.
inline constexpr qint64 kMaxPixels = 50'000'000;
inline constexpr std::chrono::milliseconds kTimeLimit{15'000};

struct Limits {
    qint64 maxPixels = kMaxPixels;
    std::chrono::milliseconds timeLimit = kTimeLimit; // zero or less: already over
};

struct Reading {
    QStringList regions;
    // Why the image was not read, for the person or assistant who asked; empty
    // when it was read (with or without text) or could not be decoded at all.
    QString refusal;
};

// True when the recogniser's English language data is installed.
bool isAvailable();

// The recognised text regions (lines) of the first image in `encoded` (PNG,
// JPEG, TIFF, GIF, BMP, WebP, JPEG 2000, HEIC/HEIF), in reading order, each its
// best reading without the line break. No regions when the image cannot be
// decoded, is refused by the limits, the recogniser is not installed or
// nothing is recognised.
Reading read(const QByteArray& encoded, const Limits& limits = {});
// The same for the regular file at `path`, read only when it is at most
// kMaxFileBytes long.
Reading readFile(const QString& path, const Limits& limits = {});

// The regions alone, within the default limits.
QStringList recognise(const QByteArray& encoded);
QStringList recogniseFile(const QString& path);

} // namespace TextRecognition
