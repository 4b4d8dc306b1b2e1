#include "Platform/SentenceEmbedding.h"

#include "Platform/PlainText.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <QHash>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <memory>
#include <shared_mutex>
#include <utility>

#include <sys/mman.h>

namespace {

// The four parts of speech, in the order of WordNet's file names; the letter is
// the one the data files use in their pointers.
struct PartOfSpeech {
    const char* name;
    char letter;
};
constexpr std::array<PartOfSpeech, 4> kParts = {{{"noun", 'n'}, {"verb", 'v'}, {"adj", 'a'}, {"adv", 'r'}}};

// Suffix rules of WordNet's morphology ("morphy"): ending to strip, ending to add.
struct Detachment {
    const char* suffix;
    const char* ending;
};
const std::vector<Detachment> kDetachments[4] = {
    {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}},
    {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
    {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
    {},
};

// Function words: they carry little meaning, so they count only in a text made
// of nothing else.
// Hashed by std::string_view, so a word's UTF-8 is looked up without a copy.
struct StopWordHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using StopWordSet = std::unordered_set<std::string, StopWordHash, std::equal_to<>>;

const StopWordSet& stopWords()
{
    static const StopWordSet words = {
        "a", "about", "above", "after", "again", "against", "all", "am", "an", "and", "any", "are", "as", "at",
        "be", "because", "been", "before", "being", "below", "between", "both", "but", "by", "can", "could",
        "did", "do", "does", "doing", "down", "during", "each", "few", "for", "from", "further", "had", "has",
        "have", "having", "he", "her", "here", "hers", "herself", "him", "himself", "his", "how", "i", "if",
        "in", "into", "is", "it", "its", "itself", "just", "me", "more", "most", "my", "myself", "no", "nor",
        "not", "now", "of", "off", "on", "once", "only", "or", "other", "our", "ours", "ourselves", "out",
        "over", "own", "s", "same", "she", "should", "so", "some", "such", "t", "than", "that", "the", "their",
        "theirs", "them", "themselves", "then", "there", "these", "they", "this", "those", "through", "to",
        "too", "under", "until", "up", "very", "was", "we", "were", "what", "when", "where", "which", "while",
        "who", "whom", "why", "will", "with", "would", "you", "your", "yours", "yourself", "yourselves"};
    return words;
}

// Weights of the features a word brings.
constexpr double kLemmaWeight = 1.0;     // the lemma itself
constexpr double kSensesWeight = 1.5;    // all senses of a lemma together
constexpr double kHypernymWeight = 0.5;  // per step up the hierarchy, multiplied
constexpr double kRelatedWeight = 0.3;   // derivationally related senses
constexpr double kTrigramWeight = 0.5;   // the trigrams of an unknown word together
constexpr int kMaxSenses = 4;
constexpr int kHypernymDepth = 2;

// One line of a memory-mapped WordNet file, without its line feed.
using Line = QByteArrayView;

// A WordNet file mapped into memory, read-only.
class MappedFile {
public:
    bool open(const QString& path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() == 0)
            return false;
        m_data = reinterpret_cast<const char*>(m_file.map(0, m_file.size()));
        m_size = m_data ? m_file.size() : 0;
        return m_data != nullptr;
    }

    // Makes find() a hash look-up: every line's first field, once. A text's
    // vector asks for every pair of neighbouring words, so the bisection's
    // line scans were much of its cost. The table is flat (the start of each
    // line in a slot, open addressing), so making it allocates once instead
    // of once a line: a fresh korvane-mcp's first meaning search waits for
    // these 155,000 lines. Licence lines (they start with a blank) have no key.
    void indexLines()
    {
        if (m_size >= qint64(kEmpty))
            return; // no WordNet file is this large; found by bisection
        qint64 lines = 0;
        for (const char* p = m_data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(m_data + m_size - p))));
             ++p)
            ++lines;
        size_t tableSize = 16;
        while (tableSize < size_t(lines + 1) * 2)
            tableSize *= 2;
        m_slots.assign(tableSize, kEmpty);
        m_mask = tableSize - 1;
        qint64 s = 0;
        while (s < m_size) {
            const char* nl = static_cast<const char*>(std::memchr(m_data + s, '\n', size_t(m_size - s)));
            const qint64 e = nl ? nl - m_data : m_size;
            if (e > s && m_data[s] != ' ') {
                const QByteArrayView key = keyAt(s, e);
                // The first line of a key is the one kept, as the bisection found it.
                for (size_t i = slotOf(key);; i = (i + 1) & m_mask) {
                    if (m_slots[i] == kEmpty) {
                        m_slots[i] = quint32(s);
                        break;
                    }
                    if (startsWithKey(m_slots[i], key))
                        break;
                }
            }
            s = e + 1;
        }
        m_indexed = true;
    }

    // The line whose first blank-separated field is `key`. The files are sorted
    // byte-wise by that field (their licence lines start with a blank and sort first).
    Line find(QByteArrayView key) const
    {
        if (m_indexed) {
            // No line's first field is empty or holds a blank or a line feed.
            if (key.isEmpty() || key.contains(' ') || key.contains('\n'))
                return {};
            for (size_t i = slotOf(key); m_slots[i] != kEmpty; i = (i + 1) & m_mask)
                if (startsWithKey(m_slots[i], key))
                    return lineAt(m_slots[i]);
            return {};
        }
        qint64 lo = 0;
        qint64 hi = m_size;
        while (lo < hi) {
            qint64 s = lo + (hi - lo) / 2;
            while (s > lo && m_data[s - 1] != '\n')
                --s;
            const char* nl = static_cast<const char*>(std::memchr(m_data + s, '\n', size_t(m_size - s)));
            const qint64 e = nl ? nl - m_data : m_size;
            const char* sp = static_cast<const char*>(std::memchr(m_data + s, ' ', size_t(e - s)));
            const QByteArrayView lineKey(m_data + s, (sp ? sp - m_data : e) - s);
            const int c = lineKey.compare(key);
            if (c == 0)
                return Line(m_data + s, e - s);
            if (c < 0)
                lo = e + 1;
            else
                hi = s;
        }
        return {};
    }

    // Drops the file's pages from this process; the next read of them maps
    // them again from the system's file cache.
    void dropPages() const
    {
        if (m_data && m_size > 0)
            madvise(const_cast<char*>(m_data), size_t(m_size), MADV_DONTNEED);
    }

    // The line starting at byte `offset` (data files address synsets this way).
    Line at(qint64 offset) const
    {
        if (offset < 0 || offset >= m_size)
            return {};
        const char* nl = static_cast<const char*>(std::memchr(m_data + offset, '\n', size_t(m_size - offset)));
        return Line(m_data + offset, (nl ? nl - m_data : m_size) - offset);
    }

