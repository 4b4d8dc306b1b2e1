/*
 * Merges several hit lists into one ranking. fuse keeps one record for each file, adds up score
 * shares for its places in the lists, and adds a bonus for a matching name. fuseRanked then orders
 * the records with sortFused and cuts them to the limit, while scoresOf returns the scores alone.
 * The order inside each input list matters, because a share depends on the place. Nothing is kept
 * between calls.
 */
#include "Model/Search/RankFusion.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace RankFusion {
namespace {

// The words of a name: maximal runs of letters and digits.
QSet<QString> wordsOf(const QString& name)
{
    QSet<QString> words;
    QString current;
    // This walks UTF-16 units, so a character outside the Basic Multilingual Plane arrives as two
    // surrogates, neither a letter nor a digit, and ends the word.
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            current += c;
        } else if (!current.isEmpty()) {
            words.insert(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.insert(current);
    return words;
}

// The name without its last extension, as a path extension is removed.
QString stemOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: ".profile" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

struct Work {
    QList<qint64> order; // identifiers in first-met order
    QHash<qint64, ScannedFile> records;
    QHash<qint64, double> score;
    QHash<qint64, float> similarities;
};

Work fuse(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs, const QList<ScannedFile>& byName,
          const SemanticHits& semantic, const QList<ScannedFile>& extraFiles, const QStringList& terms,
          const QList<ScannedFile>& content)
{
    Work w;
    QStringList lower;
    lower.reserve(terms.size());
    for (const QString& t : terms)
        lower << t.toLower();

    // The first list that holds an id supplies its record. This order also decides between files
    // equal in score and date, since sortFused is stable.
    for (const QList<ScannedFile>* list : {&enriched, &dirs, &byName, &content, &extraFiles}) {
        for (const ScannedFile& f : *list) {
            if (!w.records.contains(f.id)) {
                w.records.insert(f.id, f);
                w.order << f.id;
            }
        }
    }

    // Places count from 1: the first enriched hit gets 2.0 / 61 = 0.0328, and if it also leads
    // byName it gains 1.6 / 61 = 0.0262, 0.0590 together.
    auto add = [&w](const QList<qint64>& ids, double weight) {
        for (int i = 0; i < ids.size(); ++i)
            w.score[ids[i]] += weight / (rankConstant + double(i + 1));
    };
    auto idsOf = [](const QList<ScannedFile>& list) {
        QList<qint64> ids;
        ids.reserve(list.size());
        for (const ScannedFile& f : list)
            ids << f.id;
        return ids;
    };
    add(idsOf(enriched), enrichedWeight);
    add(idsOf(byName), byNameWeight);
    add(idsOf(dirs), dirsWeight);
    add(idsOf(content), contentWeight);

    QList<qint64> meaning;
    // Hits at or below the floor take no place, so they do not push later hits down, but their
    // similarity is still reported.
    for (const auto& [id, sim] : semantic) {
        if (sim > similarityFloor)
            meaning << id;
        w.similarities.insert(id, sim);
    }
    // A meaning hit without a record gains a score but no row, since rows come from w.order. The
    // extra files have no weight of their own; they bring the records for such hits.
    add(meaning, semanticWeight);

    for (auto it = w.records.cbegin(); it != w.records.cend(); ++it) {
        const QString name = it->name.toLower();
        double bonus = 0;
        // Only a query of one term is compared with the whole name. For "report", "report.pdf"
        // gets 0.5 here and 0.12 below for the word, while "reports.pdf" gets just the prefix
        // 0.25.
        if (lower.size() == 1) {
            const QString& t = lower.front();
            if (stemOf(name) == t || name == t)
                bonus += exactNameBonus;
            else if (name.startsWith(t))
                bonus += prefixBonus;
        }
        const QSet<QString> words = wordsOf(name);
        int n = 0;
        for (const QString& t : lower)
            n += words.contains(t) ? 1 : 0;
        if (n > 0)
            bonus += wordBonus * n;
        if (bonus != 0)
            w.score[it.key()] += bonus;
    }
    return w;
}

} // namespace

QHash<qint64, double> scoresOf(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs,
                               const QList<ScannedFile>& byName, const SemanticHits& semantic,
                               const QList<ScannedFile>& extraFiles, const QStringList& terms,
                               const QList<ScannedFile>& content)
{
    return fuse(enriched, dirs, byName, semantic, extraFiles, terms, content).score;
}

Fused fuseRanked(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs,
                 const QList<ScannedFile>& byName, const SemanticHits& semantic,
                 const QList<ScannedFile>& extraFiles, const QStringList& terms, int limit,
                 const QList<ScannedFile>& content)
{
    Work w = fuse(enriched, dirs, byName, semantic, extraFiles, terms, content);
    QList<ScannedFile> rows;
    rows.reserve(w.order.size());
    for (qint64 id : std::as_const(w.order))
        rows << w.records.value(id);
    // Sort before the cut, or a good file met late would be lost.
    sortFused(rows, w.score);

    Fused out;
    out.scores = w.similarities;
    // A negative limit gives no rows.
    out.rows = rows.mid(0, std::min<qsizetype>(std::max(limit, 0), rows.size()));
    return out;
}

void sortFused(QList<ScannedFile>& files, const QHash<qint64, double>& scores)
{
    auto scoreOf = [&](qint64 id) {
        const double s = scores.value(id, 0.0);
        // NaN compares false with everything, which would break the ordering std::sort requires.
        return std::isnan(s) ? 0.0 : s;
    };
    // Bands: walk the distinct scores from the highest down; a score within
    // 1e-9 of the previous one joins its band.
    std::vector<double> distinct;
    distinct.reserve(size_t(files.size()));
    for (const ScannedFile& f : std::as_const(files))
        distinct.push_back(scoreOf(f.id));
    std::sort(distinct.begin(), distinct.end(), std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QHash<double, int> band;
    int current = 0;
    for (size_t i = 0; i < distinct.size(); ++i) {
        // Only neighbours are compared, so a band can be wider than the tolerance: 0.8e-9, 1.6e-9
        // and 2.4e-9 share one.
        if (i > 0 && !(std::fabs(distinct[i - 1] - distinct[i]) <= tieTolerance))
            ++current;
        band.insert(distinct[i], current);
    }
    // Keys computed once, then a stable sort of positions.
    std::vector<std::pair<int, double>> keys; // band, then -modified
    keys.reserve(size_t(files.size()));
    // Both parts sort ascending: band 0 holds the highest scores, and the negated date puts newer
    // files first.
    for (const ScannedFile& f : std::as_const(files))
        keys.emplace_back(band.value(scoreOf(f.id)), -f.modified);
    std::vector<qsizetype> order(size_t(files.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    QList<ScannedFile> sorted;
    sorted.reserve(files.size());
    // Each position occurs once in order, so no record is moved from twice.
    for (const qsizetype i : order)
        sorted.append(std::move(files[i]));
    files = std::move(sorted);
}

} // namespace RankFusion
