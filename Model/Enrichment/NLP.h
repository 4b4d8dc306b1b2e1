// Language services of enrichment, all on the device: the sentence embedding
// that every meaning search compares (the shared SentenceEmbedding, so the app
// and korvane-mcp make identical vectors), and the most frequent names of
// people, places and organisations in a text, found by our own recogniser:
// runs of capitalised words, and known city names from the Geo table.
// Stateless apart from lazily loaded tables; safe from any thread.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace NLP {

// Entities are looked for in this many leading characters.
inline constexpr int kEntityChars = 6000;

// The sentence embedding of the first 1000 characters of `text`; nothing for an
// empty text or when the embedding's word data is not installed.
std::optional<std::vector<float>> embed(const QString& text);

// At most `max` names, most frequent first (equal counts in order of first
// appearance). Counting is by exact text, so "Oslo" and "OSLO" are two names;
// names shorter than two characters are ignored.
QStringList entities(const QString& text, int max);
// The same with an explicit set of known place names (tests, and callers that
// hold their own table).
QStringList entities(const QString& text, int max, const QSet<QString>& knownPlaces);

} // namespace NLP
