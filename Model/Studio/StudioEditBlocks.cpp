// Parsing and applying SEARCH/REPLACE edit blocks.
#include "Model/Studio/StudioEditBlocks.h"

#include <QRegularExpression>
#include <QStringView>

namespace StudioEditBlocks {

namespace {

const QRegularExpression& blockExpression()
{
    // Both runs are lazy, so a block ends at the first closing marker that fits instead of
    // swallowing the next block. Each run sits between two line feeds, so an empty snippet or
    // replacement still needs a blank line of its own.
    static const QRegularExpression expression(
        QStringLiteral("<{7} SEARCH\\n([\\s\\S]*?)\\n={7}\\n([\\s\\S]*?)\\n>{7} REPLACE"));
    return expression;
}

// Spaces and tabs off both ends.
QStringView trimBlanks(QStringView line)
{
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && (line[from] == u' ' || line[from] == u'\t'))
        ++from;
    while (to > from && (line[to - 1] == u' ' || line[to - 1] == u'\t'))
        --to;
    return line.mid(from, to - from);
}

// The key is a view into the document, so the document must outlive the list and stay unchanged
// while it is used.
struct Line {
    qsizetype start;
    qsizetype end; // past the line's text, before its line feed
    QStringView key;
};

// The document cut after every line feed; no empty last line after a final
// line feed. Keys are the lines trimmed of white space and line breaks.
QList<Line> documentLines(const QString& document)
{
    QList<Line> lines;
    const QStringView text(document);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype feed = text.indexOf(u'\n', start);
        const qsizetype end = feed < 0 ? text.size() : feed;
        // For "a\n b" this gives the spans 0 to 1 and 2 to 4, with the keys "a" and "b".
        lines.append({start, end, text.mid(start, end - start).trimmed()});
        if (feed < 0)
            break;
        start = feed + 1;
    }
    return lines;
}

} // namespace

QList<Block> parse(const QString& answer)
{
    QList<Block> blocks;
    auto it = blockExpression().globalMatch(answer);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        blocks.append({m.captured(1), m.captured(2)});
    }
    return blocks;
}

bool hasEditMarker(const QString& text)
{
    return text.contains(QStringView(kSearchMarker));
}

std::optional<Span> lineMatch(const QString& snippet, const QString& document)
{
    const QStringView snippetView(snippet);
    QList<QStringView> wanted;
    bool blank = true;
    // Empty pieces are kept: a snippet that ends in a line feed also asks for a blank line after
    // its last text.
    for (QStringView piece : snippetView.split(u'\n')) {
        wanted.append(trimBlanks(piece));
        blank = blank && wanted.last().isEmpty();
    }
    if (blank)
        return std::nullopt;

    const QList<Line> lines = documentLines(document);
    const qsizetype m = wanted.size();
    const qsizetype n = lines.size();
    std::optional<Span> found;
    // A snippet with more lines than the document never enters the loop. After a hit the scan goes
    // on, because a later hit would make the place ambiguous.
    for (qsizetype i = 0; i + m <= n; ++i) {
        bool matches = true;
        for (qsizetype k = 0; k < m && matches; ++k)
            matches = lines[i + k].key == wanted[k];
        if (!matches)
            continue;
        if (found)
            return std::nullopt; // a second place: ambiguous
        // In "<p>\n  a\n</p>" the snippet "a" gives start 4 and length 3: the two spaces are in
        // the span, the line feed is not.
        found = Span{lines[i].start, lines[i + m - 1].end - lines[i].start};
    }
    return found;
}

std::optional<Span> placeOf(const QString& snippet, const QString& document)
{
    // An empty snippet would be found at position 0, so it goes to lineMatch, which refuses blank
    // ones.
    if (!snippet.isEmpty()) {
        const qsizetype first = document.indexOf(snippet);
        if (first >= 0) {
            // Searching from first + 1 also finds overlapping copies: "aa" occurs in "aaa" at 0
            // and 1, so it has no single place.
            if (document.indexOf(snippet, first + 1) >= 0)
                return std::nullopt; // more than one place: the model's meaning is unknown
            return Span{first, snippet.size()};
        }
    }
    return lineMatch(snippet, document);
}

Result apply(const QString& answer, const QString& document)
{
    Result result{document, 0, 0};
    for (const Block& block : parse(answer)) {
        // The span is taken from the text as edited so far and used at once, since a replacement
        // may shift the positions after it.
        if (const auto span = placeOf(block.search, result.html)) {
            result.html.replace(span->start, span->length, block.replace);
            ++result.applied;
        } else {
            ++result.failed;
        }
    }
    return result;
}

QString appliedNote(int applied, int failed, int versionNumber)
{
    QString note = QStringLiteral("Applied ") + QString::number(applied) + QStringLiteral(" edit")
                   + (applied == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (v")
                   + QString::number(versionNumber) + QStringLiteral(").");
    if (failed >= 1)
        note += QStringLiteral(" ") + QString::number(failed) + QStringLiteral(" edit")
                + (failed == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" didn't match and ")
                + (failed == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                + QStringLiteral(" skipped — ask again if something's missing.");
    return note;
}

} // namespace StudioEditBlocks
