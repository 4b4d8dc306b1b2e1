#include "Model/Search/RankFusion.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace RankFusion {
namespace {

// The words of a name: maximal runs of letters and digits.
QSet<QString> wordsOf(const QString& name)
{
    QSet<QString> words;
    QString current;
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
    return dot > 0 ? name.left(dot) : name;
}

struct Work {
    QList<qint64> order; // identifiers in first-met order
    QHash<qint64, ScannedFile> records;
    QHash<qint64, double> score;
    QHash<qint64, float> similarities;
};

Work fuse(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs, const QList<ScannedFile>& byName,
          const SemanticHits& semantic, const QList<ScannedFile>& extraFiles, const QStringList& terms)
{
    Work w;
    QStringList lower;
    lower.reserve(terms.size());
    for (const QString& t : terms)
        lower << t.toLower();

    for (const QList<ScannedFile>* list : {&enriched, &dirs, &byName, &extraFiles}) {
        for (const ScannedFile& f : *list) {
            if (!w.records.contains(f.id)) {
                w.records.insert(f.id, f);
                w.order << f.id;
            }
        }
    }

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

    QList<qint64> meaning;
    for (const auto& [id, sim] : semantic) {
        if (sim > similarityFloor)
            meaning << id;
        w.similarities.insert(id, sim);
    }
    add(meaning, semanticWeight);

    for (auto it = w.records.cbegin(); it != w.records.cend(); ++it) {
        const QString name = it->name.toLower();
        double bonus = 0;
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
                               const QList<ScannedFile>& extraFiles, const QStringList& terms)
{
    return fuse(enriched, dirs, byName, semantic, extraFiles, terms).score;
}

Fused fuseRanked(const QList<ScannedFile>& enriched, const QList<ScannedFile>& dirs,
                 const QList<ScannedFile>& byName, const SemanticHits& semantic,
                 const QList<ScannedFile>& extraFiles, const QStringList& terms, int limit)
{
    Work w = fuse(enriched, dirs, byName, semantic, extraFiles, terms);

    // Keys computed once: the score on a 1e-9 grid (scores closer than that
    // count as equal), then the later modification, then the smaller id, so
    // the comparison is a strict weak order.
    struct Key {
        qint64 score;
        double modified;
        qint64 id;
    };
    std::vector<Key> keys;
    keys.reserve(w.order.size());
    for (qint64 id : w.order)
        keys.push_back({std::llround(w.score.value(id) * 1e9), w.records[id].modified, id});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.id < b.id;
    });

    Fused out;
    out.scores = w.similarities;
    const int n = std::min<int>(std::max(limit, 0), int(keys.size()));
    out.rows.reserve(n);
    for (int i = 0; i < n; ++i)
        out.rows << w.records[keys[size_t(i)].id];
    return out;
}

} // namespace RankFusion
