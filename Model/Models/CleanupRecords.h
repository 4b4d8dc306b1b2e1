// Duplicate sets and the figures of the clean-up screen.
#pragma once

#include "Model/Models/Enums.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <limits>
#include <optional>

// A set of exact duplicates. Identity: random `id`.
struct DupGroup {
    QUuid id = QUuid::createUuid();
    qint64 size = 0;
    QStringList paths;
    // SHA-256 of the content every copy had when the set was found (lowercase
    // hex); removal checks each copy against it again before moving anything.
    QString digest;
    // The modification time (ns since 1970) each copy had when it was hashed,
    // in the order of `paths`; removal checks it too. Empty, or kUnknownTime
    // for a copy, where it could not be read.
    QList<qint64> mtimes;
    static constexpr qint64 kUnknownTime = std::numeric_limits<qint64>::min();

    // Last path component of the first path; empty when there are no paths.
    QString name() const
    {
        if (paths.isEmpty())
            return {};
        QString p = paths.first();
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        if (p == QLatin1String("/"))
            return p;
        return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    }
};

// Near-duplicates found by meaning. Identity: random `id`.
struct SemDupGroup {
    QUuid id = QUuid::createUuid();
    QList<ScannedFile> files;
    float similarity = 0;
    qint64 wastedBytes = 0; // sum of sizes less the largest member's size
    // Found by shared file names alone (no content comparison); such a set
    // is shown as "similar names", never with a percentage.
    bool byName = false;
    // Removal is offered: a content set, or a name set whose copies also
    // match by size or by their stored content vectors.
    bool removable = true;
    // Every file's bytes equal the first file's, checked when the set was
    // found; only such a set is called "identical" and its others "copies".
    bool identical = false;
};

// One figure of a breakdown by type group. Identity: random `id`.
struct AStat {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 count = 0;
    qint64 size = 0;
};

// A name and size shared by several rows. Identity: random `id`.
struct ADup {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 size = 0;
    qint64 count = 0;
};

struct CleanupData {
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;
    qint64 indexedBytes = 0;
    QList<ScannedFile> largest;
    QList<ScannedFile> oldest;
    QList<ADup> duplicates;
    QList<AStat> byType;
};

// What the clean-up list shows: the store builds its statement from this.
struct CleanupListFilter {
    std::optional<QString> scope;    // a folder and everything below it
    QStringList outsideAreas;        // without a scope: folders below which other drives live
    QStringList excludedFolders;     // never listed below these (cloud mounts, offline sources)
    std::optional<QString> group;    // type group, matched without regard to case
    qint64 minBytes = 0;             // 0: no minimum
    std::optional<qint64> lastUsedBefore; // seconds since 1970; last use (else modification) at or before
    CleanupSort sort = CleanupSort::largest;
    int limit = 300;
};
