// What a request for a file action says of its targets by itself: the files it
// names ("move dup1.txt to /home/me/Docs", "rename “budget 2026.txt”") and the
// folder after " to " or " into ". A request that names its files acts on them,
// not on whatever the working set happens to hold; one that names a folder
// inside the library moves or copies there without asking for one.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SQLiteStore;

namespace NamedTargets {

struct Named {
    // As typed: quoted names, names with an extension, or paths.
    QStringList files;
    // The text after the last " to " / " into " when it is a path ("/…", "~/…",
    // the home folder spelled out).
    std::optional<QString> folder;

    bool empty() const { return files.isEmpty() && !folder; }
    bool operator==(const Named&) const = default;
};

// Reads the named files and folder out of a request. Pure.
Named read(const QString& request);

// The file names and paths `text` holds, as typed and in order: quoted
// names, and words with an extension ("budget.txt"; not "2.5"). Pure.
QStringList fileNames(const QString& text);

struct Resolved {
    // The indexed files the request names, in the order named; empty when it
    // names none.
    QList<ScannedFile> files;
    // The named folder when it is an existing folder inside the library.
    std::optional<QString> folder;
    // The named folder when it is not one (missing, a file, outside the library).
    std::optional<QString> refusedFolder;
    // Set when a named file cannot be told: nothing is to be prepared, and
    // this is said instead.
    QString problem;
};

// Looks the named files up: among `workingSet` first, then in the index, by
// path or by name (letter case aside), inside `libraryFolders` only. A name
// that matches no file, or several with none in the working set, is a problem.
Resolved resolve(const Named& named, const QList<ScannedFile>& workingSet, SQLiteStore* store,
                 const QStringList& libraryFolders);

} // namespace NamedTargets
