// Members of a zip container (Office and iWork documents) read in process with
// libarchive. The reader is bounded: it stops after a fixed number of
// decompressed bytes, so a small archive that inflates to gigabytes costs no
// more than the cap. Used by enrichment's document readers.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ZipMembers {

// Most decompressed bytes returned by one read.
inline constexpr qint64 kDefaultCap = 8000000;

// True when `name` matches `pattern`: "*" stands for any run of characters
// (slashes included), "?" for one character; everything else is literal.
bool matches(const QString& pattern, const QString& name);

// The bytes of every member whose name matches `pattern`, in the order the
// members are stored, back to back, at most `cap` bytes in all (a multi-byte
// UTF-8 sequence cut by the cap is dropped). Nothing when the path is not a
// readable regular file, not a zip archive, or no matching member has bytes.
std::optional<QByteArray> read(const QString& path, const QString& pattern, qint64 cap = kDefaultCap);

} // namespace ZipMembers
