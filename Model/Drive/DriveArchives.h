// The cold archives found on this computer and its drives, and bringing them
// back: the ".tar.zst" files of the application's own Glacier folder and of
// each external drive's root and "Vesperin Glacier" folder; the progress
// figure of a whole-archive restore; and putting a drive's archived units
// back where they were, from the archives and the drive's recovery record.
//
// Restoring never changes an archive and never replaces a file: every member
// is unpacked into a work folder and moved into place, and a member whose
// place is taken (a newer file stands there) is placed beside it under a
// free name and reported. Blocking, for worker threads.
#pragma once

#include "Model/Drive/DriveManifest.h"
#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/DriveRecords.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>

namespace DriveArchives {

// At most this many archives are listed, and this many entries of one
// archive are shown when it is browsed.
constexpr int maxListed = 200;
constexpr int maxBrowseRows = 2000;

// The volume name of the application's own Glacier folder.
QString localVolumeName(); // "Glacier Archive"

// The archives directly in `folder` (hidden entries left out), in listing
// order, at most `room` of them; nothing for a folder that can't be listed.
QList<DriveArchive> scanFolder(const QString& folder, const QString& volume, bool isLocal, int room);

// The local folder's archives, then per drive (in order) those at its root
// followed by those in its "Vesperin Glacier"; the first `maxListed`.
QList<DriveArchive> find(const QString& localFolder, const QList<DriveInfo>& drives);

// The allocated bytes of the visible regular files below `folder` (links not
// followed); stops early, with what it has, once `stop` is set.
qint64 folderBytes(const QString& folder, const std::atomic_bool* stop = nullptr);

// The progress of a whole-archive restore: the growth of its destination
// against three times the archive's size, 0 to 0.97.
double unGlacierFraction(qint64 restoredBytes, qint64 archiveSize);

// One archived unit of a drive put back in place.
struct UnitRestore {
    bool ok = false;
    QString error;
    QString archive;
    // (the path the file had when it was archived, where it is now) for
    // every member placed; the two differ when a newer file holds its place.
    QList<QPair<QString, QString>> files;
    // "wanted → placed as" for every member placed beside a newer file.
    QStringList conflicts;
    // Members left out (links, special files) and a work folder left behind.
    QStringList skipped;
    QString keptWorkFolder;
};

// The folder the unit of `archive` was packed from, from its record entries
// (the entry paths are relative to it); empty when the entries disagree.
QString unitFolder(const QString& driveRoot, const DriveManifest::Archive& archive);

// Unpacks the archive recorded in the drive's record as `archivePath` back
// into the folder it was packed from, then drops the placed entries from the
// record and saves it before anything else. Refuses, changing nothing, when
// the record can't be read or does not list the archive.
UnitRestore restoreUnit(const QString& driveRoot, const QString& archivePath, const KorvaneArchive::Toolbox& tools);

// Every archive of the drive's record, one after another, until `cancelled`.
struct DriveRestore {
    bool ok = false; // every archive came back
    bool stopped = false;
    QString error; // the first failure
    QList<UnitRestore> units;
    int failed = 0;
};
DriveRestore restoreDrive(const QString& driveRoot, const KorvaneArchive::Toolbox& tools,
                          const std::function<bool()>& cancelled = {},
                          const std::function<void(int done, int total)>& progress = {});

// The texts the restores end with.
QString notInRecordText(const QString& name);

} // namespace DriveArchives
