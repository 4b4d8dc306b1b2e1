// Premade pages: the skeleton of an empty document, where the page goes in an
// existing one, the base stylesheet it keeps or gains, and the version notes.
#include "Model/Studio/StudioScaffold.h"
#include "Model/Studio/StudioTemplatePage.h"
#include "tests/Studio/StudioStateFixture.h"

namespace {

// A fixed date, given to both the insertion and the expected markup, keeps the string comparisons
// the same on whatever day the tests run.
const QDate day(2026, 3, 14);

// The document name, page size and anything else in the input keep their defaults, which is why
// the expected pages are built with no brand and an empty name.
StudioTemplatePage::Input input(const QString& html, const QString& id)
{
    StudioTemplatePage::Input in;
    in.html = html;
    in.templateID = id;
    in.today = day;
    return in;
}

} // namespace

TEST(StudioTemplatePage, EmptyDocumentBecomesTheSkeletonAroundThePage)
{
    const StudioPageSpec a4{794, 1123, "A4"};
    // The document's name is text in the page's title, whatever it holds.
    const struct {
        QString name;
        QString title;
    } cases[] = {
        {QString(), "Untitled document"},
        {"Field report", "Field report"},
        {"Q&A </title><script>alert(1)</script>", "Q&amp;A &lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const auto& [name, title] : cases) {
        SCOPED_TRACE(name.toStdString());
        StudioTemplatePage::Input in = input({}, "cover");
        in.docName = name;
        in.page = a4;
        const std::optional<StudioTemplatePage::Output> out = StudioTemplatePage::insert(in);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->templateName, "Cover");
        // The stylesheet and the page come from StudioScaffold itself, so this checks the frame
        // around them and their order, not their content. The title is the escaped text, while
        // pageMarkup() is given the raw name.
        const QString expected =
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title
            + "</title>\n<style id=\"korvane-base\">\n" + StudioScaffold::css(nullptr, a4)
            + "\n</style>\n<style></style>\n</head>\n<body>\n"
            + StudioScaffold::pageMarkup("cover", nullptr, name, day) + "\n</body>\n</html>";
        EXPECT_EQ(out->html, expected);
    }
}

TEST(StudioTemplatePage, PageGoesBeforeTheLastClosingBodyTag)
{
    const QString page = StudioScaffold::pageMarkup("section", nullptr, {}, day);
    // The base block is already there, so the insertion adds no stylesheet and the results can be
    // compared as exact strings.
    const QString head = "<html><head><style id=\"korvane-base\">x</style></head>";
    struct Case {
        const char* what;
        QString html;
        QString expected;
    };
    // The page goes in front of the last closing tag, followed by a line break, and the tag keeps
    // its spelling. Without such a tag the page goes to the very end, with no line break.
    const QList<Case> cases = {
        {"lower case", head + "<body><p>a</p></body></html>", head + "<body><p>a</p>" + page + "\n</body></html>"},
        {"capitals", head + "<BODY><p>a</p></BODY></HTML>", head + "<BODY><p>a</p>" + page + "\n</BODY></HTML>"},
        {"two closing tags", head + "<body>a</body><body>b</body>", head + "<body>a</body><body>b" + page + "\n</body>"},
        {"no closing tag", head + "<body><p>a</p>", head + "<body><p>a</p>" + page},
    };
    for (const Case& c : cases) {
        const std::optional<StudioTemplatePage::Output> out = StudioTemplatePage::insert(input(c.html, "section"));
        ASSERT_TRUE(out.has_value()) << c.what;
        EXPECT_EQ(out->html, c.expected) << c.what;
    }
}

TEST(StudioTemplatePage, CoverAndTitleSlideGoFirst)
{
    const QString head = "<html><head><style id=\"korvane-base\">x</style></head>";
    const QString data = StudioScaffold::pageMarkup("table", nullptr, {}, day);
    struct Case {
        const char* id;
        QString html;
        QString before; // what the new page must come before
    };
    // The body tag may have capitals or attributes. The last case has no body tag at all, and the
    // cover must still come before the existing content.
    const QList<Case> cases = {
        {"cover", head + "<body>\n" + data + "\n</body></html>", data},
        {"cover", head + "<BODY class=\"doc\">" + data + "</BODY>", data},
        {"slide-title", head + "<body>" + data + "</body>", data},
        {"cover", "<div class=\"page\">a</div>", "<div class=\"page\">a</div>"},
    };
    for (const Case& c : cases) {
        const std::optional<StudioTemplatePage::Output> out = StudioTemplatePage::insert(input(c.html, c.id));
        ASSERT_TRUE(out.has_value()) << c.id;
        const QString page = StudioScaffold::pageMarkup(c.id, nullptr, {}, day);
        const qsizetype at = out->html.indexOf(page);
        // indexOf() gives -1 when the page is absent, and -1 would pass the comparison below, so
        // absence is ruled out first.
        ASSERT_GE(at, 0) << c.id;
        EXPECT_LT(at, out->html.indexOf(c.before)) << c.id << " in " << out->html.toStdString();
        EXPECT_EQ(out->html.count(page), 1) << c.id;
    }
    // A data page added after a cover still goes last.
    const auto cover = StudioTemplatePage::insert(input(head + "<body></body>", "cover"));
    ASSERT_TRUE(cover.has_value());
    // The second insertion works on the output of the first, so the order of the two pages shows
    // that only the cover moves to the front.
    const auto both = StudioTemplatePage::insert(input(cover->html, "table"));
    ASSERT_TRUE(both.has_value());
    EXPECT_LT(both->html.indexOf(StudioScaffold::pageMarkup("cover", nullptr, {}, day)), both->html.indexOf(data));
}

