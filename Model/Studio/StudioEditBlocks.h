// SEARCH/REPLACE edit blocks: how a revising model answers with targeted
// edits, and how they are applied to the current document.
//
// A block is a line "<<<<<<< SEARCH", the snippet to find, a line "=======",
// the replacement and a line ">>>>>>> REPLACE". Blocks are applied in order,
// each to the document as the blocks before left it. A block is applied only
// where its snippet picks out one place: the snippet's one exact occurrence,
// else (when it occurs nowhere as written) the one run of whole lines that
// equals the snippet line by line when indentation and trailing blanks are
// ignored. A snippet that is found nowhere, or in more than one place, changes
// nothing and is counted as skipped, so an edit never lands on a place the
// model did not mean.
//
// Pure functions; any thread. The block expression runs on PCRE2
// (QRegularExpression), which copes with the lazy runs over documents of
// hundreds of kilobytes.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace StudioEditBlocks {

inline constexpr char16_t kSearchMarker[] = u"<<<<<<< SEARCH";
inline constexpr char16_t kReplaceMarker[] = u">>>>>>> REPLACE";

struct Block {
    QString search;
    QString replace;

    bool operator==(const Block&) const = default;
};

// The well-formed blocks of an answer, in order (non-overlapping, from the
// start).
QList<Block> parse(const QString& answer);

// Whether a text carries the opening edit marker.
bool hasEditMarker(const QString& text);

// A span of the document: its first position and its length.
struct Span {
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const Span&) const = default;
};

// Where `snippet` matches `document` line by line, indentation and trailing
// blanks ignored: the whole lines of the match, the first line's indentation
// included and the last line's line feed not. None when the snippet is blank,
// when no run of lines matches, or when more than one does.
std::optional<Span> lineMatch(const QString& snippet, const QString& document);

// Where a block's snippet applies: its exact occurrence when it occurs once;
// when it does not occur at all, lineMatch. None when it picks out no single
// place (a snippet found twice as text is not rescued by the line match).
std::optional<Span> placeOf(const QString& snippet, const QString& document);

struct Result {
    QString html;
    int applied = 0;
    int failed = 0; // not found, or found in more than one place

    bool operator==(const Result&) const = default;
};

// The answer's blocks applied to the document. Without any well-formed block
// the document comes back unchanged with nothing applied or failed.
Result apply(const QString& answer, const QString& document);

// The note of a version made by edits: "Applied 2 edits (v5)." and, when some
// failed, " 1 edit didn't match and was skipped — ask again if something's
// missing."
QString appliedNote(int applied, int failed, int versionNumber);

} // namespace StudioEditBlocks
