// SEARCH/REPLACE edit blocks: parsing, where a snippet applies (exactly, or
// line by line with indentation ignored, and only where it picks out one
// place), applying several blocks in order, and the note of the result.
#include "Model/Studio/StudioEditBlocks.h"

#include <gtest/gtest.h>

using namespace StudioEditBlocks;

namespace {

// An empty `replace` still leaves its own empty line before the end marker, so the block deletes
// the snippet and remains well formed.
QString block(const QString& search, const QString& replace)
{
    return QStringLiteral("<<<<<<< SEARCH\n") + search + QStringLiteral("\n=======\n") + replace
           + QStringLiteral("\n>>>>>>> REPLACE");
}

// Most tests below rely on its layout: nested indentation for the line by line matches, one blank
// line between the paragraphs, and texts that occur once, so that a snippet has a single place.
const QString kDoc = QStringLiteral("<html>\n"
                                    "  <body>\n"
                                    "    <h1>Quarterly review</h1>\n"
                                    "    <p class=\"lede\">Revenue grew.</p>\n"
                                    "\n"
                                    "    <p>Outlook: stable.</p>\n"
                                    "  </body>\n"
                                    "</html>\n");

} // namespace

TEST(StudioEditBlocks, ParsesEveryWellFormedBlockInOrder)
{
    // Two blocks are complete, with prose before them. The third never reaches its end marker and
    // must be left out without spoiling the two before it.
    const QString answer = QStringLiteral("Here you go:\n") + block(QStringLiteral("a\nb"), QStringLiteral("c"))
                           + QStringLiteral("\n\n") + block(QStringLiteral("x"), QString())
                           + QStringLiteral("\n<<<<<<< SEARCH\nunfinished\n=======\nno end marker");
    const QList<Block> blocks = parse(answer);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], (Block{QStringLiteral("a\nb"), QStringLiteral("c")}));
    // An empty replacement is parsed as an empty string; the block is not dropped.
    EXPECT_EQ(blocks[1], (Block{QStringLiteral("x"), QString()}));

    // Markers must sit on lines of their own, exactly as written.
    EXPECT_TRUE(parse(QStringLiteral("<<<<<<< SEARCH a\n=======\nb\n>>>>>>> REPLACE")).isEmpty());
    // Six angle brackets instead of seven are no marker.
    EXPECT_TRUE(parse(QStringLiteral("<<<<<< SEARCH\na\n=======\nb\n>>>>>>> REPLACE")).isEmpty());
    // `hasEditMarker` is looser than `parse`: it finds the marker in the middle of a line too, so
    // it can be true for an answer that yields no blocks.
    EXPECT_TRUE(hasEditMarker(QStringLiteral("x <<<<<<< SEARCH")));
    EXPECT_FALSE(hasEditMarker(QStringLiteral("<<<<<< SEARCH")));
}