private:
    static constexpr quint32 kEmpty = 0xffffffffu;

    // The first field of the line from `s` to its end `e`.
    QByteArrayView keyAt(qint64 s, qint64 e) const
    {
        const char* sp = static_cast<const char*>(std::memchr(m_data + s, ' ', size_t(e - s)));
        return QByteArrayView(m_data + s, (sp ? sp - m_data : e) - s);
    }
    QByteArrayView keyAt(qint64 s) const
    {
        const char* nl = static_cast<const char*>(std::memchr(m_data + s, '\n', size_t(m_size - s)));
        return keyAt(s, nl ? nl - m_data : m_size);
    }
    // Whether the first field of the line at `s` is `key` (which holds no
    // blank and no line feed): its bytes, then a blank, a line feed or the
    // end. Unlike keyAt, it reads no further into the line than the key.
    bool startsWithKey(qint64 s, QByteArrayView key) const
    {
        const qint64 e = s + key.size();
        return e <= m_size && std::memcmp(m_data + s, key.data(), size_t(key.size())) == 0
            && (e == m_size || m_data[e] == ' ' || m_data[e] == '\n');
    }
    Line lineAt(qint64 s) const
    {
        const char* nl = static_cast<const char*>(std::memchr(m_data + s, '\n', size_t(m_size - s)));
        return Line(m_data + s, (nl ? nl - m_data : m_size) - s);
    }
    size_t slotOf(QByteArrayView key) const { return size_t(qHash(key)) & m_mask; }

    QFile m_file;
    const char* m_data = nullptr;
    qint64 m_size = 0;
    std::vector<quint32> m_slots; // line starts; kEmpty where none
    size_t m_mask = 0;
    bool m_indexed = false;
};

