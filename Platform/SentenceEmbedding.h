// English sentence embedding made on the device: a text becomes 512 floats,
// L2-normalised, so texts of like meaning get a high cosine similarity.
// Enrichment stores these vectors (embedding.vec, chunk.vec) and korvane-mcp
// compares its query vectors with them; both link this one implementation, so
// the same text always gives the same bytes.
//
// How it works: words are reduced to their WordNet lemmas; each lemma brings
// its senses (synsets, the commoner senses weighing more), their hypernyms and
// derivationally related senses; every such feature is hashed to one of the
// 512 dimensions with a sign. Words WordNet lacks bring character trigrams
// instead. Word vectors are normalised, summed (content words only, when the
// text has any) and the sum is normalised. WordNet is read from Debian's
// wordnet-base files, mapped into memory at the first vector request.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SentenceEmbedding {
public:
    static constexpr int kDimension = 512;
    // Stored vectors are made from at most this many leading characters.
    static constexpr int kStoredTextChars = 1000;

    // An embedder over the WordNet database files in `wordnetFolder`. Nothing is
    // read until the first vector is asked for.
    explicit SentenceEmbedding(const QString& wordnetFolder = defaultWordNetFolder());
    ~SentenceEmbedding();
    SentenceEmbedding(const SentenceEmbedding&) = delete;
    SentenceEmbedding& operator=(const SentenceEmbedding&) = delete;

    // Debian's WordNet folder, /usr/share/wordnet.
    static QString defaultWordNetFolder();

    // One embedder over the default folder for the whole process.
    static SentenceEmbedding& shared();

    // True when the WordNet files are present (checked without loading them).
    bool isInstalled() const;

    // The vector of `text` (kDimension floats, unit length), or an empty vector
    // when there is none: no WordNet, or a text without any word or number.
    // Thread-safe.
    std::vector<float> vector(const QString& text) const;

    // The vector of the first kStoredTextChars characters of `text`: the one
    // enrichment stores for a file or passage.
    std::vector<float> storedVector(const QString& text) const;

    // Hands back what the embedder keeps from one text to the next: the word
    // vectors it has made (made again, to the same bytes, when asked for) and
    // the dictionary files' pages in this process (read again from the
    // system's file cache by the next look-up). For when a long run of
    // vectors is over. Nothing is loaded for it; thread-safe.
    void releaseMemory() const;
    // How many word vectors are kept now.
    size_t keptWords() const;

    // Blob encoding of the embedding and chunk tables: 32-bit IEEE floats in
    // little-endian order, back to back, no header.
    static QByteArray toBlob(const std::vector<float>& vector);
    // Decodes floor(size / 4) floats; trailing bytes are ignored.
    static std::vector<float> fromBlob(const void* data, qsizetype size);
    static std::vector<float> fromBlob(const QByteArray& blob) { return fromBlob(blob.constData(), blob.size()); }
    // The same into `out`, reusing its storage (for scans over many rows).
    static void fromBlob(const void* data, qsizetype size, std::vector<float>& out);

private:
    struct Lexicon;
    const Lexicon* lexicon() const;

    QString m_folder;
    mutable std::once_flag m_loadOnce;
    mutable std::unique_ptr<Lexicon> m_lexicon;
    mutable std::atomic<bool> m_loaded{false}; // m_lexicon is set (it is never reset)
    // Tells this embedder's vectors from another's in the threads' last-vector
    // memos (an address can be reused by a later embedder).
    const quint64 m_serial;
};
