// Streamed drafts (the progress line, the live draft and its throttle) and
// what a complete answer becomes (edits, a new or rewritten document, or a
// reply).
#include "Model/Studio/StudioDrafts.h"

#include <gtest/gtest.h>

using namespace StudioDrafts;

namespace {

// The locale is fixed so that the expected digit grouping, 12,480 with a comma, doesn't depend on
// the machine the test runs on.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Builds one complete block with each marker on a line of its own. An empty `replace` leaves an
// empty line between the last two markers, which still makes a well-formed block.
QString edit(const QString& search, const QString& replace)
{
    return QStringLiteral("<<<<<<< SEARCH\n") + search + QStringLiteral("\n=======\n") + replace
           + QStringLiteral("\n>>>>>>> REPLACE");
}

// A document whose head holds `head` and whose body text after "<body" has
// exactly `bodyTail` characters.
QString documentWithHead(const QString& head, int bodyTail)
{
    const QString open = QStringLiteral("<!DOCTYPE html>\n<html><head>") + head + QStringLiteral("</head>");
    const QString tail = QStringLiteral("><p>");
    const QString close = QStringLiteral("</p></body></html>");
    // The filler takes what the fixed parts leave: `tail` has 4 characters and `close` 18, so a
    // `bodyTail` of 400 gives 378 x's. Below 22 the filler would be empty and the result longer
    // than asked for.
    const int fill = bodyTail - int(tail.size()) - int(close.size());
    return open + QStringLiteral("<body") + tail + QString(fill, u'x') + close;
}

StudioPageSpec a4Page()
{
    return {794, 1123, QStringLiteral("A4")};
}

// The element's id and the comment inside it play different parts in the tests below: an injected
// stylesheet keeps the id but loses the comment, so the comment tells whether injection took
// place.
const QString kMarkerHead = QStringLiteral("<style id=\"korvane-base\">/*KORVANE-BASE*/</style>");

} // namespace

// ---- Progress ----

TEST(StudioDrafts, ProgressLine)
{
    QString combining; // 199 characters in 398 code units
    // Counted in code units, this answer would pass the limit of 200 and read as 398 characters.
    for (int i = 0; i < 199; ++i)
        combining += QStringLiteral("e\u0301");
    // Plain text is counted from 200 characters on; below that the line only says that writing
    // starts. An edit marker switches to the other wording at any length, and then only finished
    // blocks count: an unfinished second block leaves the number at 1, while a block with an empty
    // replacement counts like any other.
    struct Case {
        const char* name;
        QString answer;
        QString progress;
    } cases[] = {
        {"empty", QString(), QStringLiteral("Starting to write…")},
        {"199 characters", QString(199, u'a'), QStringLiteral("Starting to write…")},
        {"200 characters", QString(200, u'a'), QStringLiteral("Writing… 200 characters")},
        {"grouped digits", QString(12480, u'a'), QStringLiteral("Writing… 12,480 characters")},
        {"characters, not code units", combining, QStringLiteral("Starting to write…")},
        {"edits, none complete", QStringLiteral("<<<<<<< SEARCH\n<h1>"), QStringLiteral("Writing targeted edits…")},
        {"edits, one complete and one under way",
         edit(QStringLiteral("a"), QStringLiteral("b")) + QStringLiteral("\n<<<<<<< SEARCH\nc"),
         QStringLiteral("Writing targeted edits… 1 ready")},
        {"edits, two complete",
         edit(QStringLiteral("a"), QStringLiteral("b")) + QStringLiteral("\n") + edit(QStringLiteral("c"), QString()),
         QStringLiteral("Writing targeted edits… 2 ready")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.answer, kEnglish), c.progress) << c.name;
}

// ---- Live draft ----

