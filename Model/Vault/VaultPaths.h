// The names and places the vault operations choose: a vault's base name, the
// member names of its items, the fresh folder a vault or a locked copy is
// unpacked into, and the copies of a file that now lie in the Trash.
#pragma once

#include <QString>
#include <QStringList>

namespace VaultPaths {

// The extension of vault files, without its dot (compared case-sensitively).
inline constexpr char vaultExtension[] = "korvanevault";

// `name` without its last extension ("report.pdf" → "report", "Photos" stays,
// ".profile" stays); "Vault" when that leaves nothing.
QString baseName(const QString& name);

// Where items are packed from and their names there, given the prefix the
// archives strip: the prefix (or "/" when empty) and each path without the
// prefix and its "/" (or without its leading "/").
struct Members {
    QString parent;
    QStringList names;
};
Members members(const QStringList& paths, const QString& prefix);

// A new folder `name` in `parent`, or "name 2", "name 3", ... when taken;
// made here, so that nothing that was there is ever written into. Empty
// when no folder could be made.
QString makeFreshFolder(const QString& parent, const QString& name);

// The files of the Trash at `trashDir` (a freedesktop Trash: files/ and
// info/*.trashinfo) that were moved there from `originalPath`.
QStringList trashedCopies(const QString& trashDir, const QString& originalPath);

} // namespace VaultPaths
