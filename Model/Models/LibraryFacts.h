// The library's figures (`AppState.facts`): how many files the index holds,
// by type group and by source, their sizes, which rows are analysed, and the
// index's own state (its file and its size on disk, its name index, its
// embeddings, whether it was found damaged). The start-up, the walks and the
// statistics refresh write them; the screens and the other features read
// them. Main thread only.
#pragma once

#include "Model/Models/Published.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class LibraryFacts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library's figures belong to AppState")

public:
    using CountMap = QMap<QString, qint64>;
    using IdSet = QSet<qint64>;

    explicit LibraryFacts(QObject* parent = nullptr) : QObject(parent) {}

    // The database file the index opened, and its size.
    KORVANE_PROPERTY(QString, dbPath, setDbPath)
    KORVANE_PROPERTY(qint64, dbSizeBytes, setDbSizeBytes, 0)
    KORVANE_PROPERTY(qint64, totalIndexed, setTotalIndexed, 0)
    // The index database could not be read when the app started (Home offers
    // to rebuild it).
    KORVANE_PROPERTY(bool, indexDamaged, setIndexDamaged, false)
    // Files by type group, and by source (keyed by the source's location).
    KORVANE_VALUE(CountMap, groupCounts, setGroupCounts)
    KORVANE_VALUE(CountMap, rootCounts, setRootCounts)
    KORVANE_VALUE(CountMap, rootEnriched, setRootEnriched)
    KORVANE_VALUE(CountMap, rootBytes, setRootBytes)
    KORVANE_VALUE(CountMap, rootRecentBytes, setRootRecentBytes)
    // The full-text name index may be used.
    KORVANE_PROPERTY(bool, ftsReady, setFtsReady, false)
    KORVANE_PROPERTY(bool, hasEmbeddings, setHasEmbeddings, false)
    // The rows with an analysis (a user tag counts as one).
    KORVANE_VALUE(IdSet, analyzedIds, setAnalyzedIds)

public:
    Q_PROPERTY(int analyzedCount READ analyzedCount NOTIFY analyzedIdsChanged)
    int analyzedCount() const { return int(m_analyzedIds.size()); }
    Q_INVOKABLE bool isAnalyzed(qint64 id) const { return m_analyzedIds.contains(id); }
    // The row is analysed from now on.
    void markAnalyzed(qint64 id)
    {
        if (m_analyzedIds.contains(id))
            return;
        IdSet analysed = m_analyzedIds;
        analysed.insert(id);
        setAnalyzedIds(analysed);
    }
    // The keys of `groupCounts` in code-point order.
    QStringList typeGroupNames() const { return m_groupCounts.keys(); }
};
