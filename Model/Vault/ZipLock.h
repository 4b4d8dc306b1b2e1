// Password-protected zip files, written and read in process (libarchive):
// standard ZIP with the traditional password encryption, which every unzip
// tool opens given the password. That encryption is weak (known-plaintext
// attacks break it); vaults are the strong form. No password ever reaches a
// command line, an environment or a log.
//
// All of them block; callers run them off the main thread.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace VidaverEraru {

// A free archive path beside `item`: "<base>.zip", then "<base> 2.zip", ...;
// base = a folder's whole name, else the file name less its last extension.
QString uniqueZipURL(const QString& item);
// The same name rule in another folder: a free "<base>.zip", "<base> 2.zip",
// ... inside `folder` for `item`.
QString uniqueZipURL(const QString& item, const QString& folder);

// A zip of the item `name` in `parent` (a folder with all it holds, a link
// as a link) at `to`, which must be free: it is written under a hidden name
// beside `to` and renamed into place only when complete, never over anything
// (false when `to` is taken). A failed write leaves nothing. An empty
// password is refused: this one always encrypts.
bool zipLock(const QString& parent, const QString& name, const QString& password, const QString& to);

// One zip at `to` (replacing a file there, once the new one is complete) of
// (parent, name) items, each under its own name; where two items give the
// same entry path the later one's entry is kept. An empty list gives false;
// an empty or missing password writes it unencrypted.
bool zipItems(const QList<QPair<QString, QString>>& items, const std::optional<QString>& password, const QString& to);

// Unpacks the zip at `path` into the folder `to` with `password`. Nothing
// there is ever replaced: the entries are unpacked into a private work folder
// inside `to` and then moved into place ("name 2.ext" when a name is taken).
// An archive holding a member that could reach outside `to` (an absolute
// name, a ".." component), a link or a device is refused as a whole, and so
// is a wrong password: either way nothing is left behind.
bool unzipLock(const QString& path, const QString& password, const QString& to);

} // namespace VidaverEraru
