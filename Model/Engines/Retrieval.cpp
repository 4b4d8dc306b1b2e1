/*
 * Finds the passages that best fit a question in four stages: choose files, cut their text into
 * windows, score each window, then sort and keep the best. passages() drives the stages and the
 * functions above it are their building blocks. Question and text go through the same
 * normalisation, so plain substring tests match across case and accents. Without a query vector
 * the likeness part is 0, and word bonuses and file order decide alone. Calls share only constant
 * data.
 */
#include "Model/Engines/Retrieval.h"

#include "Platform/PlainText.h"
#include "Platform/SentenceEmbedding.h"
#include "Platform/SplitWork.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Retrieval {

namespace {

// Entries must look the way normalized() leaves a word: lowercase, without accents. They hold no
// apostrophes because contentTerms splits there, and words under three characters are dropped by
// length anyway.
const QSet<QString>& stopWords()
{
    static const QSet<QString> words = {
        "the", "and", "for", "are", "was", "were", "this", "that", "these", "those", "who", "whos", "whose",
        "what", "whats", "when", "where", "which", "why", "how", "can", "could", "would", "should", "will",
        "shall", "may", "might", "must", "does", "did", "doing", "done", "have", "has", "had", "having",
        "there", "here", "tell", "show", "find", "give", "list", "know", "about", "regarding", "with", "from",
        "into", "please", "some", "any", "all", "not", "you", "your", "yours", "mine", "our", "ours", "their",
        "them", "they", "file", "files", "document", "documents", "info", "information", "summarize",
        "summarise", "summary", "summaries", "overview", "digest",
    };
    return words;
}

// Also matches inside words: the term "port" is found in "report". The text must already have gone
// through normalized().
bool containsAny(const QString& normalizedText, const QStringList& terms)
{
    return std::any_of(terms.begin(), terms.end(), [&](const QString& t) { return normalizedText.contains(t); });
}

struct Scored {
    Passage passage;
    float score = 0;
};

} // namespace

Embedder defaultEmbedder()
{
    return [](const QString& text) -> std::optional<Vector> {
        if (text.isEmpty())
            return std::nullopt;
        Vector v = SentenceEmbedding::shared().storedVector(text);
        // An empty vector becomes nothing, the form in which callers test for a missing embedding.
        if (v.empty())
            return std::nullopt;
        return v;
    };
}

QString normalized(const QString& text)
{
    // Decomposing turns "é" into "e" and a combining mark, so dropping the marks leaves the bare
    // letter.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    // Composing again restores characters that were split without such marks, for example Hangul
    // syllables.
    return out.normalized(QString::NormalizationForm_C);
}

QStringList contentTerms(const QString& text)
{
    QStringList out;
    const QString n = normalized(text);
    auto keep = [&](const QString& word) {
        if (PlainText::graphemeCount(word) >= kMinTermChars && !stopWords().contains(word))
            out << word;
    };
    QString current;
    for (qsizetype i = 0; i < n.size(); ++i) {
        // Letters and numbers outside the basic plane come as surrogate pairs.
        const char32_t cp = n.at(i).isHighSurrogate() && i + 1 < n.size() ? QChar::surrogateToUcs4(n.at(i), n.at(i + 1))
                                                                            : char32_t(n.at(i).unicode());
        const qsizetype len = cp > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(cp)) {
            current.append(n.mid(i, len));
        } else if (!current.isEmpty()) {
            // Any other character ends the word: "what's" gives "what", a stop word, and "s", too
            // short, so neither is kept.
            keep(current);
            current.clear();
        }
        // The loop adds one itself, so a surrogate pair advances by two in all.
        i += len - 1;
    }
    // A word that runs to the end of the text has no separator after it, so it is handed over
    // here.
    if (!current.isEmpty())
        keep(current);
    return out;
}