TEST(StudioDrafts, LiveDraftNeedsADocumentStartAndEnoughBody)
{
    const QString shortHead = QStringLiteral("<title>t</title>");
    // The documents with 400 and 401 characters differ by a single x, so a body must have more
    // than 400 to be shown. The 900 characters of style don't help, because no body tag has
    // arrived yet. An expected draft begins at the document start, and the last case shows that a
    // plain html tag is start enough.
    struct Case {
        const char* name;
        QString answer;
        std::optional<QString> draft;
    } cases[] = {
        {"no document start", QString(2000, u'a'), std::nullopt},
        {"400 characters after <body", documentWithHead(shortHead, 400), std::nullopt},
        {"401 characters after <body", documentWithHead(shortHead, 401), documentWithHead(shortHead, 401)},
        {"no <body yet", QStringLiteral("<html><head><style>") + QString(900, u's'), std::nullopt},
        {"prose before the start is dropped", QStringLiteral("Sure! Here it is:\n") + documentWithHead(shortHead, 500),
         documentWithHead(shortHead, 500)},
        {"lower-case <html> with no doctype",
         QStringLiteral("<html><body>") + QString(500, u'x'),
         QStringLiteral("<html><body>") + QString(500, u'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveDraft(c.answer), c.draft) << c.name;

    // The draft itself must be longer than 300 characters, whatever its body.
    const QString tiny = QStringLiteral("<html><body>") + QString(280, u'x');
    ASSERT_LE(tiny.size(), 300);
    EXPECT_EQ(liveDraft(tiny), std::nullopt);
}

TEST(StudioDrafts, LiveDraftsAreThrottledToOneEvery400Milliseconds)
{
    // The feed reads the time through a reference to `now`, so assigning to it moves the clock
    // without any waiting. Being declared first, `now` also outlives the feed.
    qint64 now = 10'000;
    DraftFeed feed([&now] { return now; });
    const QString doc = documentWithHead(QStringLiteral("<title>t</title>"), 500);

    // The steps share one feed, so their order matters. After the push at 10'050, drafts 300 and
    // 400 ms later are refused and one 401 ms later passes, which also shows that a refused draft
    // doesn't start the wait anew. Had "x" taken the push time at 10'852, the draft one
    // millisecond later would be refused; measured from 10'451 it comes after 402 ms and passes.
    struct Step {
        qint64 at;
        QString answer;
        bool pushes;
    } steps[] = {
        {10'000, QStringLiteral("<html>"), false}, // too short: the clock is not taken
        {10'050, doc, true},                       // the first good draft shows at once
        {10'350, doc + QStringLiteral("a"), false}, // 0.3 s later
        {10'450, doc + QStringLiteral("b"), false}, // exactly 0.4 s later
        {10'451, doc + QStringLiteral("c"), true},  // more than 0.4 s
        {10'852, QStringLiteral("x"), false},        // no draft in it: nothing, and no push time taken
        {10'853, doc + QStringLiteral("d"), true},
    };
    for (const Step& s : steps) {
        // The clock has to be moved before the call, as the feed gets the time of an answer from
        // nowhere else.
        now = s.at;
        const DraftFeed::Update u = feed.feed(s.answer, nullptr, std::nullopt, kEnglish);
        EXPECT_EQ(u.liveHTML.has_value(), s.pushes) << s.at;
        // Without a kit and a marker the draft is not altered, and the answers that push begin
        // with the document, so the whole answer is expected back.
        if (s.pushes)
            EXPECT_EQ(*u.liveHTML, s.answer);
        // The progress line comes with every step, also when the draft is held back or there is
        // none.
        EXPECT_FALSE(u.progress.isEmpty());
    }

    // A new turn shows its first draft at once again.
    feed.restart();
    // Only 10 ms have passed since the last push, so this draft would be refused if `restart` had
    // not cleared the wait.
    now += 10;
    EXPECT_TRUE(feed.feed(doc, nullptr, std::nullopt, kEnglish).liveHTML.has_value());
}

TEST(StudioDrafts, LiveDraftGetsTheBaseStylesheetWhereTheMarkerIs)
{
    // The clock stands still at 0, so the first draft has to pass because nothing was pushed
    // before, not because enough time has gone by.
    DraftFeed feed([] { return qint64(0); });
    BrandKit kit;
    kit.name = QStringLiteral("Acme");
    // This colour is not in the document, so finding it in the result shows that the stylesheet
    // was made with the kit.
    kit.colors = {QStringLiteral("#0b3d91")};
    const QString doc = documentWithHead(kMarkerHead, 600);
    const auto u = feed.feed(doc, &kit, a4Page(), kEnglish);
    ASSERT_TRUE(u.liveHTML.has_value());
    EXPECT_FALSE(u.liveHTML->contains(QStringLiteral("/*KORVANE-BASE*/")));
    // The style element itself stays; its content now starts on a new line, where the marker used
    // to follow the tag directly.
    EXPECT_TRUE(u.liveHTML->contains(QStringLiteral("<style id=\"korvane-base\">\n")));
    EXPECT_TRUE(u.liveHTML->contains(QStringLiteral("#0b3d91")));
    // The body holds 578 x's, 600 less the 22 fixed characters, so a run of 500 shows that the
    // text is still there.
    EXPECT_TRUE(u.liveHTML->contains(QString(500, u'x')));

    // Without the marker the draft is shown as written.
    EXPECT_EQ(withBaseStyle(documentWithHead(QString(), 600), &kit, a4Page()), documentWithHead(QString(), 600));
}

// ---- The document of an answer ----

TEST(StudioDrafts, ExtractsTheDocumentPartOfAnAnswer)
{
    const QString doc = QStringLiteral("<!DOCTYPE html><html><body>Hi</body></html>");
    // The document runs from its first start to the last closing tag, so in the third case the
    // earlier closing tag is passed over and only " end" is cut off. A closing tag that comes
    // before the start counts as none, and the document then runs to the end of the answer without
    // the outer blanks. No start gives nullopt, not an empty string.
    struct Case {
        const char* name;
        QString answer;
        std::optional<QString> document;
    } cases[] = {
        {"only the document", doc, doc},
        {"prose and fences around it", QStringLiteral("Sure! Here is your document:\n```html\n") + doc
                                           + QStringLiteral("\n```\nLet me know what to change."),
         doc},
        {"the last closing tag ends it, any case",
         QStringLiteral("<HTML><body>a</HTML> then <html>b</html> end"),
         QStringLiteral("<HTML><body>a</HTML> then <html>b</html>")},
        {"no closing tag: to the end of the trimmed answer", QStringLiteral("  <html><body>cut off  \n"),
         QStringLiteral("<html><body>cut off")},
        {"a closing tag before the start does not cut the document away",
         QStringLiteral("Use </html> to close.\n<html><body>x"), QStringLiteral("<html><body>x")},
        {"no document start", QStringLiteral("Which audience is this for?"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractHTMLDocument(c.answer), c.document) << c.name;
}

// ---- Resolution ----

TEST(StudioDrafts, ResolvesACompleteAnswer)
{
    using Kind = Resolution::Kind;
    // The base block here is already filled in. The edit case compares the whole document, so a
    // change to that block would show.
    const QString current = QStringLiteral("<!DOCTYPE html>\n<html><head><style id=\"korvane-base\">\nbase\n</style>"
                                           "</head><body>\n  <h1>Review</h1>\n  <p>Outlook: stable.</p>\n</body></html>");
    // Long enough to lift the documents below over the 100 characters up to which an answer is
    // still a reply.
    const QString body = QString(200, u'w');
    const QString plainDoc = QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body>") + body
                             + QStringLiteral("</body></html>");
    const QString markerDoc = QStringLiteral("<!DOCTYPE html><html><head>") + kMarkerHead
                              + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>");
    // The blanks at both ends matter: the text of a reply must be the answer as written, not a
    // trimmed one.
    const QString question = QStringLiteral("  Who is the audience for this?\n");

    // An empty `document` stands for a first build, and only with a document are edit blocks
    // applied. If none of them matches, or the marker never forms a block, the result is a reply
    // with a fixed text instead of the raw answer. The short document has 6 + 87 + 7 = 100
    // characters; it takes more than that to become a version.
    struct Case {
        const char* name;
        QString answer;
        QString document;
        Kind kind;
        QString text;
        // Unset for replies, and for the first build, whose html gets the base stylesheet and so
        // differs from the answer; the next test looks at that.
        std::optional<QString> html; // checked when set
    } cases[] = {
        {"edits, one of two matching", edit(QStringLiteral("<h1>Review</h1>"), QStringLiteral("<h1>Q3</h1>"))
                                           + QStringLiteral("\n") + edit(QStringLiteral("<h2>x</h2>"), QString()),
         current, Kind::Edits,
         QStringLiteral("Applied 1 edit (v4). 1 edit didn't match and was skipped — ask again if something's missing."),
         QString(current).replace(QStringLiteral("<h1>Review</h1>"), QStringLiteral("<h1>Q3</h1>"))},
        {"edits, none matching", edit(QStringLiteral("<h2>x</h2>"), QString()), current, Kind::Reply,
         QStringLiteral("The edits didn't match the current document, so nothing was changed — try rephrasing the "
                        "request."),
         std::nullopt},
        {"edit markers without a well-formed block", QStringLiteral("<<<<<<< SEARCH\n<h1>Review</h1>"), current,
         Kind::Reply,
         QStringLiteral("The edits didn't match the current document, so nothing was changed — try rephrasing the "
                        "request."),
         std::nullopt},
        {"a rewrite without the marker is kept as written", plainDoc, current, Kind::Rewrite,
         QStringLiteral("Rebuilt the document (v4)."), plainDoc},
        {"a first build with prose around the document", QStringLiteral("Sure! Here is your document:\n") + plainDoc
                                                               + QStringLiteral("\nEnjoy."),
         QString(), Kind::NewDocument,
         QStringLiteral("Built the document — it's in the preview. Tell me what to change."), std::nullopt},
        {"a first build that asks back", question, QString(), Kind::Reply, question, std::nullopt},
        {"a revision that answers in prose", question, current, Kind::Reply, question, std::nullopt},
        {"a document of 100 characters is a reply",
         QStringLiteral("<html>") + QString(87, u'a') + QStringLiteral("</html>"), QString(), Kind::Reply,
         QStringLiteral("<html>") + QString(87, u'a') + QStringLiteral("</html>"), std::nullopt},
        {"edit blocks in a first build are not applied", edit(QStringLiteral("a"), QStringLiteral("b")), QString(),
         Kind::Reply, edit(QStringLiteral("a"), QStringLiteral("b")), std::nullopt},
    };
    for (const Case& c : cases) {
        // The 3 is the number of the version before this answer, so the texts of edits and
        // rewrites say v4. The kit is null here, which every kind of answer has to cope with.
        const Resolution r = resolve({c.answer, c.document, 3, nullptr, a4Page()});
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.isVersion(), c.kind != Kind::Reply) << c.name;
        if (c.html)
            EXPECT_EQ(r.html, *c.html) << c.name;
    }
}

TEST(StudioDrafts, BaseStylesheetIsInjectedIntoFirstBuildsAndMarkedRewritesOnly)
{
    BrandKit kit;
    kit.name = QStringLiteral("Acme");
    kit.colors = {QStringLiteral("#0b3d91")};
    const QString body = QString(200, u'w');
    const QString markerDoc = QStringLiteral("<!DOCTYPE html><html><head>") + kMarkerHead
                              + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>");
    const QString plainDoc = QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body>") + body
                             + QStringLiteral("</body></html>");
    // It has no base block, so a kit colour in the rewrite below can't come from the old document.
    const QString current = QStringLiteral("<html><head></head><body>old</body></html>");

    // A first build always gets the base block: in place of the marker, or
    // after <head> when the model left the marker out.
    for (const QString& answer : {markerDoc, plainDoc}) {
        const Resolution r = resolve({answer, QString(), 0, &kit, a4Page()});
        ASSERT_EQ(r.kind, Resolution::Kind::NewDocument);
        // Counted because the marker document already has an element with this id: a stylesheet
        // put beside it instead of in its place would give 2.
        EXPECT_EQ(r.html.count(QStringLiteral("id=\"korvane-base\"")), 1);
        EXPECT_FALSE(r.html.contains(QStringLiteral("/*KORVANE-BASE*/")));
        EXPECT_TRUE(r.html.contains(QStringLiteral("#0b3d91")));
        EXPECT_TRUE(r.html.contains(body));
    }

    // A rewrite is injected only when it carries the marker.
    const Resolution marked = resolve({markerDoc, current, 6, &kit, a4Page()});
    EXPECT_EQ(marked.kind, Resolution::Kind::Rewrite);
    EXPECT_EQ(marked.text, QStringLiteral("Rebuilt the document (v7)."));
    EXPECT_FALSE(marked.html.contains(QStringLiteral("/*KORVANE-BASE*/")));
    EXPECT_TRUE(marked.html.contains(QStringLiteral("#0b3d91")));

    // Edited documents keep the base block they had, marker and all.
    const QString withMarker = QStringLiteral("<html><head>") + kMarkerHead + QStringLiteral("</head><body>old</body></html>");
    const Resolution edited = resolve({edit(QStringLiteral("old"), QStringLiteral("new")), withMarker, 1, &kit, a4Page()});
    EXPECT_EQ(edited.kind, Resolution::Kind::Edits);
    EXPECT_EQ(edited.html, QString(withMarker).replace(QStringLiteral("old"), QStringLiteral("new")));
}

TEST(StudioDrafts, StreamedProgressCountsLikeAFreshCount)
{
    // The feed counts only what each partial added; the line must read as if
    // the whole answer were counted each time, whatever the pieces cut.
    QString answer;
    // Each round is 3 characters in 8 code units: an accented e of 2, an emoji of 5 (two surrogate
    // pairs and a joiner) and a space. In all that makes 450 characters in 1200 units.
    for (int i = 0; i < 150; ++i)
        answer += QStringLiteral("e\u0301👩\u200D💻 ");
    DraftFeed feed([] { return qint64(0); });
    // Steps of 5 against rounds of 8 cut at every offset within a round in turn: before the
    // accent, inside a surrogate pair and on both sides of the joiner. A later piece can thus
    // extend a character already counted, and the total must not rise for it. The last step, 1200,
    // is the whole answer.
    for (qsizetype end = 0; end <= answer.size(); end += 5) {
        const QString partial = answer.left(end);
        ASSERT_EQ(feed.feed(partial, nullptr, std::nullopt, kEnglish).progress, progressText(partial, kEnglish)) << end;
    }
    // The same answer is fed a second time, so a piece that adds nothing must leave the count as
    // it is.
    EXPECT_EQ(feed.feed(answer, nullptr, std::nullopt, kEnglish).progress, QStringLiteral("Writing… 450 characters"));
}
