// The user's Trash as the clean-up screen shows it ("the Bin"): the
// top-level items of the freedesktop Trash folders (the home Trash under
// $XDG_DATA_HOME/Trash and each mounted drive's .Trash/$UID or .Trash-$UID),
// their sizes
// and deletion dates, and emptying them for good. Stateless; any thread.
#pragma once

#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Entries are TrashEntry (StateTypes.h): `deleted` is 0 when not known.
namespace Bin {

using AppStateTypes::TrashEntry;

struct Listing {
    QList<TrashEntry> entries; // largest first; equal sizes keep the listing order
    qint64 bytes = 0;
    bool unreadable = false;   // a Trash folder exists but cannot be listed
};

// The home Trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
QString homeTrash();
// The home Trash, then the .Trash/$UID and .Trash-$UID folders of each
// mounted drive that has them.
QStringList trashFolders();

// Lists the `files` folders of these Trash folders. Folders are sized by a
// walk that shares `budget` units (one per walked item) across the listing.
Listing list(const QStringList& trashFolders, int budget = 100000);

// Puts one item of the Bin back where it was deleted from (the Path= of its
// .trashinfo; on a drive, relative to the drive), making missing folders,
// and drops its record. Never replaces what is at that place now.
struct Restored {
    bool ok = false;
    QString to;     // where it went (or would have gone)
    QString reason; // when not ok: why, as a sentence
};
Restored restore(const QString& entryPath);

// Deletes the entries for good (folders with their contents, links never
// followed) together with their .trashinfo; returns the number that failed.
int empty(const QList<TrashEntry>& entries);

} // namespace Bin
