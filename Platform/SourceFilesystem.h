// Which file system holds a source's folder, as the mount table tells it.
// Remembered for each source when it is walked: an unmounted mount point is
// an ordinary empty folder of the file system below it, and walking it as the
// source would take the whole index of the source away.
#pragma once

#include "Platform/MountTable.h"

#include <QString>

#include <optional>

struct SourceFilesystem {
    QString device;     // "major:minor" of the mount
    QString mountPoint; // where that file system is mounted
    QString fsType;
    QString source; // what is mounted there: "/dev/sdb1", "host:/export", "user@host:"

    bool operator==(const SourceFilesystem&) const = default;

    // The file system that holds `path`: the mount with the longest mount
    // point at or above it; none when the table has no such mount.
    static std::optional<SourceFilesystem> of(const QList<MountTable::Mount>& mounts, const QString& path);

    // Whether `now` is the file system `before` was: mounted at the same place
    // and of the same type, and for a network or FUSE mount from the same
    // source. Device numbers are not compared: a network or FUSE mount gets a
    // new one at each mount, and a disk may get another name and number when
    // it is plugged in again or the machine starts.
    static bool same(const SourceFilesystem& before, const SourceFilesystem& now);
    // "8:1 at /" or "fuse.sshfs user@host: at /home/ann/remote", for the log.
    QString describe() const;
};
