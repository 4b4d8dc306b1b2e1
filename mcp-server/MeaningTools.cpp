#include "mcp-server/McpServer.h"

#include "Platform/PlainText.h"
#include "Platform/SensitivePaths.h"
#include "Platform/SentenceEmbedding.h"
#include "mcp-server/Markers.h"
#include "mcp-server/ResultJson.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

const QString kSep = QStringLiteral(" · ");

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

const QSet<QString>& questionStopWords()
{
    static const QSet<QString> words = {
        "the",     "and",      "for",       "are",       "was",       "were",     "this",      "that",
        "these",   "those",    "who",       "whos",      "whose",     "what",     "whats",     "when",
        "where",   "which",    "why",       "how",       "can",       "could",    "would",     "should",
        "will",    "shall",    "may",       "might",     "must",      "does",     "did",       "doing",
        "done",    "have",     "has",       "had",       "having",    "there",    "here",      "tell",
        "show",    "find",     "give",      "list",      "know",      "about",    "regarding", "with",
        "from",    "into",     "please",    "some",      "any",       "all",      "not",       "you",
        "your",    "yours",    "mine",      "our",       "ours",      "their",    "them",      "they",
        "file",    "files",    "document",  "documents", "info",      "information", "summarize", "summarise",
        "summary", "summaries", "overview", "digest"};
    return words;
}

// Sort keys of the ranking order: score first, highest first; equal scores
// keep the order the store gave. A score that is not a number ranks last, so
// the order stays strict.
std::vector<float> rankingKeys(const std::vector<float>& scores)
{
    std::vector<float> keys(scores.size());
    for (size_t i = 0; i < scores.size(); ++i)
        keys[i] = std::isnan(scores[i]) ? -std::numeric_limits<float>::infinity() : scores[i];
    return keys;
}

// The comparison of the ranking order over `keys` (held by reference: the
// sorts copy it freely).
struct RankingOrder {
    const std::vector<float>* keys;
    bool operator()(size_t a, size_t b) const
    {
        const float ka = (*keys)[a];
        const float kb = (*keys)[b];
        return ka != kb ? ka > kb : a < b;
    }
};

std::vector<size_t> rankByScore(const std::vector<float>& scores)
{
    const std::vector<float> keys = rankingKeys(scores);
    std::vector<size_t> order(scores.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), RankingOrder{&keys});
    return order;
}

// Calls `take` with candidates in ranking order until `done` says enough.
// Only the first `expected` candidates are put in order at first (the callers
// need a handful of 100,000s); the rest only when `take` has not had enough.
template <class Done, class Take>
void walkRanking(const std::vector<float>& scores, size_t expected, Done&& done, Take&& take)
{
    const std::vector<float> keys = rankingKeys(scores);
    const RankingOrder before{&keys};
    std::vector<size_t> order(scores.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto head = order.begin() + qsizetype(std::min(expected, order.size()));
    std::partial_sort(order.begin(), head, order.end(), before);
    for (auto it = order.begin(); it != order.end() && !done(); ++it) {
        if (it == head)
            std::sort(head, order.end(), before);
        take(*it);
    }
}

// Calls `take` with candidates in the order of their exact scores, as
// walkRanking does over all of them, when only upper bounds of the scores are
// known for all (`upper`) and exact scores are had in batches (`exact`: the
// scores of the candidates given). A candidate is taken once no bound of a
// candidate not yet scored reaches its score, so the order is that of the
// exact scores of every candidate, equal scores in the store's order.
template <class Exact, class Done, class Take>
void walkBounded(const std::vector<float>& upper, Exact&& exact, size_t expected, Done&& done, Take&& take)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<float> bounds(upper.size()); // a NaN bound is no bound
    for (size_t i = 0; i < upper.size(); ++i)
        bounds[i] = std::isnan(upper[i]) ? kInf : upper[i];
    const RankingOrder byBound{&bounds};
    std::vector<size_t> order(upper.size());
    std::iota(order.begin(), order.end(), size_t(0));
    size_t sorted = std::min(order.size(), std::max<size_t>(4 * expected, 64));
    std::partial_sort(order.begin(), order.begin() + qsizetype(sorted), order.end(), byBound);

    std::vector<float> scores(upper.size(), 0.0f); // exact, as given
    std::vector<float> keys(upper.size(), 0.0f);   // their ranking keys
    const RankingOrder byScore{&keys};
    const auto after = [&](size_t a, size_t b) { return byScore(b, a); };
    std::vector<size_t> heap; // scored, not yet taken; the best on top
    size_t next = 0;          // the next candidate of `order` to score
    size_t batch = std::max<size_t>(expected, 16);
    while (!done()) {
        const bool left = next < order.size();
        if (!heap.empty() && (!left || keys[heap.front()] > bounds[order[next]])) {
            std::pop_heap(heap.begin(), heap.end(), after);
            const size_t i = heap.back();
            heap.pop_back();
            take(i, scores[i]);
            continue;
        }
        if (!left)
            break;
        const size_t end = std::min(order.size(), next + batch);
        if (end > sorted) {
            std::sort(order.begin() + qsizetype(sorted), order.end(), byBound);
            sorted = order.size();
        }
        const std::vector<size_t> some(order.begin() + qsizetype(next), order.begin() + qsizetype(end));
        const std::vector<float> got = exact(some);
        for (size_t k = 0; k < some.size(); ++k) {
            scores[some[k]] = got[k];
            keys[some[k]] = std::isnan(got[k]) ? -kInf : got[k];
            heap.push_back(some[k]);
            std::push_heap(heap.begin(), heap.end(), after);
        }
        next = end;
        batch *= 2;
    }
}

} // namespace

