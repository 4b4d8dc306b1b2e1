// Where Korvane keeps its files on this desktop: the data folder (index
// database, marker files, thumbnails), the settings folder and the cache.
// Both executables use these, so they always agree on the same folder.
#pragma once

#include <QString>

namespace Paths {

// $XDG_DATA_HOME, else ~/.local/share. Plays the part of the user's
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

} // namespace Paths
