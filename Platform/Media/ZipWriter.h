// Zip files written in process with libarchive: the per-file "Compress",
// packaging a selection as one .zip and the chat's zip actions. A password
// never leaves the process (no command line sees it); with one, every entry
// carries the traditional zip encryption of every password zip Korvane
// writes (ZipOutput), so any unzip tool opens it given the password.
//
// The zip is written under a temporary name in the destination's folder and
// renamed into place only when it is complete, never over an existing file:
// when the name is taken (also by a file that appears meanwhile) the first
// free "<name> 2.zip", "<name> 3.zip", ... is used. A failed write removes
// what it wrote.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ZipWriter {

// Writes `items` (absolute paths; a folder with everything in it, a symbolic
// link as a link, never followed) into a new zip near `destination`. Each
// item's entries sit under its own name; two items with the same name get
// "<name> 2", ... Gives the path the zip got, or nothing on failure (an item
// missing or unreadable, the folder not writable, an empty list), with a plain
// sentence in `error` when given.
std::optional<QString> write(const QStringList& items, const QString& destination, const QString& password = {},
                             QString* error = nullptr);

} // namespace ZipWriter
