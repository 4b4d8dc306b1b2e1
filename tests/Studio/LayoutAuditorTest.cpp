/*
 * Runs LayoutAuditor on HTML documents with known pixel heights and compares its findings word for
 * word. Most pages are filled to 1000 px and end with the element under test, so its height
 * decides how far it reaches past the content's end at 1059 or the page edge at 1123. Answers come
 * through a callback, which auditAndWait turns into a returned list. An auditor runs one audit at
 * a time, so a test waits for each answer unless the overlap is what it checks.
 */
#include "Model/Studio/LayoutAuditor.h"

#include "Model/Studio/StudioScaffold.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Long enough for any audit here; only guards against a hang.
constexpr int kAuditHangGuardMs = 60000;

const QString kZone = QStringLiteral(" into the bottom margin/footer zone");

// A scaffolded document (document mode: 794 × 1123 pages, 64 px of bottom
// padding, so the content ends at 1059) with these pages' contents, each
// page carrying the scaffold's running header and footer.
QString scaffoldDocument(const QStringList& pages)
{
    QString body;
    for (const QString& content : pages)
        body += QStringLiteral("<div class=\"page\">\n"
                               "<div class=\"page-header\"><span>Annual report</span><span>Brand</span></div>\n"
                               "<div class=\"page-footer\"><span>Annual report</span><span>Page</span></div>\n")
            + content + QStringLiteral("</div>\n");
    return StudioScaffold::inject(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                                                 "<title>Annual report</title></head><body>\n")
                                  + body + QStringLiteral("</body></html>"));
}

// Content that fills the page's content box down to 1000 px from the page's
// top (the content box ends at 1059), then `last`: an element `h` px high
// ends at 1000 + h. The filler is a tall block, so a single page holding it
// must still be taken as the page, not as a wrapper around it.
QString spacerThen(const QString& last)
{
    return QStringLiteral("<div style=\"height:936px\"></div>\n") + last;
}

QString paragraph(int height, const QString& text)
{
    // The zero margin keeps the paragraph starting right at the end of the spacer, and hidden
    // overflow keeps long text from reaching below the set height. The text goes in unescaped, so
    // it is read as HTML.
    return QStringLiteral("<p style=\"margin:0;height:%1px;overflow:hidden\">%2</p>\n").arg(height).arg(text);
}

QStringList auditAndWait(LayoutAuditor& auditor, const QString& html)
{
    bool done = false;
    // The placeholder tells an auditor that never answered from one that answered with an empty
    // list.
    QStringList findings {QStringLiteral("not answered")};
    auditor.audit(html, [&](QStringList list) {
        done = true;
        findings = list;
    });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return no value and can't be used
    // in a function that returns a list.
    EXPECT_TRUE(waitUntil([&] { return done; }, kAuditHangGuardMs));
    return findings;
}

// gtest builds a new fixture for each test, so the cases within a test share an auditor, but its
// options and pending state don't carry over to another test.
class LayoutAuditorTest : public ::testing::Test {
protected:
    LayoutAuditor m_auditor;
};

} // namespace