// Entry i is where character i starts, so k characters give k + 1 entries and the pairs from
// windows() index this list directly. An empty text gives only 0 and therefore no window.
std::vector<qsizetype> graphemeBounds(const QString& text)
{
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        bounds.push_back(p);
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

// For n = 1300 the windows are 0–700, 560–1260 and 1120–1300. Neighbours share 140 characters, so
// a phrase up to that long is whole in at least one of them.
std::vector<std::pair<qsizetype, qsizetype>> windows(qsizetype n)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (n <= 0)
        return out;
    for (qsizetype start = 0;; start += kWindowStep) {
        const qsizetype end = std::min<qsizetype>(start + kWindowChars, n);
        out.emplace_back(start, end);
        if (end >= n)
            break;
    }
    return out;
}

namespace {

// Sums of a·b and b·b in 32-bit floats, over eight running lanes so that the
// compiler can keep them in vector registers (a ranking compares every
// stored vector of the scope).
void dotAndNorm(const float* a, const float* b, size_t n, float& dot, float& normB)
{
    constexpr size_t kLanes = 8;
    float d[kLanes] = {}, q[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (size_t l = 0; l < kLanes; ++l) {
            d[l] += a[i + l] * b[i + l];
            q[l] += b[i + l] * b[i + l];
        }
    }
    dot = 0;
    normB = 0;
    for (size_t l = 0; l < kLanes; ++l) {
        dot += d[l];
        normB += q[l];
    }
    // The rest that does not fill eight lanes: of 20 elements, 16 go through the lanes and 4
    // through here.
    for (; i < n; ++i) {
        dot += a[i] * b[i];
        normB += b[i] * b[i];
    }
}

// The caller passes normA so that a ranking computes the query's norm once, not per file; b's norm
// falls out of the same pass as the dot product. The zero test prevents a division by zero.
std::optional<float> cosineWithNorm(const Vector& a, float normA, const Vector& b)
{
    if (a.empty() || a.size() != b.size())
        return std::nullopt;
    float dot = 0, nb = 0;
    dotAndNorm(a.data(), b.data(), a.size(), dot, nb);
    const float norms = normA * std::sqrt(nb);
    if (norms == 0.0f)
        return std::nullopt;
    return dot / norms;
}

float norm(const Vector& a)
{
    float dot = 0, na = 0;
    dotAndNorm(a.data(), a.data(), a.size(), dot, na);
    return std::sqrt(na);
}

} // namespace

std::optional<float> cosine(const Vector& a, const Vector& b)
{
    return cosineWithNorm(a, norm(a), b);
}

