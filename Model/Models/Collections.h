// Named collections of links to indexed files, and their items.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/TextEquality.h"

#include <QString>
#include <QVariant>
#include <optional>

// Identity: `id`. Equality: every field, in declaration order.
struct FileCollection {
    QString id;   // upper-case hyphenated UUID, made at creation
    QString name; // trimmed
    double createdAt = 0;
    double updatedAt = 0;
    qint64 itemCount = 0;
    qint64 availableCount = 0;
    qint64 totalSize = 0;

    friend bool operator==(const FileCollection& a, const FileCollection& b)
    {
        return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.name, b.name)
            && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt
            && a.itemCount == b.itemCount && a.availableCount == b.availableCount
            && a.totalSize == b.totalSize;
    }
};

// One linked file. Identity: collectionID + U+001F + path.
struct CollectionItem {
    QString collectionID;
    QString path;
    QString snapshotName;
    qint64 snapshotSize = 0;
    double snapshotModified = 0;
    double addedAt = 0;
    std::optional<ScannedFile> file; // present only while the file is available

    QString identity() const { return collectionID + QChar(0x1F) + path; }
};

// Plain objects as QML reads them (the link's `id` is its identity).
QVariant toQml(const FileCollection& v);
QVariant toQml(const CollectionItem& v);
