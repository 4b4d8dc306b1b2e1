// The preview's page texts and scripts: quoting, the chrome and the script
// policy as text, the scroll clamp, picture ids, the print paper and the
// page messages; then the scripts in real offscreen pages (streaming
// rewrite and its scroll rule, harvest, picture edits, page measuring).
#include "Model/Studio/StudioPreviewScripts.h"
#include "Model/Studio/StudioWebView.h"
#include "Platform/Web/OffscreenWeb.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

namespace Scripts = StudioPreviewScripts;

TEST(StudioPreviewText, JsQuotedEscapesQuotesBackslashesAndLineBreaks)
{
    EXPECT_EQ(Scripts::jsQuoted(QStringLiteral("say \"hi\"\\ there\nnow")).value(),
              QStringLiteral("\"say \\\"hi\\\"\\\\ there\\nnow\""));
    EXPECT_EQ(Scripts::jsQuoted(QString()).value(), QStringLiteral("\"\""));
    EXPECT_EQ(Scripts::jsQuoted(QStringLiteral("</script>é")).value(), QStringLiteral("\"</script>é\""));
}

TEST(StudioPreviewText, ChromeGoesBeforeTheHeadEndOrInFront)
{
    const QString plain = QStringLiteral("<html><head><title>t</title></head><body>x</body></html>");
    const QString shown = Scripts::withPreviewChrome(plain);
    const qsizetype style = shown.indexOf(QStringLiteral("<style data-korvane-preview>"));
    const qsizetype script = shown.indexOf(QStringLiteral("<script data-korvane-preview"));
    ASSERT_GT(style, shown.indexOf(QStringLiteral("<title>")));
    EXPECT_GT(script, style);
    EXPECT_LT(script, shown.indexOf(QStringLiteral("</head>")));
    EXPECT_EQ(shown.count(QStringLiteral("</head>")), 1);

    // Capital letters: replaced by a lower-case end tag after the chrome.
    const QString caps = Scripts::withPreviewChrome(QStringLiteral("<HTML><HEAD></HEAD><BODY>x</BODY></HTML>"));
    EXPECT_FALSE(caps.contains(QStringLiteral("</HEAD>")));
    EXPECT_TRUE(caps.startsWith(QStringLiteral("<HTML><HEAD><style data-korvane-preview>")));
    EXPECT_TRUE(caps.endsWith(QStringLiteral("</script></head><BODY>x</BODY></HTML>")));

    // No head: in front of the first character; nothing: nothing.
    EXPECT_TRUE(Scripts::withPreviewChrome(QStringLiteral("<p>x</p>")).startsWith(QStringLiteral("<style data-korvane-preview>")));
    EXPECT_TRUE(Scripts::withPreviewChrome(QStringLiteral("<p>x</p>")).endsWith(QStringLiteral("</script><p>x</p>")));
    EXPECT_EQ(Scripts::withPreviewChrome(QString()), QString());

    // The nonce goes on the chrome's script only.
    const QString withNonce = Scripts::withPreviewChrome(plain, QStringLiteral("abc123"));
    EXPECT_TRUE(withNonce.contains(QStringLiteral("<script data-korvane-preview nonce=\"abc123\">")));
}

TEST(StudioPreviewText, ScriptPolicyOpensTheHead)
{
    const struct {
        const char* page;
        const char* before; // the text right before the policy
    } cases[] = {
        {"<!DOCTYPE html><html><head lang=\"en\"><title>t</title></head></html>", "<head lang=\"en\">"},
        {"<!doctype html><p>no head</p>", "<!doctype html>"},
        {"<p>bare</p>", ""},
    };
    for (const auto& c : cases) {
        const QString page = QString::fromUtf8(c.page);
        const QString out = Scripts::withScriptPolicy(page, QStringLiteral("n0nce"));
        const qsizetype at = out.indexOf(QStringLiteral("<meta data-korvane-preview http-equiv=\"Content-Security-Policy\""));
        ASSERT_GE(at, 0) << c.page;
        EXPECT_EQ(out.left(at), page.left(at)) << c.page;
        EXPECT_TRUE(out.left(at).endsWith(QString::fromUtf8(c.before))) << c.page;
        EXPECT_TRUE(out.contains(QStringLiteral("script-src 'nonce-n0nce'"))) << c.page;
    }
    EXPECT_EQ(Scripts::withScriptPolicy(QString(), QStringLiteral("n")), QString());
}