std::vector<Passage> passages(const QString& query, const std::vector<ScannedFile>& files,
                              const QHash<qint64, Vector>& fileEmbeddings, const std::vector<ScannedFile>& lexical,
                              int maxFiles, int maxPassages, const MetaFor& metaFor, const Readers& readers)
{
    if (files.empty() && lexical.empty())
        return {};
    const std::optional<Vector> queryVec = readers.embed ? readers.embed(query) : std::nullopt;
    const QStringList terms = contentTerms(query);
    // A negative limit counts as 0; cast directly to an unsigned size it would become a huge one.
    const size_t cap = size_t(std::max(maxFiles, 0));

    // The caller's word-search hits come first; a repeat within the first
    // `maxFiles` is dropped after the prefix is taken.
    std::vector<ScannedFile> toRead;
    QSet<qint64> seen;
    // With a cap of 3 and hits 7, 7, 9, 4, only 7 and 9 are taken; 4 can still enter through
    // `files` below.
    for (size_t i = 0; i < std::min(cap, lexical.size()); ++i) {
        if (!seen.contains(lexical[i].id)) {
            seen.insert(lexical[i].id);
            toRead.push_back(lexical[i]);
        }
    }

    std::vector<const ScannedFile*> candidates;
    for (const ScannedFile& f : files) {
        if (!seen.contains(f.id))
            candidates.push_back(&f);
    }
    std::vector<const ScannedFile*> semantic;
    // Ranking matters only when there are more candidates than may be read, and it needs a query
    // vector.
    if (candidates.size() > cap && queryVec) {
        const float queryNorm = norm(*queryVec);
        // Only the best `maxFiles` are kept: a partial sort with the scope
        // position as tie-break orders them as a stable sort would.
        struct Ranked {
            const ScannedFile* file;
            float score;
            size_t at;
        };
        // The likenesses are worked out on every core (the vectors are only
        // read); a file without a stored vector is not ranked.
        constexpr float kNoVector = -2.0f; // below any cosine
        std::vector<float> scores(candidates.size(), kNoVector);
        // Each block writes only its own range of `scores`, and the hash is read through const
        // lookups, so no lock is needed.
        SplitWork::run(candidates.size(), 4096, 0, 1, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const auto it = fileEmbeddings.constFind(candidates[i]->id);
                // A stored vector that cannot be compared, such as one of another length, scores 0
                // and is still ranked; a missing one keeps kNoVector and drops out.
                if (it != fileEmbeddings.constEnd())
                    scores[i] = cosineWithNorm(*queryVec, queryNorm, *it).value_or(0.0f);
            }
        });
        std::vector<Ranked> ranked;
        ranked.reserve(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i)
            if (scores[i] != kNoVector)
                ranked.push_back({candidates[i], scores[i], i});
        const size_t keep = std::min(cap, ranked.size());
        std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(keep), ranked.end(),
                          [](const Ranked& a, const Ranked& b) {
                              return a.score > b.score || (a.score == b.score && a.at < b.at);
                          });
        for (size_t i = 0; i < keep; ++i)
            semantic.push_back(ranked[i].file);
    }
    // Reached when ranking was skipped or no candidate had a stored vector: the first files in
    // scope order are taken instead.
    if (semantic.empty())
        semantic.assign(candidates.begin(), candidates.begin() + qsizetype(std::min(cap, candidates.size())));
    for (const ScannedFile* f : semantic)
        toRead.push_back(*f);

    auto similarity = [&](const QString& text) -> float {
        if (!queryVec || !readers.embed)
            return 0.0f;
        // Windows of at most 700 characters fit whole; the cut can only shorten a long metadata or
        // name line.
        const std::optional<Vector> v = readers.embed(PlainText::leftGraphemes(text, kEmbedChars));
        if (!v)
            return 0.0f;
        return cosine(*queryVec, *v).value_or(0.0f);
    };

    std::vector<Scored> scored;
    for (const ScannedFile& file : toRead) {
        // A flat bonus however many terms match, given to every passage of the file.
        const float nameBonus = !terms.isEmpty() && containsAny(normalized(file.name), terms) ? kNameBonus : 0.0f;
        QStringList texts;
        const std::optional<QString> text = readers.extract ? readers.extract(file.path, file.ext) : std::nullopt;
        if (text && !text->isEmpty()) {
            const std::vector<qsizetype> bounds = graphemeBounds(*text);
            // The windows count characters and the bounds turn them into UTF-16 offsets, so no cut
            // falls inside a character.
            for (const auto& [start, end] : windows(qsizetype(bounds.size()) - 1))
                texts << text->mid(bounds[size_t(start)], bounds[size_t(end)] - bounds[size_t(start)]);
        }
        if (metaFor) {
            const std::optional<QString> meta = metaFor(file);
            if (meta && !meta->isEmpty())
                texts << *meta;
        }
        // A file with neither text nor metadata still yields one passage if its name matches, so
        // an answer can point to it.
        if (texts.isEmpty() && nameBonus > 0.0f)
            texts << QStringLiteral("File matched by name: ") + file.name + QStringLiteral(" \u2014 at ") + file.path
                    + QStringLiteral(". No extractable text.");
        for (const QString& t : texts) {
            const float textBonus = !terms.isEmpty() && containsAny(normalized(t), terms) ? kTextBonus : 0.0f;
            // A name match, a word match and a likeness of 0.4 add up to 0.35 + 0.15 + 0.4 = 0.9.
            scored.push_back({Passage{file.name, file.path, t}, nameBonus + textBonus + similarity(t)});
        }
    }

    // Stability keeps equal scores in reading order: word-search hits first, and each file's
    // windows from front to back.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<Passage> out;
    for (size_t i = 0; i < std::min(size_t(std::max(maxPassages, 0)), scored.size()); ++i)
        out.push_back(scored[i].passage);
    return out;
}

} // namespace Retrieval
