// Reorganising a drive by type and putting the previous layout back: the
// file work of both, blocking, for a worker thread.
//
// Reorganise moves every regular, non-hidden file of the drive into
// "Korvane Organized/<Type>" and records each move in the drive's recovery
// record. The record is written before the first move (a drive where it
// can't be written is refused) and again before every batch of moves, with
// the batch's moves already in it, so an interruption never leaves a moved
// file without its record (a recorded move whose file is not at its new
// place is simply skipped by the restore). Only folders the run itself
// emptied are removed afterwards; folders that were empty before stay.
//
// Restore replays the recorded moves last first, never over a file that now
// stands at a former place (the returning file gets "name 2.ext"), and keeps
// in the record exactly the moves it did not undo. A record that can't be
// read refuses the restore instead of reading as "nothing to undo".
#pragma once

#include "Model/Drive/DriveManifest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace DriveReorganize {

// First-level names below a drive root that every walk leaves alone.
const QStringList& protectedNames();
QString organizedFolderName(); // "Korvane Organized"

// The type folder of a file: the built-in group of its extension, else "Other".
QString groupFor(const QString& fileName);

// `path` when free, else "base 2.ext", "base 3.ext", … in the same folder.
QString uniqueDestination(const QString& path);

// How often the record is saved during a run (and progress reported).
constexpr int batchSize = 20;

struct Hooks {
    // Polled before each walk entry and each move.
    std::function<bool()> cancelled;
    // The number of files found (reorganise) or moves recorded (restore).
    std::function<void(int total)> counted;
    // The reorganise: index i of the file being moved, at multiples of the
    // batch size. The restore: its progress count at positions that are
    // multiples of the batch size.
    std::function<void(int progress)> progress;
    std::function<QDateTime()> now;
};

struct Result {
    // False when the run was refused before touching anything (`error` says why).
    bool started = false;
    bool stopped = false;
    int moved = 0;      // reorganise: files moved; restore: files put back
    int failed = 0;     // moves that were tried and failed
    bool saved = true;  // every save of the record went through
    QString error;
    DriveManifest manifest;
};

// Reorganises the drive at `driveRoot`. The caller holds the drive's claim.
Result reorganize(const QString& driveRoot, const Hooks& hooks = {});

// Puts the recorded layout back. The caller holds the drive's claim.
Result restore(const QString& driveRoot, const Hooks& hooks = {});

// Texts of the refusals.
QString unreadableRecordText();
QString nothingToUndoText();
QString unwritableRecordText(const QString& reason);

} // namespace DriveReorganize