float McpServer::cosine(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0;
    float dot = 0;
    float na = 0;
    float nb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const float den = std::sqrt(na) * std::sqrt(nb);
    return den == 0 ? 0 : dot / den;
}

QStringList McpServer::contentTerms(const QString& question)
{
    // Lower case, then diacritics removed (é becomes e).
    const QString decomposed = question.toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    }
    folded = folded.normalized(QString::NormalizationForm_C);

    QStringList terms;
    QString current;
    auto flush = [&] {
        if (PlainText::graphemeCount(current) >= 3 && !questionStopWords().contains(current))
            terms << current;
        current.clear();
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded[i];
        if (c.isHighSurrogate() && i + 1 < folded.size()) {
            const char32_t u = QChar::surrogateToUcs4(c, folded[i + 1]);
            if (QChar::isLetterOrNumber(u) || QChar::isMark(u)) {
                current.append(c);
                current.append(folded[++i]);
                continue;
            }
            ++i;
        } else if (c.isLetterOrNumber() || c.isMark()) {
            current.append(c);
            continue;
        }
        flush();
    }
    flush();
    return terms;
}

std::vector<float> McpServer::queryVector(const QString& text) const
{
    if (!m_sentence)
        return {};
    return m_sentence->vector(text);
}

QJsonObject McpServer::semanticSearch(const Args& a)
{
    const QString query = a.str(QStringLiteral("query"));
    const qint64 limit = a.intArg(QStringLiteral("limit"), 10);
    const std::vector<float> qv = queryVector(query);
    if (qv.empty())
        return refused(QStringLiteral("Semantic search unavailable (no embeddings)."), QStringLiteral("semantic"),
                       quoted(query), QStringLiteral("embeddings unavailable"), QStringLiteral("warn"));

    const std::shared_ptr<const MCPStore::VectorSet> held = m_store->allowlistedVectors();
    const MCPStore::VectorSet& files = *held;
    // Sensitive paths are skipped while walking the ranking; a negative limit
    // returns nothing.
    QJsonArray results;
    const auto add = [&](size_t i, float score) {
        const QString& path = files.paths[i];
        // A file's vector and summary are made from its content: a names-only
        // share, a link or a second name is not among the hits.
        if (SensitivePaths::isSensitive(path) || !derivedServable(path))
            return;
        const auto summary = m_store->rows(QStringLiteral("SELECT a.summary FROM analysis a JOIN mcp_exposure x "
                                                          "ON x.path = a.path WHERE a.path = ?1 LIMIT 1"),
                                           {path});
        results.append(QJsonObject{
            {QStringLiteral("path"), path},
            {QStringLiteral("similarity"), double(score)},
            {QStringLiteral("summary"), summary.empty() ? QString() : summary.front().value(0)},
        });
    };
    const size_t expected = size_t(std::max<qint64>(limit, 0));
    const auto enough = [&] { return results.size() >= limit; };
    if (files.quantised) {
        // The small copies bound every score; only the vectors whose bound
        // can still reach the top are read as floats and scored exactly.
        const auto exact = [&](const std::vector<size_t>& some) {
            std::vector<QString> paths;
            paths.reserve(some.size());
            for (const size_t i : some)
                paths.push_back(files.paths[i]);
            KeptVectors floats;
            for (const std::vector<float>& v : m_store->storedVectors(paths))
                floats.append(v.data(), v.size());
            return floats.cosines(qv, 1);
        };
        walkBounded(files.small.upperBounds(qv), exact, expected, enough, add);
    } else {
        const std::vector<float> scores = files.vectors.cosines(qv);
        walkRanking(scores, expected, enough, [&](size_t i) { add(i, scores[i]); });
    }
    const qint64 count = results.size();
    return served(QJsonObject{{QStringLiteral("count"), count}, {QStringLiteral("results"), results}},
                  QStringLiteral("semantic"), quoted(query) + kSep + QString::number(count) + QStringLiteral(" hits"));
}

