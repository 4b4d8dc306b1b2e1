// Which source each file mined into a project's media came from: the
// "mediaOrigins" object of the project's manifest.json, file name (inside
// "media/") → the source's full path. The mined marker of a source
// ("<stem>.mined") is recorded the same way, so each source owns its stem.
//
// Removing a source deletes exactly the files recorded for it; a user's own
// image whose name merely looks like a mined one is never recorded, so it
// stays. A project folder that has no manifest yet (nothing saved) gets one
// holding only this object; the project store's save keeps it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace StudioMediaOrigins {

using Map = QHash<QString, QString>; // file name → source path

// The record of `projectFolder`; empty when there is none.
Map read(const QString& projectFolder);
// Adds (or replaces) entries; false when the manifest could not be written.
bool record(const QString& projectFolder, const Map& entries);
// Drops the entries of these file names.
bool forget(const QString& projectFolder, const QStringList& names);
// The file names recorded for `sourcePath`, sorted.
QStringList filesOf(const Map& origins, const QString& sourcePath);

} // namespace StudioMediaOrigins
