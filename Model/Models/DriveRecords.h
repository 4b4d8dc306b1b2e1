// Folder-tree entries, mounted drives and archives found on them.
#pragma once

#include "Model/Models/TextEquality.h"

#include <QString>
#include <QStringList>

// One entry of a folder listing with size totals. Identity: `path`.
// Equality: all eight fields.
struct DirChild {
    QString name;
    QString path;
    qint64 bytes = 0;
    qint64 fileCount = 0;
    bool isDir = false;
    bool isMore = false;
    bool indexed = true;
    qint64 recentBytes = 0;

    friend bool operator==(const DirChild& a, const DirChild& b)
    {
        return canonicallyEqual(a.name, b.name) && canonicallyEqual(a.path, b.path)
            && a.bytes == b.bytes && a.fileCount == b.fileCount && a.isDir == b.isDir
            && a.isMore == b.isMore && a.indexed == b.indexed && a.recentBytes == b.recentBytes;
    }
};

// A folder as the last scan listed it whole (DirRow::listedWholeAt): its
// modification time then, when that scan began, and the entries it kept that
// hold no indexed file (folders with nothing indexed below them), which the
// folder's totals do not show. While the folder's modification time stays
// the same, its entries are the index's.
struct FolderListing {
    qint64 modified = 0;      // seconds since 1970
    qint64 listedAt = 0;      // seconds since 1970
    QStringList emptyFolders; // names, in the index's row order
    bool operator==(const FolderListing&) const = default;
};

// A mounted drive. Identity: `path`. Equality: all four fields.
struct DriveInfo {
    QString name;
    QString path;
    qint64 total = 0;
    qint64 free = 0;

    friend bool operator==(const DriveInfo& a, const DriveInfo& b)
    {
        return canonicallyEqual(a.name, b.name) && canonicallyEqual(a.path, b.path)
            && a.total == b.total && a.free == b.free;
    }
};

// A Glacier archive on a drive, or in the app's own archive folder
// (volume "Glacier Archive", isLocal true). Identity: `path`.
struct DriveArchive {
    QString name;
    QString path;
    qint64 size = 0;
    QString volume;
    bool isLocal = false;
};
