// Where compressed copies go in the Glacier store, and the free names there.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace GlacierFolders {

// The store's folder in the application's data folder: <data>/Glacier. Made
// when the first copy moves in, not before.
QString glacierDir();

// The folder for the copy of the file at `sourcePath`: "Vesperin Glacier" at
// the root of the first external drive (of `drivePaths`, in order) that holds
// it, when `keepOnSourceDrive` is on; otherwise `defaultDir`.
QString glacierDirFor(const QString& sourcePath, const QStringList& drivePaths, bool keepOnSourceDrive,
                      const QString& defaultDir);

// `name` in `folder` when nothing is there, else the first free of stem + "-"
// + n + "." + last extension (n = 1, 2, ...), the stem being the name without
// its last extension: "report.csv.zst" gives "report.csv-1.zst". Creates nothing.
QString uniqueName(const QString& folder, const QString& name);

// Moves `source` into `folder` under `name`, or the next free name when that
// is taken (also when it is taken meanwhile); never replaces anything. The
// new path, or nothing when the move failed.
std::optional<QString> moveToFreeName(const QString& source, const QString& folder, const QString& name);

} // namespace GlacierFolders
