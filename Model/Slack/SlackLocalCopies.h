// The local copies of Slack files in a workspace's "Files" folder: whether a
// copy on disk is the file Slack lists, putting an earlier copy in place
// instead of downloading it again, and clearing away copies Slack no longer
// lists.
//
// Links are never followed: a symbolic link is not a copy of anything, and a
// path counts as inside the "Files" folder only when its real location is.
// The folder is a user folder; a link planted there must not lead a move or
// a deletion elsewhere.
#pragma once

#include "Model/Slack/SlackRecords.h"

#include <QString>
#include <QStringList>

namespace SlackLocalCopies {

// True when `path` names an item (not a link) that counts as the same file:
// when Slack lists a size above 0 the item has that size, and when it lists a
// timestamp above 0 the item's modification time is less than 2 seconds
// from it.
bool localFileMatches(const QString& path, const SlackRemoteFile& remote);

// True when `destination` now holds a matching copy without downloading: it
// matched already, or the first matching candidate that could be moved (or
// copied and removed) there now does. Other matching candidates are then
// removed as duplicates.
bool reuseLocalFile(const QString& destination, const QStringList& candidates, const SlackRemoteFile& remote);

// Sets the item's modification time (seconds since 1970); false on failure.
bool setModificationTime(const QString& path, double secondsSince1970);

// The real path of the folder `path`, or empty when it does not exist.
QString realFolder(const QString& path);

// True when `path` is not itself a link and its folder's real location lies
// inside `realRoot` (a real path as realFolder gives it) or is it.
bool liesInside(const QString& path, const QString& realRoot);

} // namespace SlackLocalCopies
