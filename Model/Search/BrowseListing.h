// One folder of Find's browse mode: the disk's children merged with the
// index's rows, folder totals from the index or the disk, and the system
// areas that are never sized unasked. Stateless; any thread.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Models/ScannedFile.h"
#include "Platform/MountTable.h"

#include <QList>
#include <QString>

class SQLiteStore;

namespace BrowseListing {

using BrowseEntry = AppStateTypes::BrowseEntry;
using BrowseDirectoryFacts = AppStateTypes::BrowseDirectoryFacts;

struct Listing {
    QList<BrowseEntry> entries;         // folders first, then by name; at most `cap`
    QList<ScannedFile> indexedChildren; // every indexed direct child, up to 4000
    bool truncated = false;             // more than `cap` listable children
};

// Lists `path` as the disk shows it (hidden names skipped), each child the
// index's row where it has one, else a row made from the disk (id 0).
Listing listBrowseEntries(const QString& path, SQLiteStore& store, int cap);
// Size on disk (allocated, else apparent) and number of regular files below
// `folder`; hidden items and symbolic links are not followed. (0, 0) when unreadable.
BrowseDirectoryFacts folderStatsOnDisk(const QString& folder);
// True for the system areas (/proc, /sys, /usr, ..., and /media, /mnt, /run/media
// where drives mount) whose size is never computed unasked; never for /home.
bool skipEagerSize(const QString& path);
// The same, and also anything on a network or FUSE mount of `mounts` (a cloud
// drive mounted in the home folder, an sshfs folder): walking it would fetch
// the remote side.
bool skipEagerSize(const QString& path, const QList<MountTable::Mount>& mounts);

} // namespace BrowseListing
