// A progress report of one directory walk, handed to the main thread.
#pragma once

#include "Model/Models/ScanRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct ScanSnapshot {
    qint64 scanId = 0;
    qint64 files = 0;    // entries that are neither folders nor packages
    qint64 folders = 0;  // plain folders (roots not counted)
    qint64 packages = 0;
    QHash<QString, qint64> typeCounts; // files per type group
    QString currentPath;               // every 400th entry; empty at start and end
    QList<Discovery> recent;           // newest first, at most six packages
    qint64 filesPerSecond = 0;
    // Entries left out with everything below them because their names are
    // not valid UTF-8 (no path text would name them exactly).
    qint64 skippedNames = 0;
    // Roots that looked disconnected (SourcePresence.h): not walked, their
    // rows kept.
    QStringList disconnectedRoots;
    // Roots that could not be opened (gone, not a folder, not readable):
    // nothing below them was seen, and their rows are kept.
    QStringList unreadableRoots;
    // Set in the final report when the index could not store what the walk
    // found (the store's error, "database or disk is full"): the rows it
    // could not write are missing and nothing was removed.
    QString storeFailure;
    bool done = false;
    bool cancelled = false;
};
