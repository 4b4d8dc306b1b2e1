// Index rows for tests: a file or folder row named after its path.
#pragma once

#include "Model/Models/ScannedFile.h"

// A file row with its id, named after its path, its extension what follows
// the name's last dot.
inline ScannedFile fileRowAt(const QString& path, qint64 id)
{
    ScannedFile f;
    f.id = id;
    f.path = path;
    f.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    f.ext = f.name.mid(f.name.lastIndexOf(QLatin1Char('.')) + 1);
    return f;
}

// For search tests: 10 bytes, with the given modification time and (files
// only) type group.

inline ScannedFile searchRow(const QString& path, double modified, const QString& group, bool isDir = false)
{
    ScannedFile f;
    f.path = path;
    f.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = f.name.lastIndexOf(QLatin1Char('.'));
    f.ext = dot > 0 && !isDir ? f.name.mid(dot + 1) : QString();
    if (!isDir)
        f.group = group;
    f.size = 10;
    f.modified = modified;
    f.isDir = isDir;
    return f;
}
