// How much space cold-archiving a drive would save, estimated from a fixed
// expected ratio per kind of file (no file is read or compressed): formats
// that are already compressed barely shrink, text shrinks to about a quarter.
// Only reads the file system.
#pragma once

#include <QString>

#include <atomic>

namespace GlacierEstimate {

// The expected archive size as a fraction of the original for a file name:
// 0.98 for already-compressed formats (checked first), else by the built-in
// type group of the extension (Documents, Spreadsheets, Code, Data 0.28; PDF
// 0.90; Images 0.97; RAW 0.70; Design 0.80; Archives 0.98); 0.60 otherwise.
double ratio(const QString& fileName);

struct Totals {
    qint64 total = 0;      // bytes of the regular files counted
    qint64 compressed = 0; // their expected archived size
    qint64 saved() const { return qMax<qint64>(0, total - compressed); }
};

// Walks the drive (hidden entries and the drive tools' own top folders left
// out, unreadable entries passed over) and sums every regular file of 1 byte
// or more with its expected size.
Totals estimate(const QString& driveRoot, const std::atomic_bool* stop = nullptr);

// "Estimated ~S saved  ·  T → ~C", or "Nothing to glacierize on this drive.".
QString text(const Totals& totals);

} // namespace GlacierEstimate
