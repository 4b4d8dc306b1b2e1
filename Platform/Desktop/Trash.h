// Moving files and folders to the freedesktop Trash (the home Trash under
// $XDG_DATA_HOME/Trash, or a volume's .Trash-$UID), with a report of what was
// moved and what was not.
#pragma once

#include <QStringList>

namespace Trash {

struct Report {
    QStringList moved;  // former paths, in the order given
    QStringList failed; // paths that stayed where they were
};

// Moves each path to the Trash, one at a time; any thread.
Report moveToTrash(const QStringList& paths);

// Moves one item to the Trash; `location` (when given) receives where it now
// is, when the Trash reports it.
bool moveItem(const QString& path, QString* location = nullptr);

// The home Trash: $XDG_DATA_HOME/Trash (files/ and info/ below it).
QString homeFolder();

} // namespace Trash