TEST(StudioPreviewText, ScrollFractionIsClampedAndLandsEightPixelsAbove)
{
    const struct {
        double fraction;
        const char* factor;
    } cases[] = {{0.5, "0.5"}, {1.4, "1"}, {-2, "0"}, {std::nan(""), "0"}, {0.25, "0.25"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Scripts::scrollToFraction(c.fraction),
                  QStringLiteral("window.scrollTo({top: Math.max(0, document.body.scrollHeight * ") + QString::fromUtf8(c.factor)
                      + QStringLiteral(" - 8), behavior: 'smooth'});"))
            << c.fraction;
    }
}

TEST(StudioPreviewText, PictureIdsKeepOnlyLettersAndDigits)
{
    EXPECT_EQ(Scripts::reduceId(QStringLiteral("ctx01734")), QStringLiteral("ctx01734"));
    EXPECT_EQ(Scripts::reduceId(QStringLiteral("li-3")), QStringLiteral("li3"));
    EXPECT_EQ(Scripts::reduceId(QStringLiteral("a\"]'); alert(1); ('")), QStringLiteral("aalert1"));
    EXPECT_EQ(Scripts::reduceId(QStringLiteral("x y")), QStringLiteral("xy"));
    EXPECT_TRUE(Scripts::replaceImage(QStringLiteral("li3"), QStringLiteral("\"data:x\""))
                    .startsWith(QStringLiteral("var el = document.querySelector('img[data-korvane-id=\"li3\"]');")));
}

