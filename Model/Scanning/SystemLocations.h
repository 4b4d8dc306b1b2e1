// The places of this computer that can be offered as sources: the user's
// standard home folders and the mounted volumes (mount points under
// /media/$USER, /run/media/$USER and /mnt). Stateless; safe on any thread.
#pragma once

#include "Platform/MountTable.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace SystemLocations {

struct Place {
    QString name;
    QUrl url;
    QString meta; // "home folder", or the volume kind with its size
    QString icon;
    bool isVolume = false;
};

// What is known of one mounted volume; a missing value is empty.
struct VolumeFacts {
    QString mountPoint;
    QString name;                 // empty: the last path component is used
    std::optional<qint64> capacity;
    std::optional<bool> removable;
    std::optional<bool> internal;
    std::optional<bool> browsable;
};

// Decimal byte count in gigabytes or terabytes only ("32 GB", "1.5 TB").
QString byteFmt(qint64 bytes);

// The existing standard home folders: Desktop, Documents, Downloads,
// Pictures, Movies (the Videos folder), Music, in this order.
QList<Place> homeFolders();

// The browsable mounted volumes, in mount-table order.
QList<Place> volumes();

// The volume mount points among `mounts` for user `user`: directly under
// /media/<user>, /run/media/<user> or /mnt (also /media/<label> itself).
QStringList volumeMountPoints(const QList<MountTable::Mount>& mounts, const QString& user);

// The place of one volume from its facts (the kind table and the size line).
Place volumePlace(const VolumeFacts& facts);

} // namespace SystemLocations
