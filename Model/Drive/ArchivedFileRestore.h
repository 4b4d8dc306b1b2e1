// Bringing one archived file back from its drive archive: the entry is
// unpacked next to where the file was (never over a file that stands there
// now; the returning file then gets "name 2.ext"), and the drive's record
// drops the entry. A record that can't be read is left as it is.
// Blocking, for a worker thread; the caller holds the drive's claim.
#pragma once

#include "Model/Drive/KorvaneArchive.h"

namespace ArchivedFileRestore {

struct Outcome {
    bool ok = false;
    QString placedPath; // where the file now is
    bool renamed = false; // another file held the former name
    bool recordUpdated = false;
    QString error;
};

// The folder an entry is unpacked into so that it lands at `path`: `path`
// without "/" + entry when it ends so, else the file's folder.
QString destinationFor(const QString& path, const QString& entry);

Outcome restore(const QString& path, const QString& archive, const QString& entry, const QString& driveRoot,
                const KorvaneArchive::Toolbox& tools);

} // namespace ArchivedFileRestore
