// The external drives the drive tools work on: the mounted volumes under the
// usual mount folders (/media/$USER, /run/media/$USER, /mnt), without the
// application's own cloud-drive mounts, and only those that are removable or
// not internal.
//
// On Linux a volume counts as removable when its block device says so in
// sysfs ("removable" 1) or hangs off a USB or FireWire bus (most USB SSDs
// report "removable" 0); it counts as internal otherwise. A volume whose
// device can't be read (no /sys entry: network and FUSE mounts) counts as
// internal and not removable, so it is left out. A volume is browsable
// unless the mount is hidden (a mount point with a dot-name component).
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DriveList {

struct Volume {
    QString path; // the mount folder
    QString name; // the volume label, or empty
    std::optional<bool> internal;
    std::optional<bool> removable;
    bool browsable = true;
    qint64 total = 0;
    qint64 free = 0;
};

// The folders whose volumes are candidates: /media/$USER, /run/media/$USER, /mnt.
QStringList mountPrefixes();

// The mounted volumes below the mount prefixes, with what sysfs and the
// file system say about them.
QList<Volume> systemVolumes();

// The external drives among `volumes`, sorted by name (case-insensitive, in
// the locale's order; equal names keep their order). `cloudFolders` are the
// application's cloud-drive mounts, left out with everything below them.
QList<DriveInfo> externalDrives(const QList<Volume>& volumes, const QStringList& cloudFolders,
                                const QStringList& prefixes = mountPrefixes());

} // namespace DriveList