TEST(StudioPreviewText, PrintPaperFollowsThePageOrUniformBlocks)
{
    const QSizeF a4(794, 1123);
    const struct {
        std::optional<StudioPageSpec> page;
        QVariant shape;
        QSizeF want;
    } cases[] = {
        {StudioPageSpec {1280, 720, QStringLiteral("16:9")}, QStringLiteral("{\"n\":3,\"w\":794,\"h\":1123,\"u\":1}"), {1280, 720}},
        {std::nullopt, QStringLiteral("{\"n\":3,\"w\":794,\"h\":1123,\"u\":1}"), a4},
        {std::nullopt, QStringLiteral("{\"n\":3,\"w\":600,\"h\":800,\"u\":1}"), {600, 800}},
        {std::nullopt, QStringLiteral("{\"n\":1}"), a4},
        {std::nullopt, QStringLiteral("{\"n\":3,\"w\":300,\"h\":900,\"u\":1}"), a4}, // not under 2.5 × width
        {std::nullopt, QStringLiteral("{\"n\":3,\"w\":600,\"h\":800,\"u\":0}"), a4},
        {std::nullopt, QStringLiteral("{\"n\":3,\"w\":7000,\"h\":800,\"u\":1}"), a4},
        {std::nullopt, QStringLiteral("not json"), a4},
        {std::nullopt, QVariant(), a4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scripts::printPageSize(c.page, c.shape), c.want) << c.shape.toString().toStdString();
}

TEST(StudioPreviewText, PictureFilesBecomeDataAddresses)
{
    EXPECT_EQ(Scripts::imageMediaType(QStringLiteral("PNG")).value(), QStringLiteral("image/png"));
    EXPECT_EQ(Scripts::imageMediaType(QStringLiteral("tif")).value(), QStringLiteral("image/tiff"));
    EXPECT_FALSE(Scripts::imageMediaType(QStringLiteral("pdf")));
    EXPECT_FALSE(Scripts::dataUri(QStringLiteral("/nonexistent/a.png")));
}

TEST(StudioPreviewMessages, TheTableTakesTwoTypesWithTextIds)
{
    using Kind = StudioWebView::PageMessage::Kind;
    const auto map = [](QVariant type, QVariant id) {
        QVariantMap m;
        if (type.isValid())
            m.insert(QStringLiteral("type"), type);
        if (id.isValid())
            m.insert(QStringLiteral("id"), id);
        return QVariant(m);
    };
    const struct {
        QVariant body;
        std::optional<Kind> kind;
    } cases[] = {
        {map(QStringLiteral("imageMenu"), QStringLiteral("ctx01")), Kind::imageMenu},
        {map(QStringLiteral("replaceImage"), QStringLiteral("li2")), Kind::replaceImage},
        {map(QStringLiteral("imageMenu"), QVariant()), std::nullopt},
        {map(QStringLiteral("imageMenu"), 7), std::nullopt},
        {map(3, QStringLiteral("ctx01")), std::nullopt},
        {map(QStringLiteral("openFile"), QStringLiteral("/etc/passwd")), std::nullopt},
        {QVariant(QStringLiteral("imageMenu")), std::nullopt},
        {QVariant(QVariantList {QStringLiteral("imageMenu")}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = StudioWebView::decodeMessage(c.body);
        ASSERT_EQ(got.has_value(), c.kind.has_value());
        if (got)
            EXPECT_EQ(got->kind, *c.kind);
    }
}

// ---- The scripts in real pages ----

class StudioPreviewPageTest : public ::testing::Test {
protected:
    std::unique_ptr<OffscreenWeb::Page> page;

    void open(const QString& html, QSize viewport = {900, 700})
    {
        OffscreenWeb::Options options;
        options.viewport = viewport;
        page = std::make_unique<OffscreenWeb::Page>(options);
        std::optional<bool> ok;
        page->load(html.toUtf8(), [&](bool v) { ok = v; });
        ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }, 20000));
        ASSERT_TRUE(*ok);
    }

    QVariant run(const QString& script)
    {
        std::optional<QVariant> out;
        page->run(script, [&](const QVariant& v) { out = v; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 10000)) << script.left(60).toStdString();
        return out.value_or(QVariant());
    }

    QVariant runAsync(const QString& body)
    {
        std::optional<std::optional<QVariant>> out;
        page->runAsync(body, std::chrono::seconds(10), [&](std::optional<QVariant> v) { out = v; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 15000));
        return out && *out ? **out : QVariant();
    }

    QJsonObject measure()
    {
        return QJsonDocument::fromJson(runAsync(Scripts::measurePages()).toString().toUtf8()).object();
    }

    static QString tall(int height, const QString& mark)
    {
        return QStringLiteral("<html><body style=\"margin:0\"><div style=\"height:%1px\">%2</div></body></html>").arg(height).arg(mark);
    }
};

TEST_F(StudioPreviewPageTest, StreamingRewriteFollowsTheEndOnlyForAReaderNearIt)
{
    open(tall(3000, QStringLiteral("first")));
    const QString grown = *Scripts::jsQuoted(tall(4000, QStringLiteral("second")));

    // Within 160 pixels of the end: carried to the new end.
    run(QStringLiteral("window.scrollTo(0, 3000 - window.innerHeight - 100)"));
    run(Scripts::streamingWrite(grown));
    EXPECT_TRUE(run(QStringLiteral("document.body.textContent")).toString().contains(QStringLiteral("second")));
    const int innerHeight = run(QStringLiteral("window.innerHeight")).toInt();
    EXPECT_EQ(run(QStringLiteral("window.scrollY")).toInt(), 4000 - innerHeight);

    // Higher up: the offset stays.
    run(QStringLiteral("window.scrollTo(0, 200)"));
    run(Scripts::streamingWrite(*Scripts::jsQuoted(tall(5000, QStringLiteral("third")))));
    EXPECT_TRUE(run(QStringLiteral("document.body.textContent")).toString().contains(QStringLiteral("third")));
    EXPECT_EQ(run(QStringLiteral("window.scrollY")).toInt(), 200);
}

