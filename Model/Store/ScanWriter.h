// The store's side of a directory walk. The scanner drives one scan through
// it: beginScan, one write per entry, writeDirIndex with the folder rows, and
// finishScan. SQLiteStore is the implementation; tests may put a fake in its place.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Platform/SourceFilesystem.h"

#include <QList>
#include <QStringList>

#include <optional>

class ScanWriter {
public:
    virtual ~ScanWriter() = default;

    // Starts a scan of `roots` (absolute folder paths). Blocks while another
    // scan or full-text maintenance runs. Every row the scan writes carries `scanId`.
    virtual void beginScan(const QStringList& roots, qint64 scanId) = 0;

    // Stores one entry (file or folder). An entry whose modification second,
    // size and folder flag match its stored row is only marked as seen.
    virtual void write(const ScannedFile& file) = 0;

    // Stores a batch of folder rows (the scanner passes at most 5000 at a time).
    virtual void writeDirIndex(const QList<DirRow>& rows) = 0;

    // Tells the writer that the walk did not see everything under its roots:
    // the entry cap was reached, or a root was unreadable or offline. Such a
    // scan keeps what it wrote but removes nothing at its finish. Call it any
    // time between beginScan and finishScan.
    virtual void markIncomplete() = 0;

    // Tells the writer that the walk could not list `folder` (a root or a
    // folder below one) to its end: the finish removes nothing at or under it,
    // while the rest of a complete walk is pruned as usual. A writer that
    // cannot keep one folder apart keeps everything.
    virtual void keepUnseenUnder(const QString& folder)
    {
        Q_UNUSED(folder);
        markIncomplete();
    }

    // Tells the writer that the walk's rules left `folder` (or a link) below a
    // root unentered (a hidden folder, node_modules, a link): the finish
    // removes nothing at or under it for that root, while a root of the same
    // scan inside it is pruned as usual.
    virtual void keepUnenteredUnder(const QString& folder) { keepUnseenUnder(folder); }
    // What the index knows of a root before it is walked.
    struct KnownRoot {
        // The file system the root lay on when it was last walked with
        // something in it; none when it never was.
        std::optional<SourceFilesystem> filesystem;
        // The index holds rows below the root (the root's own row aside).
        bool hasRowsBelow = false;
    };
    // Asked for each root after beginScan, before the walk writes anything.
    // A writer that keeps nothing knows nothing.
    virtual KnownRoot knownRoot(const QString& root)
    {
        Q_UNUSED(root);
        return {};
    }
    // The root was walked on `filesystem`; kept with the scan's rows, so the
    // next walk can tell when the root lies on another file system (its own
    // one not mounted).
    virtual void rememberFilesystem(const QString& root, const SourceFilesystem& filesystem)
    {
        Q_UNUSED(root);
        Q_UNUSED(filesystem);
    }

    // Ends the scan; called exactly once per begun scan. Only a complete walk
    // (not cancelled, not marked incomplete, and with no failed statement)
    // removes the rows under its roots that it neither wrote nor saw.
    virtual void finishScan(bool cancelled) = 0;
    // finishScan in two halves, for a walk that reports its end between them.
    // finishRows ends the scan's writes: every row it stored is committed and
    // searchable, and scanFailure is known. finishIndexes then builds what only
    // makes reads faster (indexes a first scan left out while it wrote) and
    // tidies up. A walk calls both, in this order, instead of finishScan; a
    // writer with nothing to defer does all of it in finishRows.
    virtual void finishRows(bool cancelled) { finishScan(cancelled); }
    virtual void finishIndexes() {}
    // Called once the walk and every write of it are done: the writer lets go
    // of the memory it kept for them (page caches). Returns the bytes let go.
    virtual qint64 releaseCaches() { return 0; }
    // Read after finishScan: why the scan could not store everything it found
    // (the first failed statement's error, "database or disk is full"); empty
    // when it stored it all. Such a scan removes nothing.
    virtual QString scanFailure() const { return {}; }
};
