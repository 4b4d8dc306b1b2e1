// The mounted file systems, read from /proc/self/mountinfo. Used to tell where
// a walk would cross into a network or FUSE mount, and to list volumes.
#pragma once

#include <QList>
#include <QString>

namespace MountTable {

struct Mount {
    QString mountPoint; // unescaped
    QString fsType;     // e.g. "ext4", "nfs4", "fuse.rclone"
    QString source;     // e.g. "/dev/sdb1", "remote:"
    QString device;     // the file system's device as "major:minor", e.g. "8:17"
};

// Parses mountinfo text (the format of /proc/self/mountinfo).
QList<Mount> parse(const QByteArray& mountinfo);
// The current mounts; empty when /proc is not readable.
QList<Mount> current();

// True for network file systems and FUSE mounts (rclone, sshfs, gvfs, ...),
// whose contents live elsewhere. FUSE block devices (NTFS, exFAT drives) are local.
bool isRemoteOrFuse(const QString& fsType);

// The mount that holds `path`: the one with the longest mount point at or above it.
const Mount* mountFor(const QList<Mount>& mounts, const QString& path);

} // namespace MountTable
