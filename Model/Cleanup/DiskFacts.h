// What the clean-up features read of the disk itself: allocated sizes,
// folder totals, whether a file the index lists is really gone, the folders
// other drives are mounted under, and the system areas that are never sized
// eagerly. Stateless; safe on any thread. Links are never followed.
#pragma once

#include "Platform/MountTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace DiskFacts {

// Space the item takes on disk (st_blocks × 512) and its logical size; none
// when it cannot be read. The link itself for a symbolic link.
struct ItemSize {
    qint64 allocated = 0;
    qint64 logical = 0;
};
std::optional<ItemSize> itemSize(const QString& path);

// Everything below a folder, hidden entries skipped, links not followed:
// the allocated bytes (else the logical size) of the regular files and their
// number; (0, 0) when the walk cannot start. Errors below are passed over.
struct FolderStats {
    qint64 bytes = 0;
    qint64 fileCount = 0;
};
// The walk stops early (with what it has) once `stop` is set.
FolderStats folderStatsOnDisk(const QString& folder, const std::atomic<bool>* stop = nullptr);

// Whether a file the index lists is still there. `missing` only when the
// answer is certain: the path does not exist (ENOENT), the nearest existing
// folder above it can be read, and no drive it lies on is unmounted.
// Anything else that fails (permission denied, an I/O error of a network or
// FUSE mount, a drive not mounted) is `unknown`.
enum class Presence { present, missing, unknown };
Presence presence(const QString& path, const QList<MountTable::Mount>& mounts, const QString& user);

// The folders other drives are mounted under: /media/<user>, /run/media/<user>, /mnt.
QStringList mountAreas(const QString& user);
// The mount root a path lies on within a mount area (/media/<user>/<name>,
// /run/media/<user>/<name>, /mnt/<name>, /media/<name>); empty when none.
QString mountRootOf(const QString& path, const QString& user);
// The user name of this process.
QString currentUser();

// A file whose content is not on this disk (a cloud placeholder): a size
// above 0 with no block allocated.
bool isContentElsewhere(const QString& path);

// System areas that are not measured eagerly in the folder tree.
bool skipEagerSize(const QString& path);

// Modification time in nanoseconds since 1970; none when unreadable.
std::optional<qint64> modifiedNs(const QString& path);

// Free and total bytes of the home folder's volume; (0, 0) when unknown.
std::pair<qint64, qint64> homeVolumeSpace();

} // namespace DiskFacts