QJsonObject McpServer::retrievePassages(const Args& a)
{
    const QString query = a.str(QStringLiteral("query"));
    const qint64 limit = std::min<qint64>(std::max<qint64>(a.intArg(QStringLiteral("limit"), 8), 1), 50);
    const std::vector<float> qv = queryVector(query);
    if (qv.empty())
        return refused(QStringLiteral("Passage retrieval unavailable (no embeddings)."), QStringLiteral("retrieve"),
                       quoted(query), QStringLiteral("embeddings unavailable"), QStringLiteral("warn"));

    const std::vector<MCPStore::PassageRecord> passages = m_store->allowlistedChunks();
    std::vector<float> scores(passages.size());
    for (size_t i = 0; i < passages.size(); ++i)
        scores[i] = cosine(qv, passages[i].vect);
    QJsonArray hits;
    for (const size_t i : rankByScore(scores)) {
        if (hits.size() >= limit)
            break;
        if (SensitivePaths::isSensitive(passages[i].path) || !derivedServable(passages[i].path))
            continue;
        hits.append(QJsonObject{
            {QStringLiteral("path"), passages[i].path},
            {QStringLiteral("passage"), passages[i].ord},
            {QStringLiteral("similarity"), double(scores[i])},
            {QStringLiteral("text"), passages[i].text},
        });
    }
    const qint64 count = hits.size();
    const QString note = count == 0
        ? QStringLiteral("No passages — nominate documents (with content access) so they get chunked for retrieval.")
        : QStringLiteral("Cite each passage by its path. Excerpts are from nominated files you may read in full via "
                         "read_file_content.");
    return served(QJsonObject{{QStringLiteral("count"), count},
                              {QStringLiteral("passages"), hits},
                              {QStringLiteral("note"), note}},
                  QStringLiteral("retrieve"),
                  quoted(query) + kSep + QString::number(count) + QStringLiteral(" passages"));
}

QJsonObject McpServer::searchLibrary(const Args& a)
{
    if (!LibraryGate::libraryOn())
        return textResult(QStringLiteral("Whole-library access is off. Turn on “Discover across your whole library” in "
                                         "Korvane under AI access → Permissions to discover across all files."),
                          true);
    const QString query = a.str(QStringLiteral("query"));
    // Sensitive paths are left out by the store, before its limit; a second
    // name (hard link) of a file in a sensitive place only on disk.
    QJsonArray results;
    for (const QJsonValue& v : m_store->searchLibrary(query, a.intArg(QStringLiteral("limit"), 30)))
        if (ServedFile::judgePath(v.toObject().value(QStringLiteral("path")).toString(), false)
            != ServedFile::Verdict::sensitive)
            results.append(v);
    const qint64 count = results.size();
    return served(QJsonObject{{QStringLiteral("scope"), QStringLiteral("whole library (metadata only)")},
                              {QStringLiteral("count"), count},
                              {QStringLiteral("results"), results}},
                  QStringLiteral("library-search"),
                  quoted(query) + kSep + QString::number(count) + QStringLiteral(" hits"),
                  QStringLiteral("ok · metadata only"));
}

