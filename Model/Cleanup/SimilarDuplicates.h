// Near-duplicate files: name sets (files of one folder and extension whose
// names, in name order, share a long beginning) and content sets (files whose
// stored content vectors nearly match, from the index store). In every set
// the newest file is the one kept. Pure functions; any thread.
#pragma once

#include "Model/Models/CleanupRecords.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>
#include <utility>

namespace SimilarDuplicates {

// The name without its last extension ("a.tar.gz" → "a.tar"; ".profile"
// and "notes" stay as they are).
QString stem(const QString& name);
// Number of user-perceived characters of `text`, and of the beginning that
// `a` and `b` share.
int graphemeCount(const QString& text);
int commonPrefix(const QString& a, const QString& b);
// Whether two neighbouring names join one run: the shorter stem has m
// characters, the shared beginning p; m ≥ 8 and p ≥ max(10, ⌊0.7m⌋).
bool joins(int m, int p);

// The name sets of `files`, most wasted space first. Stops early (with what
// it has) when `cancel` is set.
QList<SemDupGroup> clusterByName(const QList<ScannedFile>& files, const std::atomic<bool>* cancel = nullptr);

// Where a scan may look: the clean-up scope, the folders left out, and the
// mount areas of other drives when there is no scope.
struct Area {
    std::optional<QString> scope;
    QStringList excluded;
    QStringList outsideAreas; // only without a scope
    bool contains(const QString& path) const;
};

// Name sets first, then the content sets that share no file with a name set,
// each cut down to the files inside `area` (a set left with fewer than two is
// dropped); sorted by wasted space, stable. A name set is offered for removal
// only when each copy has the kept file's size or shares its content set.
QList<SemDupGroup> merge(const QList<SemDupGroup>& nameSets,
                         const QList<std::pair<QList<ScannedFile>, float>>& contentSets, const Area& area);

// Whether the two files hold the same bytes (both readable to their end);
// files of different sizes are never read.
bool sameBytes(const QString& a, const QString& b);
// Sets `identical` on every set whose files all hold the kept file's bytes.
// Stops early (leaving the rest unmarked) when `cancel` is set.
void markIdentical(QList<SemDupGroup>& groups, const std::atomic<bool>* cancel = nullptr);
// The paths of the set's other files whose bytes still equal the kept file's.
QStringList copiesOfKept(const SemDupGroup& g);

// The label of a set: "identical" when its files hold the same bytes;
// otherwise "similar names" for a name set, else "N% similar" — at most 99%,
// however close the content vectors, since the bytes differ.
QString label(const SemDupGroup& g);

// "Found N near-duplicate set(s) · X recoverable" / "No near-duplicates found".
QString foundText(const QList<SemDupGroup>& groups);

} // namespace SimilarDuplicates
