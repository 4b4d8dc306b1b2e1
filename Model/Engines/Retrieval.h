// Passage retrieval: for a question and the files it is about, the short
// windows of text that best ground an answer. Files worth reading are chosen
// by their stored vectors, their text is cut into overlapping windows, and
// every window is scored by the question's content words and by meaning.
// Stateless; callable from any thread. Never fails: missing text, vectors or
// a missing embedding model only make the answer smaller.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace Retrieval {

using Vector = std::vector<float>;
// A text's sentence vector; nothing when the model is unavailable.
using Embedder = std::function<std::optional<Vector>(const QString& text)>;
// A file's plain text by path and extension; nothing when none can be read.
using Extractor = std::function<std::optional<QString>(const QString& path, const QString& ext)>;
// One extra line describing a file (a photo's description, a summary), or nothing.
using MetaFor = std::function<std::optional<QString>(const ScannedFile& file)>;

inline constexpr int kMinTermChars = 3;
inline constexpr int kWindowChars = 700;
inline constexpr int kWindowStep = 560;
inline constexpr int kEmbedChars = 1000;
inline constexpr float kNameBonus = 0.35f;
inline constexpr float kTextBonus = 0.15f;

struct Passage {
    QString name;
    QString path;
    QString text;

    bool operator==(const Passage&) const = default;
};

// The embedder every caller uses unless it brings its own: the device's
// sentence embedding of the first 1000 characters.
Embedder defaultEmbedder();

// Lowercased and stripped of accents, without regard to locale ("Café" → "cafe").
QString normalized(const QString& text);

// The content words of a question in order, duplicates kept: normalised, split
// at everything that is not a letter or number, words shorter than three
// characters and stop words dropped.
QStringList contentTerms(const QString& text);

// Offsets (UTF-16 units) of every user-perceived character boundary of `text`,
// 0 and its size included.
std::vector<qsizetype> graphemeBounds(const QString& text);

// The windows [start, end) in user-perceived characters of a text of `n`
// characters: one for n ≤ 700, else starts 0, 560, 1120 … up to the first
// window that reaches the end.
std::vector<std::pair<qsizetype, qsizetype>> windows(qsizetype n);

// Cosine similarity in 32-bit floats; nothing when the lengths differ, either
// is empty or a norm is 0.
std::optional<float> cosine(const Vector& a, const Vector& b);

struct Readers {
    Embedder embed = defaultEmbedder();
    Extractor extract; // none: no file has text
};

// The best passages for `query`, best first, at most `maxPassages`. `lexical`
// files (found by a word search, best first) are read first, then at most
// `maxFiles` further files of `files`, ranked by their stored vectors when
// there are more than `maxFiles` of them.
std::vector<Passage> passages(const QString& query, const std::vector<ScannedFile>& files,
                              const QHash<qint64, Vector>& fileEmbeddings, const std::vector<ScannedFile>& lexical,
                              int maxFiles, int maxPassages, const MetaFor& metaFor, const Readers& readers);

} // namespace Retrieval