TEST_F(LayoutAuditorTest, ReportsWhatRunsIntoTheFooterBand)
{
    const QString longText = QStringLiteral("Revenue grew in every region except the north, where a late "
                                            "harvest held sales back until the final quarter.");
    // The # of the fill colour is written %23, since a bare # would start the URL's fragment.
    // Block display avoids the gap that an inline image leaves beneath it, so the box ends at
    // 1113.
    const QString image = QStringLiteral(
        "<img alt=\"\" style=\"display:block;width:240px;height:113px\" src=\"data:image/svg+xml,"
        "%3Csvg xmlns='http://www.w3.org/2000/svg' width='240' height='113'%3E%3Crect width='240' height='113' "
        "fill='%23888'/%3E%3C/svg%3E\">\n");
    struct Case {
        const char* name;
        QString content;
        // Labels are cut by UTF-16 units: after 59 letters the emoji would take units 60 and 61,
        // so it is dropped whole. An element without text is named by its tag.
        QStringList findings;
    };
    // A height of 113 ends at 1113, which is 54 px below 1059 but still on the page; 135 ends at
    // 1135, 76 px below and 12 px past the edge. Small overshoots are tolerated: 4 px into the
    // band gives no finding but 5 px does, and 2 px past the edge adds no note. In the card the
    // paragraph ends at 1000 + 10 + 83 = 1093, and it is reported with its own 34 px instead of
    // the card, which ends at 1103.
    const Case cases[] = {
        {"ends 10 px above the edge", spacerThen(paragraph(113, QStringLiteral("Closing remarks"))),
         {QStringLiteral("Page 1: \"Closing remarks\" extends 54px") + kZone}},
        {"ends 12 px past the edge", spacerThen(paragraph(135, QStringLiteral("Closing remarks"))),
         {QStringLiteral("Page 1: \"Closing remarks\" extends 76px") + kZone
          + QStringLiteral(" (and 12px past the page edge)")}},
        {"ends 2 px past the edge", spacerThen(paragraph(125, QStringLiteral("Closing remarks"))),
         {QStringLiteral("Page 1: \"Closing remarks\" extends 66px") + kZone}},
        {"4 px into the band", spacerThen(paragraph(63, QStringLiteral("Closing remarks"))), {}},
        {"5 px into the band", spacerThen(paragraph(64, QStringLiteral("Closing remarks"))),
         {QStringLiteral("Page 1: \"Closing remarks\" extends 5px") + kZone}},
        {"paragraph inside a card",
         spacerThen(QStringLiteral("<div class=\"card\" style=\"padding:10px;background:#eee\">")
                             + paragraph(83, QStringLiteral("Inside the card")) + QStringLiteral("</div>")),
         {QStringLiteral("Page 1: \"Inside the card\" extends 34px") + kZone}},
        {"text cut to 60 units", spacerThen(paragraph(113, longText)),
         {QStringLiteral("Page 1: \"") + longText.left(60) + QStringLiteral("\" extends 54px") + kZone}},
        {"white space collapsed",
         spacerThen(paragraph(113, QStringLiteral("\n   Closing\n\n   remarks   "))),
         {QStringLiteral("Page 1: \"Closing remarks\" extends 54px") + kZone}},
        {"character not split at the cut",
         spacerThen(paragraph(113, QString(59, QLatin1Char('a')) + QStringLiteral("\U0001F600 and more"))),
         {QStringLiteral("Page 1: \"") + QString(59, QLatin1Char('a')) + QStringLiteral("\" extends 54px") + kZone}},
        {"only white space inside", spacerThen(QStringLiteral("<div style=\"height:113px\">  \n  </div>")),
         {QStringLiteral("Page 1: \"DIV\" extends 54px") + kZone}},
        {"image without text", spacerThen(image),
         {QStringLiteral("Page 1: \"IMG\" extends 54px") + kZone}},
        {"hidden and undisplayed blocks",
         spacerThen(QStringLiteral("<p style=\"margin:0;height:113px;visibility:hidden\">Hidden</p>"))
             + QStringLiteral("<p style=\"display:none;height:900px\">Not shown</p>"),
         {}},
        {"footers, placed or not, and what they hold",
         spacerThen(QStringLiteral("<div class=\"page-footer\" style=\"position:static;height:113px\">"
                                   "<p style=\"margin:0;height:113px\">Footnote</p></div>"))
             + QStringLiteral("<div class=\"Running-Title\" style=\"height:30px\">Running title</div>")
             + QStringLiteral("<div style=\"position:absolute;left:48px;bottom:4px;height:40px\">Folio</div>"),
         {}},
        {"fits", spacerThen(paragraph(49, QStringLiteral("Closing remarks"))), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(auditAndWait(m_auditor, scaffoldDocument({c.content})), c.findings);
        // The auditor must be free again here, or the next case would get the empty answer of an
        // overlapping audit.
        EXPECT_FALSE(m_auditor.isPending());
    }
}

TEST_F(LayoutAuditorTest, LooksAtTheFirstPagesOnly)
{
    const QString overflowing = spacerThen(paragraph(113, QStringLiteral("Closing remarks")));
    const QString fitting = spacerThen(paragraph(20, QStringLiteral("Closing remarks")));

    // Forty overflowing pages: eight findings, from the first eight pages.
    const QStringList findings = auditAndWait(m_auditor, scaffoldDocument(QStringList(40, overflowing)));
    QStringList want;
    for (int page = 1; page <= 8; ++page)
        want << QStringLiteral("Page %1: \"Closing remarks\" extends 54px").arg(page) + kZone;
    EXPECT_EQ(findings, want);

    // Overflow from page 31 on is not looked at.
    QStringList pages(30, fitting);
    // These pages overflow by the same 54 px as the ones above, so an empty list can only come
    // from the page limit.
    pages += QStringList(10, overflowing);
    EXPECT_EQ(auditAndWait(m_auditor, scaffoldDocument(pages)), QStringList());

    // Pages inside one wrapper are pages too; page numbers count from it.
    const QString wrapped = QStringLiteral(
        "<!doctype html><html><head><style>body{margin:0}"
        ".sheet{height:600px;padding-bottom:50px;box-sizing:border-box}</style></head><body><main>"
        "<div class=\"sheet\"><p style=\"margin:0;height:100px\">Fits on the first sheet</p></div>"
        "<div class=\"sheet\"><div style=\"height:540px\"></div><p style=\"margin:0;height:80px\">Spills</p></div>"
        "</main></body></html>");
    // With border-box the 50 px of padding lie inside the 600 px sheet, so its content ends at
    // 550. The second sheet's text ends at 540 + 80 = 620: 70 px into the band and 20 px past the
    // sheet. The limits thus follow the page's own measures, not the scaffold's.
    EXPECT_EQ(auditAndWait(m_auditor, wrapped),
              QStringList({QStringLiteral("Page 2: \"Spills\" extends 70px") + kZone
                           + QStringLiteral(" (and 20px past the page edge)")}));
}

TEST_F(LayoutAuditorTest, AnswersNothingAtOnceWhenItCannotAudit)
{
    // 200 characters: too short to be a document.
    QString shortHtml = QStringLiteral("<html><body><p style=\"height:5000px\">x</p></body></html>");
    shortHtml += QString(200 - shortHtml.size(), QLatin1Char(' '));
    ASSERT_EQ(shortHtml.size(), 200);
    bool answered = false;
    QStringList findings {QStringLiteral("not answered")};
    m_auditor.audit(shortHtml, [&](QStringList list) {
        answered = true;
        findings = list;
    });
    // Checked without waiting: the callback has to run inside audit() itself.
    EXPECT_TRUE(answered);
    EXPECT_EQ(findings, QStringList());
    EXPECT_FALSE(m_auditor.isPending());

    // A second audit while one is pending: nothing, and the first one is not
    // disturbed.
    const QString overflowing
        = scaffoldDocument({spacerThen(paragraph(113, QStringLiteral("Closing remarks")))});
    bool firstDone = false;
    QStringList first;
    m_auditor.audit(overflowing, [&](QStringList list) {
        firstDone = true;
        first = list;
    });
    ASSERT_TRUE(m_auditor.isPending());
    bool secondDone = false;
    QStringList second {QStringLiteral("not answered")};
    m_auditor.audit(overflowing, [&](QStringList list) {
        secondDone = true;
        second = list;
    });
    EXPECT_TRUE(secondDone);
    // This document does overflow, so the empty list means the audit was turned down, not that the
    // page fits.
    EXPECT_EQ(second, QStringList());
    ASSERT_TRUE(waitUntil([&] { return firstDone; }, kAuditHangGuardMs));
    EXPECT_EQ(first, QStringList({QStringLiteral("Page 1: \"Closing remarks\" extends 54px") + kZone}));
}

TEST_F(LayoutAuditorTest, AuditCutOffBeforeItsResultNeverAnswersTheNextOne)
{
    // The cut-off comes before the document is measured: no findings.
    m_auditor.setOptions({std::chrono::milliseconds(100), std::chrono::milliseconds(1500)});
    const QString first
        = scaffoldDocument({spacerThen(paragraph(113, QStringLiteral("First document")))});
    // Measured in full, this document would give a 54 px finding. A cut-off audit still calls
    // back, with an empty list.
    EXPECT_EQ(auditAndWait(m_auditor, first), QStringList());

    // The next audit gets its own document's findings, however late the
    // first one's page would have answered.
    m_auditor.setOptions({std::chrono::milliseconds(12000), std::chrono::milliseconds(2000)});
    // Text and height both differ from the first document, so a stale answer would show up as
    // "First document" with 54px.
    const QString second
        = scaffoldDocument({spacerThen(paragraph(135, QStringLiteral("Second document")))});
    EXPECT_EQ(auditAndWait(m_auditor, second),
              QStringList({QStringLiteral("Page 1: \"Second document\" extends 76px") + kZone
                           + QStringLiteral(" (and 12px past the page edge)")}));
}

TEST(LayoutAuditorParts, ScriptResultIsReadAsAnArrayOfTexts)
{
    struct Case {
        const char* name;
        QVariant value;
        QStringList findings;
    };
    // Only a string holding a JSON array of strings gives findings. One wrong entry discards the
    // whole array, so the number 2 also costs the valid "Page 1: a". A QVariantList with the right
    // text is refused too.
    const Case cases[] = {
        {"texts", QStringLiteral("[\"Page 1: a\",\"Page 2: b\"]"), {QStringLiteral("Page 1: a"), QStringLiteral("Page 2: b")}},
        {"empty array", QStringLiteral("[]"), {}},
        {"a number among the texts", QStringLiteral("[\"Page 1: a\",2]"), {}},
        {"object", QStringLiteral("{\"a\":\"b\"}"), {}},
        {"not JSON", QStringLiteral("Page 1: a"), {}},
        {"not text", QVariant(QVariantList {QStringLiteral("Page 1: a")}), {}},
        {"nothing", QVariant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutAuditor::parseFindings(c.value), c.findings);
    }
}
