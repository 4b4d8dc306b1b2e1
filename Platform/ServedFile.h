// Whether an opened file may be handed to an assistant, judged by the file
// itself rather than by the name it was reached through. A hard link is the
// same file under a second name: a link in a shared folder to
// ~/.ssh/id_ed25519 has nothing of ".ssh" in its path, so names alone never
// catch it, and its real path read back from the descriptor is its own.
//
// korvane-mcp and the app's reading tools ask here with the descriptor they
// read from, so what is judged is what is read, whatever the names do since.
#pragma once

#include <QString>

#include <functional>

namespace ServedFile {

enum class Verdict {
    allowed,
    // It lies in a sensitive place, is the same file (device and inode) as a
    // file there, or what it is cannot be told.
    sensitive,
    // A regular file with more than one name, reached through a shared
    // folder: whoever can write in the folder may have linked anything there.
    hardLinked,
};

// Judges the file open on `fd` (an O_PATH descriptor will do).
// `throughFolder` is true when the file is reached through a shared folder or
// a chosen source folder, false when the user shared this one file by itself
// (then only the sensitive places count).
//
// Sharing a second name of a file in a sensitive place is found by walking
// the sensitive places this user has (SensitivePaths::places()) for the
// file's device and inode; that walk is made only for files with more than
// one link, which a file with a single name never needs.
Verdict judge(int fd, bool throughFolder);
// The same, with the question of the folder asked only when it matters.
Verdict judge(int fd, const std::function<bool()>& throughFolder);

// The same for the file `path` leads to now (links followed); allowed when
// nothing is there.
Verdict judgePath(const QString& path, bool throughFolder);
Verdict judgePath(const QString& path, const std::function<bool()>& throughFolder);

} // namespace ServedFile
