// Where Korvane keeps its files on this desktop: the data folder (index
// database, marker files, thumbnails), the settings folder and the cache.
// Both executables use these, so they always agree on the same folder.
#pragma once

#include <QString>
#include <QStringList>

namespace Paths {

// $XDG_DATA_HOME; without it, the value the user's session gives it
// (<config>/environment.d/*.conf), for a process started with a reduced
// environment; else ~/.local/share. Plays the part of the user's
// "Application Support" folder.
QString userDataRoot();

// <userDataRoot>/Korvane — the database, marker files and app data.
QString dataFolder();

// $XDG_CONFIG_HOME/Korvane (default ~/.config/Korvane): settings.json.
QString configFolder();

// $XDG_CACHE_HOME/Korvane (default ~/.cache/Korvane).
QString cacheFolder();

// The user's home folder ($HOME, else the password database's entry).
QString homeFolder();

// The absolute folders an XDG search path names ($XDG_DATA_DIRS,
// $XDG_CONFIG_DIRS, ...), else those of `fallback` (":"-separated), in order.
QStringList xdgSearchPath(const char* variable, const QString& fallback);

// The desktop's application folders in XDG precedence order: the user's, then
// each of $XDG_DATA_DIRS.
QStringList applicationFolders();

// The index, settings, thumbnails and caches describe the user's files, so
// other users of the machine may not read them, whatever the umask.
// Creates `folder` (and missing parents) and makes it owner-only (0700); an
// existing folder is made owner-only too. True when it exists afterwards.
bool makePrivateFolder(const QString& folder);
// Makes the data, settings and cache folders owner-only.
void makePrivateFolders();
// Makes an existing file owner-only (0600); nothing when it does not exist.
void restrictToOwner(const QString& file);
// Makes the open file behind `fd` owner-only (0600).
void restrictToOwner(int fd);
// Creates `file` empty when it does not exist yet; makes it owner-only either way.
bool createPrivateFile(const QString& file);

} // namespace Paths
