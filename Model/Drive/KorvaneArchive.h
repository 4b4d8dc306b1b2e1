// Folder archives: one `.tar.zst` (a GNU tar stream through zstd -12
// --long=27) or a plain zip container, written, tested, listed and unpacked
// through the outside tools `tar`, `zstd`, `zip` and `unzip`. Every operation
// blocks until its tools exit, so callers run it off the main thread; none
// throws or shows anything, the caller words the failure.
//
// Archives are written under a temporary name beside their target and take
// the target's name only when complete, never over an existing file.
//
// Archives are outside input (they come from removable drives and other
// machines), so unpacking never writes where the archive says: the members
// are listed first; absolute names, names with "..", and link or device
// members are refused or left out; the total size is capped; everything is
// extracted into a fresh work folder inside the destination and then moved
// into place without replacing anything (a taken name gets a numbered one,
// reported as a conflict).
#pragma once

#include "Model/Drive/Compressor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace KorvaneArchive {

using Compressor::Toolbox;

// Where the tool `name` (tar, zstd, zip, unzip) is: the lookup's answer, else
// its fixed place in /usr/bin; empty when missing. zstd has no fixed place:
// without it the callers take their fallbacks.
QString tool(const QString& name, const Toolbox& tools);

// One member of an archive as its listing shows it.
struct Member {
    enum class Kind { file, folder, symlink, hardlink, other };
    QString path; // as stored, folders without their trailing "/"
    qint64 size = 0;
    Kind kind = Kind::file;
};

// The members in archive order; `complete` is false when the tools failed
// part-way (a damaged archive lists as far as tar got).
struct Listing {
    QList<Member> members;
    bool complete = false;
};

// What an extraction did.
struct Extraction {
    bool ok = false;
    // Why nothing (or not everything) was placed; empty when ok.
    QString error;
    // Paths of the files placed, below the destination.
    QStringList placed;
    // Files whose name was taken at the destination: "wanted → placed as".
    QStringList conflicts;
    // Members left out: links and special files.
    QStringList skipped;
    // A work folder kept because some files could not be moved out of it.
    QString keptWorkFolder;
};

struct Limits {
    // The most bytes one extraction may write; beyond it nothing is extracted.
    qint64 maxTotalBytes = qint64(1) << 40;
};

// A path in `folder` that does not exist yet: `name`, else stem + "-" + n +
// suffix (n = 1, 2, ...), the suffix being ".tar.zst" when the name ends so,
// else the last extension: "Photos-1.tar.zst", "Photos-1.zip".
QString uniqueURL(const QString& folder, const QString& name);
// The same, also passing over the paths for which `alsoTaken` is true (names
// promised to archives still being written).
QString uniqueURL(const QString& folder, const QString& name, const std::function<bool(const QString&)>& alsoTaken);

// Archives the folder `source` as "<name>.tar.zst" (a zip holding the folder
// itself when zstd is missing) under a free name in `destination`.
std::optional<QString> archiveDirectory(const QString& source, const QString& destination, const Toolbox& tools);

// Archives the named items directly inside `parent` into `archive`, which
// must not exist yet; false for no names, a missing zstd or a taken path.
bool archiveItems(const QString& parent, const QStringList& names, const QString& archive, const Toolbox& tools);

// The integrity test: a non-empty file whose name ends ".tar.zst" (zstd -t)
// or ".zip" (unzip -tqq); any other name fails.
bool verifyArchive(const QString& archive, const Toolbox& tools);

// The members of a ".tar.zst" or ".zip"; empty and incomplete for other names.
Listing listMembers(const QString& archive, const Toolbox& tools);

// The paths of the non-folder members of a ".tar.zst", in archive order.
QStringList listEntries(const QString& archive, const Toolbox& tools);

// The expected files ("path" → size in bytes) not found in the archive as
// regular files of that size; empty when everything is there. An archive that
// cannot be listed completely lacks everything.
QStringList missingFiles(const QString& archive, const QList<QPair<QString, qint64>>& expected,
                         const Toolbox& tools);
// The same against a listing already made.
QStringList missingFiles(const Listing& listing, const QList<QPair<QString, qint64>>& expected);

// Extracts one file member of a ".tar.zst" to `destination` + "/" + entry.
Extraction extractEntry(const QString& archive, const QString& entry, const QString& destination,
                        const Toolbox& tools, const Limits& limits = {});

// Extracts a whole ".tar.zst" or ".zip" into `destination`.
Extraction unarchiveDirectory(const QString& archive, const QString& destination, const Toolbox& tools,
                              const Limits& limits = {});

// A zip of the folder's contents (at the zip's root); `zip` must not exist yet.
bool pack(const QString& directory, const QString& zip, const Toolbox& tools);
// Unpacks a zip container into `destination`, as `unarchiveDirectory` does.
Extraction unpack(const QString& zip, const QString& destination, const Toolbox& tools, const Limits& limits = {});

// Moves everything extracted into the work folder `work` into `destination`
// without replacing anything: a taken name gets a numbered one ("name 2.ext",
// listed in `conflicts`); links and special files are left out (`skipped`);
// files that cannot be moved stay in `work` (`keptWorkFolder`, `error`).
void placeExtracted(const QString& work, const QString& destination, Extraction& result);

// Whether a member name may be written below a destination: relative, not
// empty, and without "." or ".." components.
bool safeMemberPath(const QString& path);

} // namespace KorvaneArchive