TEST(StudioTemplatePage, DocumentWithoutTheBaseBlockGainsIt)
{
    // A document from elsewhere, with a head but without the base block that the inserted page's
    // styles rely on.
    const QString pasted = "<html><head><title>t</title></head><body><p>mine</p></body></html>";
    const std::optional<StudioTemplatePage::Output> out = StudioTemplatePage::insert(input(pasted, "kpi"));
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->html.contains("<style id=\"korvane-base\">"));
    EXPECT_TRUE(out->html.contains(StudioScaffold::pageMarkup("kpi", nullptr, {}, day) + "\n</body>"));
    EXPECT_EQ(out->templateName, "KPI dashboard");
}

TEST(StudioTemplatePage, EveryTemplateIsFoundByItsExactId)
{
    // The loop runs over the scaffold's own list, so a template added there is covered without a
    // change here.
    for (const StudioScaffold::PageTemplate& t : StudioScaffold::templates())
        EXPECT_TRUE(StudioTemplatePage::insert(input({}, t.id)).has_value()) << t.id.toStdString();
    // The id must match exactly: another case, a trailing space, an empty id and an unknown one
    // all give no result.
    for (const char* id : {"Cover", "cover ", "", "page"})
        EXPECT_FALSE(StudioTemplatePage::insert(input({}, id)).has_value()) << id;
    EXPECT_EQ(StudioTemplatePage::note("KPI dashboard", 3), "Added a KPI dashboard page (v3).");
}

using TemplateInsert = StudioStateTest;

TEST_F(TemplateInsert, EachInsertionIsOneVersion)
{
    st->insertTemplatePage("cover");
    ASSERT_EQ(st->versions().size(), 1);
    EXPECT_EQ(st->versionNotes(), QStringList{"Added a Cover page (v1)."});
    EXPECT_EQ(st->messageList().last().text, "Added a Cover page (v1).");
    EXPECT_TRUE(st->html().startsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Untitled "
                                      "document</title>"));
    // The insertion goes through the same save as a push, so the file exists without a call to
    // persist().
    EXPECT_EQ(versionFileNames(), QStringList{"v001.html"}); // saved at once

    // "Cover" is the name shown to the user, while the id is "cover".
    st->insertTemplatePage("Cover"); // not an id: nothing happens
    EXPECT_EQ(st->versions().size(), 1);

    st->insertTemplatePage("kpi");
    ASSERT_EQ(st->versions().size(), 2);
    EXPECT_EQ(st->versionNotes().last(), "Added a KPI dashboard page (v2).");
    // section() returns what stands before the first closing body tag. The new version starting
    // with it shows that the cover page was left as it was and the new page came after it.
    EXPECT_TRUE(st->html().startsWith(st->versions().first().section("</body>", 0, 0)));
    EXPECT_TRUE(st->html().contains(StudioScaffold::pageMarkup("kpi", nullptr, {}) + "\n</body>"));
}

TEST_F(TemplateInsert, AnOlderVersionOnShowTakesThePage)
{
    pushVersions(3);
    // With v1 on show out of three versions, the page is added to v1's text, and the result takes
    // the place of v2 and v3.
    st->showVersion(0);
    st->insertTemplatePage("table");
    // The push replaces the versions after the one on show (see pushVersion),
    // so the note names the version it becomes.
    ASSERT_EQ(st->versions().size(), 2);
    // The version on show is a bare fragment with no head or body, and it still comes first: what
    // the insertion adds stands behind it.
    EXPECT_TRUE(st->html().startsWith("<p>1</p>"));
    EXPECT_TRUE(st->html().contains("class=\"page"));
    EXPECT_EQ(st->versionNotes().last(), "Added a Data table page (v2).");
}