QJsonObject McpServer::askKorvane(const Args& a)
{
    if (!LibraryGate::libraryOn())
        return textResult(QStringLiteral("Whole-library access is off. Turn on “Discover across your whole library” in "
                                         "Korvane under AI access → Permissions."), true);
    const QString question = a.str(QStringLiteral("question"));
    const qint64 limit = std::min<qint64>(std::max<qint64>(a.intArg(QStringLiteral("limit"), 8), 1), 30);

    // Keyword phase: one library search per term; a path found by more terms ranks higher.
    QHash<QString, qint64> counts;
    for (const QString& term : contentTerms(question)) {
        for (const auto& v : m_store->searchLibrary(term, 50)) {
            const QJsonValue path = v.toObject().value(QStringLiteral("path"));
            if (path.isString())
                ++counts[path.toString()];
        }
    }
    QStringList keywordPaths = counts.keys();
    std::sort(keywordPaths.begin(), keywordPaths.end(), [&](const QString& x, const QString& y) {
        const qint64 cx = counts.value(x);
        const qint64 cy = counts.value(y);
        return cx != cy ? cx > cy : x < y;
    });
    struct Hit {
        QString path;
        std::optional<float> similarity;
    };
    std::vector<Hit> hits;
    QSet<QString> seen;
    for (const QString& p : keywordPaths) {
        if (qint64(hits.size()) >= limit)
            break;
        if (judgedOnDisk(p) != ServedFile::Verdict::allowed)
            continue;
        hits.push_back({p, std::nullopt});
        seen.insert(p);
    }

    // Meaning phase, only while the keywords left room.
    if (qint64(hits.size()) < limit) {
        const std::vector<float> qv = queryVector(question);
        if (!qv.empty()) {
            const std::shared_ptr<const MCPStore::VectorSet> held = m_store->libraryVectors();
            const MCPStore::VectorSet& files = *held;
            const std::vector<float> scores = files.vectors.cosines(qv);
            walkRanking(
                scores, size_t(limit) + hits.size(), [&] { return qint64(hits.size()) >= limit; },
                [&](size_t i) {
                    const QString& path = files.paths[i];
                    if (seen.contains(path) || SensitivePaths::isSensitive(path)
                        || judgedOnDisk(path) != ServedFile::Verdict::allowed)
                        return;
                    seen.insert(path);
                    hits.push_back({path, scores[i]});
                });
        }
    }
    if (hits.empty())
        return textResult(QStringLiteral("No matches — semantic retrieval is unavailable and nothing matched the "
                                         "question's keywords."),
                          true);

    QJsonArray passages;
    for (const Hit& h : hits) {
        QJsonObject o{
            {QStringLiteral("path"), h.path},
            {QStringLiteral("summary"), m_store->librarySummary(h.path).value_or(QString())},
            {QStringLiteral("nominated"),
             m_store->scalar(QStringLiteral("SELECT COUNT(*) FROM mcp_exposure WHERE path = ?1"), {h.path}) > 0},
            {QStringLiteral("match"), h.similarity ? QStringLiteral("semantic") : QStringLiteral("name/tags")},
        };
        if (h.similarity)
            o.insert(QStringLiteral("similarity"), double(*h.similarity));
        passages.append(o);
    }
    return served(QJsonObject{
                      {QStringLiteral("question"), question},
                      {QStringLiteral("grounding"),
                       QStringLiteral("on-device summaries from across the whole library (not raw content)")},
                      {QStringLiteral("passages"), passages},
                      {QStringLiteral("note"), QStringLiteral("Synthesize an answer citing these paths. To quote a "
                                                              "file's content, ask the user to nominate it, then "
                                                              "call read_file_content.")},
                  },
                  QStringLiteral("ask-korvane"),
                  quoted(question) + kSep + QString::number(passages.size()) + QStringLiteral(" passages"),
                  QStringLiteral("ok · summaries only"));
}