std::vector<QByteArrayView> fields(Line line)
{
    std::vector<QByteArrayView> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i] == ' ')
            ++i;
        const qsizetype start = i;
        while (i < n && line[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(line.sliced(start, i - start));
    }
    return out;
}

qint64 toNumber(QByteArrayView v, int base = 10)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok, base);
    return ok ? n : -1;
}

// A pointer of a synset: its symbol and the synset it points to.
struct Pointer {
    QByteArrayView symbol;
    int part; // index into kParts
    qint64 offset;
};

int partOfLetter(char c)
{
    switch (c) {
    case 'n':
        return 0;
    case 'v':
        return 1;
    case 'a':
    case 's':
        return 2;
    case 'r':
        return 3;
    default:
        return -1;
    }
}

// 64-bit FNV-1a, then a final mix so that low and high bits are both usable.
quint64 featureHash(const QByteArray& feature)
{
    quint64 h = 1469598103934665603ULL;
    for (const char c : feature) {
        h ^= quint64(uchar(c));
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

using Dense = std::array<double, SentenceEmbedding::kDimension>;
using Sparse = std::vector<std::pair<int, double>>;

void addFeature(Dense& v, const QByteArray& feature, double weight)
{
    const quint64 h = featureHash(feature);
    const int dim = int(h % SentenceEmbedding::kDimension);
    v[size_t(dim)] += (h >> 63) ? -weight : weight;
}

// Lower case, diacritics removed (é → e), split into runs of letters and digits.
std::vector<QString> words(const QString& text)
{
    const QString folded = text.normalized(QString::NormalizationForm_D).toLower();
    std::vector<QString> out;
    QString current;
    for (const QChar c : folded) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber() || c.isMark()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            out.push_back(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        out.push_back(current);
    return out;
}

bool isNumber(const QString& word)
{
    for (const QChar c : word) {
        if (!c.isNumber())
            return false;
    }
    return true;
}

} // namespace

struct SentenceEmbedding::Lexicon {
    bool ok = false;
    std::array<MappedFile, 4> index;
    std::array<MappedFile, 4> data;
    std::array<MappedFile, 4> exceptions;

    // Per-word vectors, sparse and unit length; words repeat a lot in a library.
    // Split by the word's hash into shards with a lock each, so enrichment
    // workers looking up words at once seldom wait for one another. Look-ups
    // share the lock and hand out the kept vector itself (no copy under the
    // lock): the commonest words, in every text, are all in a few shards.
    struct CacheShard {
        std::shared_mutex lock;
        std::unordered_map<QString, std::shared_ptr<const Sparse>> words;
    };
    static constexpr size_t kCacheShards = 64;
    static constexpr size_t kCacheLimit = 200000 / kCacheShards; // words per shard
    mutable std::array<CacheShard, kCacheShards> cache;

    bool load(const QString& folder)
    {
        for (size_t p = 0; p < kParts.size(); ++p) {
            const QString name = QString::fromLatin1(kParts[p].name);
            if (!index[p].open(folder + QStringLiteral("/index.") + name)
                || !data[p].open(folder + QStringLiteral("/data.") + name))
                return false;
            index[p].indexLines();
            if (exceptions[p].open(folder + QLatin1Char('/') + name + QStringLiteral(".exc"))) // optional
                exceptions[p].indexLines();
        }
        ok = true;
        return true;
    }

    void release() const
    {
        for (CacheShard& shard : cache) {
            std::unique_lock lock(shard.lock);
            std::unordered_map<QString, std::shared_ptr<const Sparse>>().swap(shard.words);
        }
        for (const auto* files : {&index, &data, &exceptions})
            for (const MappedFile& f : *files)
                f.dropPages();
    }

    size_t keptWords() const
    {
        size_t n = 0;
        for (CacheShard& shard : cache) {
            std::shared_lock lock(shard.lock);
            n += shard.words.size();
        }
        return n;
    }

    bool inIndex(int part, const QByteArray& lemma) const { return !index[size_t(part)].find(lemma).isEmpty(); }

    // Base forms of `word` in one part of speech that WordNet knows.
    std::vector<QByteArray> baseForms(int part, const QByteArray& word) const
    {
        std::vector<QByteArray> out;
        auto add = [&](const QByteArray& form) {
            if (std::find(out.begin(), out.end(), form) == out.end() && inIndex(part, form))
                out.push_back(form);
        };
        if (const Line exc = exceptions[size_t(part)].find(word); !exc.isEmpty()) {
            const auto f = fields(exc);
            for (size_t i = 1; i < f.size(); ++i)
                add(f[i].toByteArray());
        }
        add(word);
        for (const Detachment& d : kDetachments[part]) {
            const qsizetype sl = qsizetype(std::strlen(d.suffix));
            if (word.size() > sl && word.endsWith(d.suffix))
                add(word.left(word.size() - sl) + d.ending);
        }
        return out;
    }

    // Synset offsets of `lemma`, commonest sense first.
    std::vector<qint64> senses(int part, const QByteArray& lemma) const
    {
        std::vector<qint64> out;
        const auto f = fields(index[size_t(part)].find(lemma));
        if (f.size() < 4)
            return out;
        const qint64 synsets = toNumber(f[2]);
        const qint64 pointerKinds = toNumber(f[3]);
        const qsizetype first = 4 + pointerKinds + 2;
        if (synsets <= 0 || pointerKinds < 0)
            return out;
        for (qsizetype i = first; i < qsizetype(f.size()) && i < first + synsets; ++i) {
            if (const qint64 off = toNumber(f[size_t(i)]); off >= 0)
                out.push_back(off);
        }
        return out;
    }

    std::vector<Pointer> pointers(int part, qint64 offset) const
    {
        std::vector<Pointer> out;
        const auto f = fields(data[size_t(part)].at(offset));
        if (f.size() < 4)
            return out;
        const qint64 wordCount = toNumber(f[3], 16);
        if (wordCount < 0)
            return out;
        const size_t countAt = size_t(4 + 2 * wordCount);
        if (countAt >= f.size())
            return out;
        const qint64 count = toNumber(f[countAt]);
        for (qint64 i = 0; i < count; ++i) {
            const size_t at = countAt + 1 + size_t(4 * i);
            if (at + 3 >= f.size())
                break;
            const int p = f[at + 2].isEmpty() ? -1 : partOfLetter(f[at + 2][0]);
            const qint64 off = toNumber(f[at + 1]);
            if (p >= 0 && off >= 0)
                out.push_back({f[at], p, off});
        }
        return out;
    }

    static bool isHypernym(QByteArrayView symbol, int part)
    {
        // Nouns and verbs: hypernyms; adjective satellites: their head ("similar
        // to"); adverbs: the adjective they derive from.
        return symbol == "@" || symbol == "@i" || (part == 2 && symbol == "&") || (part == 3 && symbol == "\\");
    }

    static QByteArray synsetFeature(int part, qint64 offset)
    {
        return QByteArray("s:") + kParts[size_t(part)].letter + QByteArray::number(offset);
    }

    void addSynset(Dense& v, int part, qint64 offset, double weight) const
    {
        addFeature(v, synsetFeature(part, offset), weight);
        // Up the hierarchy, breadth first, each step weighing less.
        std::vector<std::pair<int, qint64>> level;
        std::vector<std::pair<int, qint64>> next;
        for (const Pointer& ptr : pointers(part, offset)) {
            if (isHypernym(ptr.symbol, part))
                level.push_back({ptr.part, ptr.offset});
            else if (ptr.symbol == "+")
                addFeature(v, synsetFeature(ptr.part, ptr.offset), weight * kRelatedWeight);
        }
        double w = weight;
        for (int depth = 0; depth < kHypernymDepth && !level.empty(); ++depth) {
            w *= kHypernymWeight;
            next.clear();
            for (const auto& [p, off] : level) {
                addFeature(v, synsetFeature(p, off), w);
                if (depth + 1 < kHypernymDepth) {
                    for (const Pointer& ptr : pointers(p, off)) {
                        if (isHypernym(ptr.symbol, p))
                            next.push_back({ptr.part, ptr.offset});
                    }
                }
            }
            level.swap(next);
        }
    }

    // The features of one word (already folded) as a unit-length sparse vector.
    Sparse computeWord(const QString& word, bool collocation) const
    {
        Dense v{};
        const QByteArray utf8 = word.toUtf8();
        std::vector<std::pair<int, std::vector<QByteArray>>> found; // part → base forms
        if (!isNumber(word)) {
            for (int p = 0; p < int(kParts.size()); ++p) {
                auto forms = collocation ? (inIndex(p, utf8) ? std::vector<QByteArray>{utf8} : std::vector<QByteArray>{})
                                         : baseForms(p, utf8);
                if (!forms.empty())
                    found.push_back({p, std::move(forms)});
            }
        }
        if (found.empty()) {
            addFeature(v, "t:" + utf8, kLemmaWeight);
            if (!isNumber(word)) {
                const QString padded = QLatin1Char('<') + word + QLatin1Char('>');
                const int grams = int(padded.size()) - 2;
                for (int i = 0; i < grams; ++i)
                    addFeature(v, "c:" + padded.mid(i, 3).toUtf8(), kTrigramWeight / std::sqrt(double(grams)));
            }
        } else {
            std::vector<QByteArray> lemmas;
            for (const auto& [p, forms] : found) {
                for (const QByteArray& f : forms) {
                    if (std::find(lemmas.begin(), lemmas.end(), f) == lemmas.end())
                        lemmas.push_back(f);
                }
            }
            for (const QByteArray& l : lemmas)
                addFeature(v, "t:" + l, kLemmaWeight / double(lemmas.size()));
            const double partWeight = kSensesWeight / double(found.size());
            for (const auto& [p, forms] : found) {
                const double formWeight = partWeight / double(forms.size());
                for (const QByteArray& form : forms) {
                    std::vector<qint64> offs = senses(p, form);
                    if (offs.size() > size_t(kMaxSenses))
                        offs.resize(size_t(kMaxSenses));
                    double total = 0;
                    for (size_t i = 0; i < offs.size(); ++i)
                        total += 1.0 / double(i + 1);
                    for (size_t i = 0; i < offs.size(); ++i)
                        addSynset(v, p, offs[i], formWeight * (1.0 / double(i + 1)) / total);
                }
            }
        }
        double norm = 0;
        for (const double x : v)
            norm += x * x;
        norm = std::sqrt(norm);
        Sparse out;
        if (norm == 0)
            return out;
        for (int i = 0; i < kDimension; ++i) {
            if (v[size_t(i)] != 0)
                out.push_back({i, v[size_t(i)] / norm});
        }
        return out;
    }

    std::shared_ptr<const Sparse> word(const QString& w, bool collocation) const
    {
        const QString key = collocation ? QStringLiteral("_") + w : w;
        CacheShard& shard = cache[qHash(key) % kCacheShards];
        {
            std::shared_lock lock(shard.lock);
            if (auto it = shard.words.find(key); it != shard.words.end())
                return it->second;
        }
        auto s = std::make_shared<const Sparse>(computeWord(w, collocation));
        std::unique_lock lock(shard.lock);
        if (shard.words.size() >= kCacheLimit)
            shard.words.clear();
        shard.words.emplace(key, s);
        return s;
    }

    // Two neighbouring words that WordNet knows as one term ("new york").
    bool isCollocation(const QByteArray& joinedUtf8) const
    {
        return inIndex(0, joinedUtf8) || inIndex(1, joinedUtf8);
    }
};

SentenceEmbedding::SentenceEmbedding(const QString& wordnetFolder)
    : m_folder(wordnetFolder)
    , m_serial([] {
        static std::atomic<quint64> made{0};
        return ++made;
    }())
{
}

SentenceEmbedding::~SentenceEmbedding() = default;

QString SentenceEmbedding::defaultWordNetFolder() { return QStringLiteral("/usr/share/wordnet"); }

SentenceEmbedding& SentenceEmbedding::shared()
{
    static SentenceEmbedding instance;
    return instance;
}

bool SentenceEmbedding::isInstalled() const
{
    for (const auto& part : kParts) {
        const QString name = QString::fromLatin1(part.name);
        if (!QFileInfo::exists(m_folder + QStringLiteral("/index.") + name)
            || !QFileInfo::exists(m_folder + QStringLiteral("/data.") + name))
            return false;
    }
    return true;
}

const SentenceEmbedding::Lexicon* SentenceEmbedding::lexicon() const
{
    std::call_once(m_loadOnce, [this] {
        auto lex = std::make_unique<Lexicon>();
        if (lex->load(m_folder)) {
            m_lexicon = std::move(lex);
            m_loaded.store(true, std::memory_order_release);
        }
    });
    return m_lexicon.get();
}

void SentenceEmbedding::releaseMemory() const
{
    if (m_loaded.load(std::memory_order_acquire))
        m_lexicon->release();
}

size_t SentenceEmbedding::keptWords() const
{
    return m_loaded.load(std::memory_order_acquire) ? m_lexicon->keptWords() : 0;
}

std::vector<float> SentenceEmbedding::vector(const QString& text) const
{
    const Lexicon* lex = lexicon();
    if (!lex)
        return {};
    const std::vector<QString> all = words(text);
    if (all.empty())
        return {};

    // Content words, with WordNet's two-word terms joined.
    struct Term {
        QString text;
        bool collocation;
    };
    const auto& stops = stopWords();
    std::vector<char> stop(all.size());
    std::vector<QByteArray> utf8(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        utf8[i] = all[i].toUtf8();
        stop[i] = stops.count(std::string_view(utf8[i].constData(), size_t(utf8[i].size()))) != 0;
    }
    std::vector<Term> content;
    QByteArray joined; // reused: most neighbouring pairs are no term
    for (size_t i = 0; i < all.size(); ++i) {
        if (stop[i])
            continue;
        if (i + 1 < all.size() && !stop[i + 1]) {
            joined.clear();
            joined.append(utf8[i]).append('_').append(utf8[i + 1]);
            if (lex->isCollocation(joined)) {
                content.push_back({all[i] + QLatin1Char('_') + all[i + 1], true});
                ++i;
                continue;
            }
        }
        content.push_back({all[i], false});
    }
    if (content.empty()) {
        for (const QString& w : all)
            content.push_back({w, false});
    }

    Dense sum{};
    for (const Term& t : content) {
        const std::shared_ptr<const Sparse> v = lex->word(t.text, t.collocation);
        for (const auto& [dim, value] : *v)
            sum[size_t(dim)] += value;
    }
    double norm = 0;
    for (const double x : sum)
        norm += x * x;
    norm = std::sqrt(norm);
    if (norm == 0)
        return {};
    std::vector<float> out(kDimension);
    for (int i = 0; i < kDimension; ++i)
        out[size_t(i)] = float(sum[size_t(i)] / norm);
    return out;
}

std::vector<float> SentenceEmbedding::storedVector(const QString& text) const
{
    // A file's vector is of its text's first characters, and so is its first
    // passage's, which the same worker asks for next: each thread keeps its
    // last text and vector and hands that back for the same text.
    struct Last {
        quint64 by = 0;
        QString text;
        std::vector<float> vector;
    };
    thread_local Last last;
    QString head = PlainText::leftGraphemes(text, kStoredTextChars);
    if (last.by == m_serial && last.text == head)
        return last.vector;
    std::vector<float> v = vector(head);
    last.by = m_serial;
    last.text = std::move(head);
    last.vector = v;
    return v;
}

QByteArray SentenceEmbedding::toBlob(const std::vector<float>& vector)
{
    QByteArray blob(qsizetype(vector.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < vector.size(); ++i)
        qToLittleEndian(vector[i], blob.data() + i * 4);
    return blob;
}

std::vector<float> SentenceEmbedding::fromBlob(const void* data, qsizetype size)
{
    std::vector<float> out;
    fromBlob(data, size, out);
    return out;
}

void SentenceEmbedding::fromBlob(const void* data, qsizetype size, std::vector<float>& out)
{
    out.resize(data && size >= 4 ? size_t(size / 4) : 0);
    const auto* bytes = static_cast<const uchar*>(data);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<float>(bytes + i * 4);
}
