// Duplicate sets and the figures of the clean-up screen.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// A set of exact duplicates. Identity: random `id`.
struct DupGroup {
    QUuid id = QUuid::createUuid();
    qint64 size = 0;
    QStringList paths;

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
