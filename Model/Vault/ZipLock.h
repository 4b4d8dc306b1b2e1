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

// A zip of the item `name` in `parent` (a folder with all it holds) at `to`.
bool zipLock(const QString& parent, const QString& name, const QString& password, const QString& to);

// One zip at `to` (replacing a file there) of (parent, name) items; an empty
// or missing password writes it unencrypted.
bool zipItems(const QList<QPair<QString, QString>>& items, const std::optional<QString>& password, const QString& to);

// Unpacks the zip at `path` into `to` with `password`.
bool unzipLock(const QString& path, const QString& password, const QString& to);

} // namespace VidaverEraru