TEST_F(StudioPreviewPageTest, ChromeCentresPagesAndHarvestLeavesNoPreviewMarkup)
{
    open(Scripts::withPreviewChrome(QStringLiteral(
        "<!DOCTYPE html><html><head><title>Doc</title></head><body style=\"margin:0\">"
        "<section style=\"width:500px;height:400px\"><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" class=\"hero\">"
        "</section><section style=\"width:500px;height:400px\" class=\"page\">two</section></body></html>")));
    // Both 500-pixel sections are pages: centred, the second 18 pixels lower.
    ASSERT_TRUE(waitUntil([&] { return run(QStringLiteral("document.querySelectorAll('.korvane-center').length")).toInt() == 2; }));
    EXPECT_EQ(run(QStringLiteral("getComputedStyle(document.querySelectorAll('section')[1]).marginTop")).toString(),
              QStringLiteral("18px"));
    EXPECT_EQ(run(QStringLiteral("Math.round(document.querySelector('section').getBoundingClientRect().left)")).toInt(),
              (900 - 500) / 2);

    // A right click on the picture names it "ctx…" (the same name the second time).
    run(QStringLiteral("document.querySelector('img').dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))"));
    const QString id = run(QStringLiteral("document.querySelector('img').dataset.korvaneId")).toString();
    EXPECT_TRUE(id.startsWith(QStringLiteral("ctx0"))) << id.toStdString();
    run(QStringLiteral("document.querySelector('img').dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))"));
    EXPECT_EQ(run(QStringLiteral("document.querySelector('img').dataset.korvaneId")).toString(), id);

    const QString harvested = run(Scripts::harvest()).toString();
    EXPECT_TRUE(harvested.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>")));
    for (const char* gone : {"data-korvane-preview", "data-korvane-id", "korvane-center", "class=\"\""})
        EXPECT_FALSE(harvested.contains(QString::fromUtf8(gone))) << gone;
    EXPECT_TRUE(harvested.contains(QStringLiteral("class=\"hero\"")));
    EXPECT_TRUE(harvested.contains(QStringLiteral("class=\"page\"")));
    // The live page keeps its chrome.
    EXPECT_EQ(run(QStringLiteral("document.querySelectorAll('[data-korvane-preview]').length")).toInt(), 2);
}

TEST_F(StudioPreviewPageTest, ALonePageTooWideForTheViewIsNotTakenApartIntoPages)
{
    // One page of a one-page document in a 900-pixel view, with three
    // 600-pixel blocks inside; and a full-width wrapper holding two pages.
    const QString blocks = QStringLiteral("<h1 style=\"width:600px\">Title</h1><p style=\"width:600px\">Text</p>"
                                          "<table style=\"width:600px\"><tr><td>1</td></tr></table>");
    const struct {
        const char* what;
        QString body;
        QString centred; // the tags of the centred elements, in order
    } cases[] = {
        {"a page wider than the view",
         "<section style=\"width:960px;height:1123px\">" + blocks + "</section>", ""},
        {"a page just narrower than the view",
         "<section style=\"width:880px;height:1123px\">" + blocks + "</section>", ""},
        {"a page that fits", "<section style=\"width:794px;height:1123px\">" + blocks + "</section>", "SECTION"},
        {"a full-width wrapper of pages",
         "<main><section style=\"width:500px;height:400px\">a</section>"
         "<section style=\"width:500px;height:400px\">b</section></main>",
         "SECTION SECTION"},
    };
    for (const auto& c : cases) {
        open(Scripts::withPreviewChrome("<!DOCTYPE html><html><head><title>Doc</title></head><body style=\"margin:0\">"
                                        + c.body + "</body></html>"));
        const QString script = QStringLiteral(
            "Array.prototype.map.call(document.querySelectorAll('.korvane-center'), function(e){ return e.tagName; }).join(' ')");
        // The chrome runs on load; give it the same event turn the page had.
        ASSERT_TRUE(waitUntil([&] { return run(QStringLiteral("document.readyState")).toString() == "complete"; }));
        EXPECT_EQ(run(script).toString(), c.centred) << c.what;
    }
}

TEST_F(StudioPreviewPageTest, PictureEditsRemoveWholeFiguresAndPlaceAfterTheBlock)
{
    open(QStringLiteral("<html><body style=\"margin:0\"><p id=\"para\" style=\"height:100px\">text</p>"
                        "<figure><img data-korvane-id=\"li1\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" "
                        "style=\"width:50px;height:50px\"><figcaption>cap</figcaption></figure>"
                        "<img data-korvane-id=\"li2\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"></body></html>"));
    run(Scripts::removeImage(QStringLiteral("li1")));
    EXPECT_EQ(run(QStringLiteral("document.querySelectorAll('figure').length")).toInt(), 0);
    run(Scripts::removeImage(Scripts::reduceId(QStringLiteral("li-2"))));
    EXPECT_EQ(run(QStringLiteral("document.querySelectorAll('img').length")).toInt(), 0);

    const QString uri = QStringLiteral("\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"");
    EXPECT_EQ(run(Scripts::insertImage(20.7, 30.2, uri, QStringLiteral("\"drop.png\""))).toString(), QStringLiteral("inserted"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('para').nextElementSibling.className")).toString(), QStringLiteral("figure"));
    EXPECT_EQ(run(QStringLiteral("document.querySelector('figure img').alt")).toString(), QStringLiteral("drop.png"));
}

TEST_F(StudioPreviewPageTest, MeasuringFindsPagesWrappersAndSlices)
{
    // Three fixed-size pages as body children.
    open(QStringLiteral("<html><body style=\"margin:0\">"
                        "<div style=\"height:1123px\">1</div><div style=\"height:1123px\">2</div><div style=\"height:1123px\">3</div>"
                        "</body></html>"),
         {860, 1200});
    QJsonObject m = measure();
    EXPECT_EQ(m.value("height").toInt(), 3369);
    QJsonArray pages = m.value("pages").toArray();
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].toObject().value("top").toInt(), 1123 * i);
        EXPECT_EQ(pages[i].toObject().value("h").toInt(), 1123);
    }

    // The same pages inside one wrapper.
    open(QStringLiteral("<html><body style=\"margin:0\"><main>"
                        "<div style=\"height:900px\">1</div><div style=\"height:900px\">2</div></main></body></html>"),
         {860, 1200});
    pages = measure().value("pages").toArray();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].toObject().value("top").toInt(), 900);

    // No page-like blocks: slices 1.3 × 860 = 1118 tall, the last shorter.
    open(QStringLiteral("<html><body style=\"margin:0\"><p style=\"margin:0;height:5000px\">long</p>"
                        "<p style=\"margin:0;height:0\"></p></body></html>"),
         {860, 1200});
    m = measure();
    pages = m.value("pages").toArray();
    ASSERT_EQ(pages.size(), 5);
    EXPECT_EQ(pages[1].toObject().value("top").toInt(), 1118);
    EXPECT_EQ(pages[4].toObject().value("h").toInt(), 5000 - 4 * 1118);
}

TEST_F(StudioPreviewPageTest, MeasuringStopsAtSixtyPagesAndNeverLoopsOnAZeroWidthBody)
{
    QString many = QStringLiteral("<html><body style=\"margin:0\">");
    for (int i = 0; i < 80; ++i)
        many += QStringLiteral("<div style=\"height:400px\">%1</div>").arg(i);
    open(many + QStringLiteral("</body></html>"), {860, 1200});
    EXPECT_EQ(measure().value("pages").toArray().size(), 60);

    // A body of no width would give slices of height 0: each slice is at
    // least one pixel, and no more than 60 are reported.
    open(QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0;width:0;height:3000px\"></body></html>"), {860, 1200});
    const QJsonObject m = measure();
    const QJsonArray pages = m.value("pages").toArray();
    ASSERT_EQ(pages.size(), 60);
    EXPECT_EQ(pages[1].toObject().value("top").toInt(), 1);
}
