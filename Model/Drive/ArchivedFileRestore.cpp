/*
 * Unpacks one archive entry to where its file stood, then drops the entry from the drive's
 * manifest. The unpacking alone decides `ok`; the manifest comes second, and its outcome shows
 * only in `recordUpdated`.
 */
#include "Model/Drive/ArchivedFileRestore.h"

#include "Model/Drive/DriveManifest.h"

#include <QDir>
#include <QFileInfo>

namespace ArchivedFileRestore {

QString destinationFor(const QString& path, const QString& entry)
{
    // For "/d/x/a/b.txt" and entry "a/b.txt" this gives "/d/x", so the entry's own folder "a" is
    // not nested twice. The leading slash keeps "b.txt" from matching "/d/ab.txt".
    const QString tail = QLatin1Char('/') + entry;
    if (!entry.isEmpty() && path.endsWith(tail))
        return path.left(path.size() - tail.size());
    return QFileInfo(path).path();
}

Outcome restore(const QString& path, const QString& archive, const QString& entry, const QString& driveRoot,
                const KorvaneArchive::Toolbox& tools)
{
    Outcome out;
    const QString dest = destinationFor(path, entry);
    const KorvaneArchive::Extraction x = KorvaneArchive::extractEntry(archive, entry, dest, tools);
    if (!x.ok || x.placed.isEmpty()) {
        out.error = x.error.isEmpty() ? QStringLiteral("The file could not be restored.") : x.error;
        return out;
    }
    out.ok = true;
    out.placedPath = x.placed.first();
    out.renamed = !x.conflicts.isEmpty();
    if (driveRoot.isEmpty())
        return out;
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(driveRoot);
    if (loaded.status != DriveManifestStore::Status::loaded)
        return out;
    DriveManifest m = loaded.manifest;
    m.removeEntry(DriveManifestStore::relative(QDir::cleanPath(driveRoot), archive),
                  DriveManifestStore::relative(QDir::cleanPath(driveRoot), path), QDateTime::currentDateTimeUtc());
    // A manifest that did not list the entry is unchanged and counts as updated without being
    // written.
    out.recordUpdated = m == loaded.manifest || DriveManifestStore::save(m, driveRoot);
    return out;
}

} // namespace ArchivedFileRestore
