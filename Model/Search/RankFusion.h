// Weighted reciprocal-rank fusion of the search's hit lists, with small
// bonuses for names that match the query's words. Pure; any thread.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <utility>
#include <vector>

namespace RankFusion {

using SemanticHits = std::vector<std::pair<qint64, float>>;

struct Fused {
    QList<ScannedFile> rows;       // best first, at most `limit`
    QHash<qint64, float> scores;   // similarity of every meaning hit, cut or not
};

inline constexpr double rankConstant = 60;
inline constexpr double enrichedWeight = 2.0;
inline constexpr double byNameWeight = 1.6;
inline constexpr double dirsWeight = 1.2;
inline constexpr double semanticWeight = 1.4;
// The words of a file's text weigh as much as its analysis: both are its content.
inline constexpr double contentWeight = enrichedWeight;
inline constexpr float similarityFloor = 0.22f;
inline constexpr double exactNameBonus = 0.5;
inline constexpr double prefixBonus = 0.25;
inline constexpr double wordBonus = 0.12;
inline constexpr double tieTolerance = 1e-9;

// The fused-results order: score descending, then newest first. Scores that
// lie within 1e-9 of their neighbour in score order form one band (computed
// once, before sorting), and a band counts as one score, so the comparison is a
// strict weak order; files equal in both keep their order. A file missing from
// `scores`, or with a score that is not a number, scores 0.
void sortFused(QList<ScannedFile>& files, const QHash<qint64, double>& scores);

// The score of every distinct record (before the cut), exposed for tests.
// `content`: the files whose text holds the query's words, best first.
QHash<qint64, double> scoresOf(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs,
                               const QList<ScannedFile>& byName, const SemanticHits& semantic,
                               const QList<ScannedFile>& extraFiles, const QStringList& terms,
                               const QList<ScannedFile>& content = {});

Fused fuseRanked(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs,
                 const QList<ScannedFile>& byName, const SemanticHits& semantic,
                 const QList<ScannedFile>& extraFiles, const QStringList& terms, int limit,
                 const QList<ScannedFile>& content = {});

} // namespace RankFusion
