// Putting a whole drive into cold storage, one unit at a time: each unit of
// the plan is looked at file by file, packed into its own .tar.zst in the
// drive's "Vesperin Glacier" folder, tested, listed and checked to hold
// every file of the unit with its size, and looked at again to be sure
// nothing changed meanwhile; only then is it recorded (the recovery record
// saved to the drive, the index rows marked) and only then do the unit's
// originals go to the Trash. A unit that fails any step keeps its originals
// and its archive is removed. Blocking, for a worker thread; the caller
// holds the drive's claim.
//
// Every file the run meets is either in a verified archive or named in the
// result's `leftOut` with its reason: hidden and already-compressed files
// beside the units, files that can't be read or whose names aren't UTF-8,
// links, and the files of units that failed or could not go to the Trash.
//
// Because the record is saved after every unit, a run cut short (stopped,
// killed, unplugged) leaves a record of exactly the archives whose originals
// may be gone; a later run plans only what is still on the drive.
#pragma once

#include "Model/Drive/DriveManifest.h"
#include "Model/Drive/GlacierLeftOut.h"
#include "Model/Drive/GlacierPlan.h"
#include "Model/Drive/KorvaneArchive.h"

#include <functional>

namespace DriveGlacierRun {

QString archiveFolderName(); // "Vesperin Glacier"

struct Hooks {
    // Polled before each unit.
    std::function<bool()> cancelled;
    // Each unit as it is planned.
    std::function<void(const GlacierUnit&)> planned;
    // A unit starts (its position and measured size) and ends.
    std::function<void(int index, const GlacierUnit& unit, qint64 bytes)> started;
    std::function<void(int index, const GlacierUnit& unit, bool done)> finished;
    // Marks an index row as archived (path, archive, entry).
    std::function<void(const QString& path, const QString& archive, const QString& entry)> markArchived;
    // Moves an item to the Trash; true when it went.
    std::function<bool(const QString& path)> trash;
    std::function<QDateTime()> now;
};

struct Result {
    bool planned = false; // false: nothing to archive on the drive
    bool stopped = false;
    int done = 0;
    int failed = 0;
    qint64 reclaimed = 0;
    // Items of done units that could not go to the Trash.
    QStringList notTrashed;
    // What was not archived, and why, in the order the run met it.
    QList<GlacierLeftOut> leftOut;
    // How many files `leftOut` stands for.
    qint64 leftOutFiles() const;
    // Set when the record could not be saved (the run then stops).
    QString error;
    DriveManifest manifest;
};

Result run(const QString& driveRoot, const KorvaneArchive::Toolbox& tools, const Hooks& hooks = {});

} // namespace DriveGlacierRun
