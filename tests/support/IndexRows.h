// Index rows for search tests: a file or folder row named after its path,
// 10 bytes, with the given modification time and (files only) type group.
#pragma once

#include "Model/Models/ScannedFile.h"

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