TEST(StudioEditBlocks, WhereASnippetApplies)
{
    // The search text includes the four blanks, so this is column 0 of the heading's line, where a
    // line by line match starts. `lede` below points behind the indentation instead, where an
    // exact match starts.
    const qsizetype h1Line = kDoc.indexOf(QStringLiteral("    <h1>"));
    const qsizetype lede = kDoc.indexOf(QStringLiteral("<p class"));
    // A span is a start and a length. An exact match covers just the snippet, while a line match
    // covers whole lines with their indentation, hence the length from `h1Line` to the end of the
    // lede paragraph. The 11 is the length of "stable." and its closing tag. In the last case the
    // first line and its line feed take 6 characters, and the final line with both blanks another
    // 6.
    struct Case {
        const char* name;
        QString snippet;
        QString document;
        // Nullopt covers both no place and more than one. Text found twice ends the search: the
        // case with one whole-line match doesn't fall back to it. "aa" is found in "aaa" at 0 and
        // at 1.
        std::optional<Span> span;
    } cases[] = {
        {"exact, once", QStringLiteral("<p class=\"lede\">Revenue grew.</p>"), kDoc,
         Span{lede, QStringLiteral("<p class=\"lede\">Revenue grew.</p>").size()}},
        {"indented differently: whole lines from column 0, without the last line feed",
         QStringLiteral("<h1>Quarterly review</h1>\n  <p class=\"lede\">Revenue grew.</p>  "), kDoc,
         Span{h1Line, lede + QStringLiteral("<p class=\"lede\">Revenue grew.</p>").size() - h1Line}},
        {"a blank snippet line meets a blank document line",
         QStringLiteral("<p class=\"lede\">Revenue grew.</p>\n\n<p>Outlook: stable.</p>"), kDoc,
         Span{kDoc.indexOf(QStringLiteral("    <p class")),
              kDoc.indexOf(QStringLiteral("stable.</p>")) + 11 - kDoc.indexOf(QStringLiteral("    <p class"))}},
        {"lines with another line between do not match",
         QStringLiteral("<h1>Quarterly review</h1>\n<p>Outlook: stable.</p>"), kDoc, std::nullopt},
        {"not in the document", QStringLiteral("<h2>Missing</h2>"), kDoc, std::nullopt},
        {"blank snippet", QStringLiteral("  \n\t"), kDoc, std::nullopt},
        {"empty snippet", QString(), kDoc, std::nullopt},
        {"exactly twice: ambiguous, nothing", QStringLiteral("<li>Item</li>"),
         QStringLiteral("<ul><li>Item</li><li>Item</li></ul>"), std::nullopt},
        {"two line matches: ambiguous, nothing", QStringLiteral("<td>0</td>"),
         QStringLiteral("<tr>\n  <td>0</td>\n</tr>\n<tr>\n    <td>0</td>\n</tr>"), std::nullopt},
        {"twice as text, even if once as a whole line: ambiguous, nothing", QStringLiteral("<b>x</b>"),
         QStringLiteral("<b>x</b>y\n  <b>x</b>\n"), std::nullopt},
        {"overlapping occurrences count as two", QStringLiteral("aa"), QStringLiteral("aaa"), std::nullopt},
        {"snippet longer than the document", QStringLiteral("a\nb\nc"), QStringLiteral("a\nb"), std::nullopt},
        {"a final line without a line feed", QStringLiteral("  last"), QStringLiteral("first\n last "),
         Span{6, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeOf(c.snippet, c.document), c.span) << c.name;
    }
}

TEST(StudioEditBlocks, AppliesBlocksInOrderEachOnTheResultOfTheOnesBefore)
{
    // A result holds the html, the applied and the failed count. In the indentation case the match
    // starts at column 0, so the new heading loses its four blanks unless the replacement brings
    // its own. In the list case the first snippet fits only the first item, since the second is
    // followed by the end of the list; once that item reads "One", the plain item snippet has one
    // place left. A marker without a block counts neither as applied nor as failed.
    struct Case {
        const char* name;
        QString answer;
        QString document;
        Result result;
    } cases[] = {
        {"exact", block(QStringLiteral("Revenue grew."), QStringLiteral("Revenue grew 12%.")), kDoc,
         {QString(kDoc).replace(QStringLiteral("Revenue grew."), QStringLiteral("Revenue grew 12%.")), 1, 0}},
        {"indent-tolerant: the first line's indentation goes with it",
         block(QStringLiteral("      <h1>Quarterly review</h1>"), QStringLiteral("<h1>Q3 review</h1>")), kDoc,
         {QString(kDoc).replace(QStringLiteral("    <h1>Quarterly review</h1>"), QStringLiteral("<h1>Q3 review</h1>")),
          1, 0}},
        {"no match", block(QStringLiteral("<h2>Missing</h2>"), QStringLiteral("x")), kDoc, {kDoc, 0, 1}},
        {"two matches: skipped rather than guessed",
         block(QStringLiteral("<li>Item</li>"), QStringLiteral("<li>First</li>")),
         QStringLiteral("<ul><li>Item</li><li>Item</li></ul>"),
         {QStringLiteral("<ul><li>Item</li><li>Item</li></ul>"), 0, 1}},
        {"a later block sees the earlier edit",
         block(QStringLiteral("grew."), QStringLiteral("grew fast.")) + QStringLiteral("\n")
             + block(QStringLiteral("grew fast."), QStringLiteral("soared.")),
         kDoc, {QString(kDoc).replace(QStringLiteral("grew."), QStringLiteral("soared.")), 2, 0}},
        {"an earlier edit can make a later snippet unique",
         block(QStringLiteral("<li>Item</li><li>"), QStringLiteral("<li>One</li><li>")) + QStringLiteral("\n")
             + block(QStringLiteral("<li>Item</li>"), QStringLiteral("<li>Two</li>")),
         QStringLiteral("<ul><li>Item</li><li>Item</li></ul>"), {QStringLiteral("<ul><li>One</li><li>Two</li></ul>"), 2, 0}},
        {"markers without a well-formed block", QStringLiteral("<<<<<<< SEARCH\nRevenue grew.\n======="), kDoc,
         {kDoc, 0, 0}},
        {"deleting a snippet", block(QStringLiteral("\n    <p>Outlook: stable.</p>"), QString()), kDoc,
         {QString(kDoc).remove(QStringLiteral("\n    <p>Outlook: stable.</p>")), 1, 0}},
    };
    for (const Case& c : cases) {
        // When nothing applies, the html must come back equal to the document passed in.
        const Result r = apply(c.answer, c.document);
        EXPECT_EQ(r.applied, c.result.applied) << c.name;
        EXPECT_EQ(r.failed, c.result.failed) << c.name;
        EXPECT_EQ(r.html, c.result.html) << c.name;
    }
}

TEST(StudioEditBlocks, TwoOfThreeAppliedAndTheNoteSaysSo)
{
    // The block that fails stands in the middle, so the third one shows that a failure doesn't
    // stop the blocks after it.
    const QString answer = block(QStringLiteral("<h1>Quarterly review</h1>"), QStringLiteral("<h1>Q3</h1>"))
                           + QStringLiteral("\n") + block(QStringLiteral("<h2>Not there</h2>"), QStringLiteral("x"))
                           + QStringLiteral("\n") + block(QStringLiteral("stable."), QStringLiteral("bright."));
    const Result r = apply(answer, kDoc);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(r.html.contains(QStringLiteral("<h1>Q3</h1>")));
    EXPECT_TRUE(r.html.contains(QStringLiteral("Outlook: bright.")));
    // `appliedNote` prints the version it is given: 5 gives v5, with no step up to the next
    // number.
    EXPECT_EQ(appliedNote(r.applied, r.failed, 5),
              QStringLiteral("Applied 2 edits (v5). 1 edit didn't match and was skipped — ask again if something's "
                             "missing."));
}

TEST(StudioEditBlocks, NoteCountsInSingularAndPlural)
{
    // The two counts choose their wording separately: 1 applied and 2 failed gives "1 edit" beside
    // "2 edits" and "were". With 0 failed the second sentence is left out.
    struct Case {
        int applied, failed, version;
        QString note;
    } cases[] = {
        {1, 0, 2, QStringLiteral("Applied 1 edit (v2).")},
        {3, 0, 10, QStringLiteral("Applied 3 edits (v10).")},
        {1, 2, 4, QStringLiteral("Applied 1 edit (v4). 2 edits didn't match and were skipped — ask again if "
                                 "something's missing.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appliedNote(c.applied, c.failed, c.version), c.note);
}

TEST(StudioEditBlocks, LargeDocumentsAndAnswersParseAndApply)
{
    // Lazy runs over hundreds of kilobytes must neither stall nor overflow.
    QString doc = QStringLiteral("<html><body>\n");
    // The placeholder stands twice in the template and one `arg` call fills both, so each
    // paragraph has its number in the id and in the text and occurs only once.
    for (int i = 0; i < 6000; ++i)
        doc += QStringLiteral("  <p id=\"p%1\">Paragraph number %1 with some filler text.</p>\n").arg(i);
    doc += QStringLiteral("</body></html>\n");
    // Guards the test itself: with a shorter filler text the document might no longer be large
    // enough to prove anything.
    ASSERT_GT(doc.size(), 300000);
    const QString bigReplacement = QString(200000, u'z');
    const QString last = QStringLiteral("<p id=\"p5999\">Paragraph number 5999 with some filler text.</p>");
    const QString first = QStringLiteral("<p id=\"p0\">Paragraph number 0 with some filler text.</p>");
    // The last paragraph is replaced first, so the second block has to be found in a document that
    // has already grown by almost 200,000 characters.
    const QString answer = block(last, bigReplacement) + QStringLiteral("\n") + block(first, QStringLiteral("<p>first</p>"));
    const Result r = apply(answer, doc);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(r.failed, 0);
    // Compared inside `EXPECT_TRUE` because `EXPECT_EQ` would print both documents, hundreds of
    // kilobytes each, on a failure.
    EXPECT_TRUE(r.html == QString(doc).replace(last, bigReplacement).replace(first, QStringLiteral("<p>first</p>")));
}
