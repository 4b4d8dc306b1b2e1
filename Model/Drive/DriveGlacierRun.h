// Putting a whole drive into cold storage, unit by unit: each unit of the
// plan is looked at file by file, packed into its own .tar.zst in the
// drive's "Vesperin Glacier" folder, tested and listed in one read of the
// archive, checked to hold every file of the unit with its size, and looked
// at again to be sure nothing changed meanwhile; only then is it recorded
// (the recovery record saved to the drive, the index rows marked) and only
// then do the unit's originals go to the Trash. A unit that fails any step
// keeps its originals and its archive is removed. A few units are packed
// side by side on worker threads; they are recorded and trashed in planning
// order, and the record is saved once per batch of units rather than once
// per unit. Blocking, for a worker thread; the caller holds the drive's claim.
//
// Every file the run meets is either in a verified archive or named in the
// result's `leftOut` with its reason: hidden and already-compressed files
// beside the units, files that can't be read or whose names aren't UTF-8,
// links, and the files of units that failed or could not go to the Trash.
//
// Because originals go only after the record that lists their archive is
// saved, a run cut short (stopped, killed, unplugged) leaves a record of
// every archive whose originals may be gone (at worst also an unlisted
// archive of originals still in place); a later run plans only what is
// still on the drive.
#pragma once

#include "Model/Drive/DriveManifest.h"
#include "Model/Drive/GlacierLeftOut.h"
#include "Model/Drive/GlacierPlan.h"
#include "Model/Drive/KorvaneArchive.h"

#include <functional>

namespace DriveGlacierRun {

QString archiveFolderName(); // "Vesperin Glacier"

struct Hooks {
    // Polled before each unit; a stop still saves the units recorded so far
    // and lets their originals go.
    std::function<bool()> cancelled;
    // Each unit as it is planned.
    std::function<void(const GlacierUnit&)> planned;
    // A unit starts (its position and measured size) and ends: done once its
    // archive is verified and listed in the record to be saved next (its
    // originals go after that save; should the save fail, it ends again, not
    // done).
    std::function<void(int index, const GlacierUnit& unit, qint64 bytes)> started;
    std::function<void(int index, const GlacierUnit& unit, bool done)> finished;
    // Marks an index row as archived (path, archive, entry).
    std::function<void(const QString& path, const QString& archive, const QString& entry)> markArchived;
    // The same for the files of every archive of a batch at once (each
    // archive with its (path, entry) pairs, in archive order); when set it
    // is used instead of `markArchived`.
    using ArchiveMarks = QList<QPair<QString, QList<QPair<QString, QString>>>>;
    std::function<void(const ArchiveMarks& archives)> markArchivedAll;
    // Moves an item to the Trash; true when it went. Called from several
    // threads at once (a unit's items, and those of the units saved together).
    // Unset: the user's Trash, each batch's records made durable together
    // before its items move (`Trash::Batch`).
    std::function<bool(const QString& path)> trash;
    std::function<QDateTime()> now;
    // A unit's archive is written and read back, just before its files are
    // looked at again for changes; on the worker thread that packed it.
    std::function<void(const GlacierUnit& unit, const QString& archive)> packed;
};

struct Result {
    bool planned = false; // false: nothing to archive on the drive
    bool stopped = false;
    int done = 0;
    int failed = 0;
    qint64 reclaimed = 0;
    // Items of done units that could not go to the Trash.
    QStringList notTrashed;
    // Items of done units kept because they changed after their archive
    // read them (the archive holds the older bytes); also in `leftOut`.
    QStringList changed;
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
