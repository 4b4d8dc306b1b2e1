// What a file or folder is, as the file system tells it: device, inode,
// type, size, and the modification, change and (where the file system keeps
// one) birth times in nanoseconds. Two looks at a path that give the same
// identity saw the same bytes: a write moves the change time even when the
// size stays and the modification time is put back with utimensat, and a
// new file that reuses the inode number has a later birth time.
//
// A tree's identity is that of every entry at and below a path (links not
// followed), so an entry added, removed, renamed or rewritten anywhere in a
// folder makes it differ.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace FileIdentity {

struct Identity {
    quint64 dev = 0; // as stat's st_dev
    quint64 ino = 0;
    quint32 mode = 0; // type and permission bits
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    // 0 where the file system keeps no birth time.
    qint64 birthNs = 0;

    bool operator==(const Identity&) const = default;
};

// The identity of `path` itself (a link as a link); nothing when it can't be
// looked at, with errno in `error`.
std::optional<Identity> of(const QByteArray& path, int* error = nullptr);
std::optional<Identity> of(const QString& path, int* error = nullptr);
// The identity of an open file.
std::optional<Identity> ofOpen(int fd);

struct Tree {
    // Relative path ("" for the top, "a/b.txt" below it) to identity.
    QMap<QByteArray, Identity> entries;
    // False when some folder below could not be listed or an entry not
    // looked at: such a tree never matches.
    bool complete = false;
};

// Every entry at and below `path`.
Tree treeOf(const QString& path);

// The first entry that is no longer what `recorded` holds (changed, gone, or
// new), as a path below `path` (the top itself when it changed); nothing
// when the tree is still exactly what was recorded.
std::optional<QString> firstChange(const Tree& recorded, const QString& path);

} // namespace FileIdentity
