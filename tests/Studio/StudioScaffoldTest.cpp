#include "Model/Studio/StudioScaffold.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace StudioScaffold;

namespace {

StudioPageSpec pageOf(double w, double h, const QString& label)
{
    StudioPageSpec page;
    page.w = w;
    page.h = h;
    page.label = label;
    return page;
}

BrandKit kitOf(const QString& name, const QStringList& colors, const QStringList& fonts, const QStringList& assets = {})
{
    BrandKit kit;
    kit.id = QStringLiteral("0A1B");
    kit.name = name;
    kit.colors = colors;
    kit.fonts = fonts;
    kit.assets = assets;
    return kit;
}

// The line of `text` that starts (after indentation) with `start`.
QString lineStarting(const QString& text, const QString& start)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(start))
            return line.trimmed();
    return QString();
}

const QString kDefaultCSS = QStringLiteral(
    "/* korvane-base — app-injected scaffold. Never edit; override via variables. */\n"
    ":root { --page-bg: #ffffff; --ink: #1a1a1a; --muted: #6b7280;\n"
    "        --panel: rgba(0,0,0,0.045); --line: rgba(0,0,0,0.12);\n"
    "        --accent: #1a56db; --accent-2: #1a56db;\n"
    "        --font-display: Georgia, 'Times New Roman', serif;\n"
    "        --font-body: -apple-system, 'Helvetica Neue', Arial, sans-serif;\n"
    "        --band: 48px; --gutter: 16px; }\n"
    "* { box-sizing: border-box; }\n"
    "html, body { margin: 0; padding: 0; }\n"
    "body { font-family: var(--font-body); color: var(--ink); font-size: 12px; line-height: 1.5; }\n"
    "h1, h2, h3, h4 { font-family: var(--font-display); line-height: 1.15; margin: 0 0 0.4em; }\n"
    "h1 { font-size: 32px; } h2 { font-size: 20px; }\n"
    "h3 { font-size: 15px; } p { margin: 0 0 0.7em; }\n"
    ".page { position: relative; width: 794px; height: 1123px; overflow: hidden; background: var(--page-bg);\n"
    "        padding: calc(var(--band) + 16px) var(--band); page-break-after: always; break-after: page; }\n"
    ".page:last-child { page-break-after: auto; break-after: auto; }\n"
    ".page-header, .page-footer { position: absolute; left: var(--band); right: var(--band);\n"
    "        display: flex; align-items: center; justify-content: space-between;\n"
    "        font-size: 9.5px; letter-spacing: 0.06em; text-transform: uppercase; color: var(--muted); }\n"
    ".page-header { top: 0; height: var(--band); border-bottom: 1px solid var(--line); }\n"
    ".page-footer { bottom: 0; height: var(--band); border-top: 1px solid var(--line); }\n"
    ".grid { display: grid; grid-template-columns: repeat(12, 1fr); gap: var(--gutter); }\n"
    ".col-1 { grid-column: span 1; } .col-2 { grid-column: span 2; } .col-3 { grid-column: span 3; } "
    ".col-4 { grid-column: span 4; } .col-5 { grid-column: span 5; } .col-6 { grid-column: span 6; } "
    ".col-7 { grid-column: span 7; } .col-8 { grid-column: span 8; } .col-9 { grid-column: span 9; } "
    ".col-10 { grid-column: span 10; } .col-11 { grid-column: span 11; } .col-12 { grid-column: span 12; }\n"
    ".kpi-band { display: grid; grid-auto-flow: column; grid-auto-columns: 1fr; gap: var(--gutter); margin: 12px 0 20px; }\n"
    ".kpi { background: var(--panel); border-radius: 10px; padding: 14px 16px; break-inside: avoid; }\n"
    ".kpi .value { font-family: var(--font-display); font-size: 30px; font-weight: 700; color: var(--accent); line-height: 1.1; }\n"
    ".kpi .label { font-size: 9.5px; text-transform: uppercase; letter-spacing: 0.08em; color: var(--muted); margin-top: 4px; }\n"
    ".card { background: var(--panel); border-radius: 10px; padding: 18px 20px; break-inside: avoid; }\n"
    ".figure { break-inside: avoid; margin: 0; }\n"
    ".figure img { display: block; width: 100%; height: auto; border-radius: 8px; }\n"
    ".figure figcaption { font-size: 9.5px; color: var(--muted); margin-top: 6px; }\n"
    "table.data { width: 100%; border-collapse: collapse; font-size: 10.5px; break-inside: avoid; }\n"
    "table.data th { text-align: left; padding: 7px 9px; border-bottom: 2px solid var(--accent);\n"
    "        text-transform: uppercase; letter-spacing: 0.05em; font-size: 0.9em; }\n"
    "table.data td { padding: 6px 9px; border-bottom: 1px solid var(--line); }\n"
    "@page { size: 794px 1123px; margin: 0; }");

const QString kBlockStart = QStringLiteral("<style id=\"korvane-base\">\n");

QString defaultBlock() { return kBlockStart + kDefaultCSS + QStringLiteral("\n</style>"); }

} // namespace

TEST(StudioScaffold, TemplateListInPickerOrder)
{
    const QList<PageTemplate> expected = {
        {"cover", "Cover", "Title, subtitle, brand mark", false},
        {"section", "Section divider", "Numbered chapter opener", false},
        {"twocol", "Two-column", "Body copy beside a callout", false},
        {"kpi", "KPI dashboard", "Stat band + two cards", false},
        {"table", "Data table", "Full-width styled table", false},
        {"figure", "Figure page", "Full-bleed image + caption", false},
        {"slide-title", "Title slide", "16:9 opener", true},
        {"slide-content", "Content slide", "16:9 heading + columns", true},
    };
    EXPECT_EQ(templates(), expected);
}

TEST(StudioScaffold, ModeAndWholePixelSizeFromThePageSize)
{
    struct Case {
        std::optional<StudioPageSpec> page;
        int w;
        int h;
        bool slides;
    };
    const Case cases[] = {
        {std::nullopt, 794, 1123, false},
        {pageOf(1000, 720, "Slides 16:9"), 1000, 720, true},     // by label, although 1.39
        {pageOf(1280, 720, "Custom"), 1280, 720, true},          // by ratio 1.78
        {pageOf(1000, 720, "Custom"), 1000, 720, false},
        {pageOf(1024, 768, "PRESENTATION 4:3"), 1024, 768, true},
        {pageOf(1000, 720, "16 : 9"), 1000, 720, false},         // spaced out: not 16:9
        {pageOf(793.7, 1122.5, "A4"), 793, 1122, false},
        {pageOf(1122.5, 793.7, "A4 landscape"), 1122, 793, true}, // 1.41 by ratio
    };
    for (const Case& c : cases) {
        const Geometry g = geometry(c.page);
        const QString label = c.page ? c.page->label : QStringLiteral("(none)");
        EXPECT_EQ(g.width, c.w) << label.toStdString();
        EXPECT_EQ(g.height, c.h) << label.toStdString();
        EXPECT_EQ(g.slides, c.slides) << label.toStdString();
    }
}

TEST(StudioScaffold, DefaultStylesheetWordForWord)
{
    EXPECT_EQ(css(), kDefaultCSS);
    EXPECT_EQ(css(nullptr, pageOf(794, 1123, "A4")), kDefaultCSS);
}

TEST(StudioScaffold, SlideModeValues)
{
    const QString text = css(nullptr, pageOf(1280, 720, "16:9"));
    EXPECT_TRUE(text.contains("--band: 32px; --gutter: 16px; }"));
    EXPECT_EQ(lineStarting(text, "body {"),
              "body { font-family: var(--font-body); color: var(--ink); font-size: 15px; line-height: 1.5; }");
    EXPECT_EQ(lineStarting(text, "h1 {"), "h1 { font-size: 44px; } h2 { font-size: 28px; }");
    EXPECT_EQ(lineStarting(text, "h3 {"), "h3 { font-size: 20px; } p { margin: 0 0 0.7em; }");
    EXPECT_TRUE(text.contains("width: 1280px; height: 720px;"));
    EXPECT_TRUE(text.contains("padding: calc(var(--band) + 8px) var(--band);"));
    EXPECT_TRUE(lineStarting(text, ".kpi .value").contains("font-size: 40px;"));
    EXPECT_EQ(lineStarting(text, "table.data {"),
              "table.data { width: 100%; border-collapse: collapse; font-size: 13.0px; break-inside: avoid; }");
    EXPECT_EQ(lineStarting(text, "@page"), "@page { size: 1280px 720px; margin: 0; }");
}

TEST(StudioScaffold, FractionalPageSizeIsCutToWholePixelsEverywhere)
{
    const StudioPageSpec page = pageOf(793.7, 1122.5, "A4");
    const QString text = css(nullptr, page);
    EXPECT_TRUE(text.contains("width: 793px; height: 1122px;"));
    EXPECT_TRUE(text.contains("@page { size: 793px 1122px; margin: 0; }"));
    EXPECT_TRUE(classDoc(page).contains("exactly 793×1122px,"));
}

TEST(StudioScaffold, BrandColoursAndFonts)
{
    const BrandKit one = kitOf("Acme", {"#112233"}, {"Inter"});
    QString text = css(&one);
    EXPECT_EQ(lineStarting(text, "--accent:"), "--accent: #112233; --accent-2: #112233;");
    EXPECT_EQ(lineStarting(text, "--font-display:"), "--font-display: \"Inter\", Georgia, 'Times New Roman', serif;");
    EXPECT_EQ(lineStarting(text, "--font-body:"),
              "--font-body: \"Inter\", -apple-system, 'Helvetica Neue', Arial, sans-serif;");

    const BrandKit two = kitOf("Acme", {"#112233", "#AABBCC", "#000000"}, {"Playfair Display", "Source Sans 3"});
    text = css(&two);
    EXPECT_EQ(lineStarting(text, "--accent:"), "--accent: #112233; --accent-2: #AABBCC;");
    EXPECT_TRUE(lineStarting(text, "--font-display:").startsWith("--font-display: \"Playfair Display\", Georgia"));
    EXPECT_TRUE(lineStarting(text, "--font-body:").startsWith("--font-body: \"Source Sans 3\", -apple-system"));

    const BrandKit bare = kitOf("Plain", {}, {});
    EXPECT_EQ(css(&bare), kDefaultCSS);
}

// Kits are imported from outside files: no colour or font name may end the
// declaration, the rule or the style element it is written into.
TEST(StudioScaffold, HostileBrandValuesStayInsideTheirDeclarations)
{
    const BrandKit kit = kitOf("Evil",
                               {"red; } body { display:none", "#12345G", "</style><script>alert(1)</script>", "#abcdef"},
                               {"X\"; } </style><script>alert(1)</script>", "  ;{}\"'<>\\  ", "Line\nBreak"});
    const QString text = css(&kit);
    EXPECT_EQ(lineStarting(text, "--accent:"), "--accent: #abcdef; --accent-2: #abcdef;");
    EXPECT_EQ(lineStarting(text, "--font-display:"),
              "--font-display: \"X  /stylescriptalert(1)/script\", Georgia, 'Times New Roman', serif;");
    // The name made only of refused characters is passed over: the next one is the body font.
    EXPECT_TRUE(lineStarting(text, "--font-body:").startsWith("--font-body: \"LineBreak\", -apple-system"));
    EXPECT_FALSE(text.contains(QLatin1Char('<')));
    EXPECT_EQ(text.count(QLatin1Char('{')), text.count(QLatin1Char('}')));
    EXPECT_EQ(text.count(QLatin1Char('\n')), kDefaultCSS.count(QLatin1Char('\n')));

    const QString doc = inject(QStringLiteral("<html><head></head><body></body></html>"), &kit);
    EXPECT_EQ(doc.count(QStringLiteral("</style>")), 1);
    EXPECT_FALSE(doc.contains(QStringLiteral("<script")));

    const std::pair<const char*, bool> colours[] = {
        {"#1a56DB", true}, {"#fff", false}, {"#1234567", false}, {"1a56db0", false}, {"#12 456", false}, {"", false},
    };
    for (const auto& [colour, ok] : colours)
        EXPECT_EQ(isSafeColor(QString::fromLatin1(colour)), ok) << colour;
}

TEST(StudioScaffold, InjectReplacesOrInsertsTheBlock)
{
    const QString block = defaultBlock();
    struct Case {
        const char* name;
        QString html;
        QString expected;
    };
    const Case cases[] = {
        {"placeholder block",
         "<html><head><style id=\"korvane-base\">/*KORVANE-BASE*/</style><style>.x{}</style></head></html>",
         "<html><head>" + block + "<style>.x{}</style></head></html>"},
        {"capitals and single quotes",
         "<head><STYLE ID='KORVANE-BASE'>old</style></head>",
         "<head>" + block + "</head>"},
        {"capitalised closing tag",
         "<head><style id=\"korvane-base\">old\n</STYLE>tail",
         "<head>" + block + "tail"},
        {"opening tag without a closing tag",
         "<HEAD><style id=\"korvane-base\">never closed",
         "<HEAD>\n" + block + "<style id=\"korvane-base\">never closed"},
        {"no block: after the head tag",
         "<!doctype html><html><head><title>t</title></head><body></body></html>",
         "<!doctype html><html><head>\n" + block + "<title>t</title></head><body></body></html>"},
        {"head tag with an attribute", "<html><head lang=\"en\"><title>t</title></head></html>",
         "<html><head lang=\"en\"><title>t</title></head></html>"},
        {"no head at all", "<div class=\"page\"></div>", "<div class=\"page\"></div>"},
    };
    for (const Case& c : cases) {
        const QString once = inject(c.html);
        EXPECT_EQ(once, c.expected) << c.name;
        EXPECT_EQ(inject(once), once) << c.name << " (twice)";
    }
}

TEST(StudioScaffold, InjectBrandsTheBlockAndFollowsTheKitWhenItChanges)
{
    const BrandKit first = kitOf("One", {"#111111"}, {});
    const BrandKit second = kitOf("Two", {"#222222"}, {});
    const StudioPageSpec slide = pageOf(1280, 720, "Presentation");
    const QString doc = inject(QStringLiteral("<head></head>"), &first, slide);
    EXPECT_TRUE(doc.contains("--accent: #111111;"));
    EXPECT_TRUE(doc.contains("@page { size: 1280px 720px; margin: 0; }"));
    const QString rebranded = inject(doc, &second, slide);
    EXPECT_EQ(rebranded, "<head>\n<style id=\"korvane-base\">\n" + css(&second, slide) + "\n</style></head>");
}

TEST(StudioScaffold, ClassDocumentText)
{
    const QString expected = QStringLiteral(
        "SCAFFOLD CLASSES (pre-styled by the injected stylesheet — build the layout on them, do NOT restyle their dimensions):\n"
        "- .page — one per page: exactly 794×1123px, overflow hidden, margins pre-padded. Direct child of <body>.\n"
        "- .page-header / .page-footer — the ONLY elements allowed in the top/bottom margin bands (running titles, page numbers). Place one of each directly inside every .page.\n"
        "- .grid with .col-1 … .col-12 children — 12-column grid for all multi-column layout.\n"
        "- .kpi-band containing .kpi (each with <div class=\"value\"> and <div class=\"label\">) — stat strips.\n"
        "- .card — padded panel; never splits across pages.\n"
        "- .figure (a <figure>) wrapping <img> + <figcaption> — images sized to their column.\n"
        "- table.data — styled data table.\n"
        "Brand look comes from CSS variables; retheme by redefining them in YOUR style block (e.g. `:root { --page-bg:#0b0b0c; --ink:#f5f5f2; --panel:rgba(255,255,255,.06); --line:rgba(255,255,255,.14); }`): --page-bg, --ink, --muted, --panel, --line, --accent, --accent-2, --font-display, --font-body.");
    EXPECT_EQ(classDoc(), expected);
    EXPECT_TRUE(classDoc(pageOf(1280, 720, "16:9")).contains("exactly 1280×720px,"));
}

TEST(StudioScaffold, EveryTemplateIsOneBalancedPageElement)
{
    const BrandKit kit = kitOf("Acme", {"#112233"}, {"Inter"});
    QStringList ids;
    for (const PageTemplate& t : templates())
        ids << t.id;
    ids << QStringLiteral("no-such-template");
    for (const QString& id : ids) {
        const QString html = pageMarkup(id, &kit, QStringLiteral("Report"), QDate(2026, 3, 9));
        EXPECT_TRUE(html.startsWith("<div class=\"page\">")) << id.toStdString();
        EXPECT_TRUE(html.endsWith("</div>")) << id.toStdString();
        EXPECT_EQ(html.count("<div"), html.count("</div>")) << id.toStdString();
        EXPECT_TRUE(html.contains("class=\"page-footer\"")) << id.toStdString();
        const bool headerless = id == u"cover" || id == u"slide-title";
        EXPECT_EQ(html.contains("class=\"page-header\""), !headerless) << id.toStdString();
    }
}

TEST(StudioScaffold, CoverWithAndWithoutAKit)
{
    const QDate day(2026, 3, 9);
    const QString date = QLocale().toString(day, QLocale::LongFormat);

    const BrandKit acme = kitOf("Acme", {}, {});
    QString html = pageMarkup("cover", &acme, "Annual review", day);
    EXPECT_TRUE(html.contains("<div class=\"page-footer\"><span>Acme</span><span></span></div>"));
    EXPECT_TRUE(html.contains("letter-spacing:.14em\">ACME</div>"));
    EXPECT_TRUE(html.contains("<h1 style=\"font-size:52px; margin-top:26px; max-width:82%\">Annual review</h1>"));
    EXPECT_TRUE(html.contains("Subtitle — who this is for and what it covers."));
    EXPECT_TRUE(html.contains("margin-top:auto\">" + date.toHtmlEscaped() + "</p>"));

    html = pageMarkup("cover", nullptr, QString(), day);
    EXPECT_TRUE(html.contains("<div class=\"page-footer\"><span></span><span></span></div>"));
    EXPECT_TRUE(html.contains(">BRAND</div>"));
    EXPECT_TRUE(html.contains(">Document title</h1>"));

    const BrandKit logo = kitOf("Acme", {}, {}, {"assets/logo.svg", "assets/other.png"});
    html = pageMarkup("slide-title", &logo, "Deck", day);
    EXPECT_TRUE(html.contains("<img src=\"assets/logo.svg\" alt=\"logo\" style=\"height:34px\">"));
    EXPECT_TRUE(html.contains("<h1 style=\"margin-top:20px; max-width:80%\">Deck</h1>"));
    EXPECT_TRUE(html.contains("font-size:17px\">Presenter · " + date.toHtmlEscaped() + "</p>"));
    EXPECT_FALSE(html.contains("Subtitle"));
    EXPECT_FALSE(html.contains("ACME"));
}

TEST(StudioScaffold, TemplateContents)
{
    const BrandKit kit = kitOf("Acme", {}, {});
    const QString chrome = "<div class=\"page-header\"><span>Doc</span><span>Acme</span></div>\n"
                           "<div class=\"page-footer\"><span>Doc</span><span></span></div>";

    const QString table = pageMarkup("table", &kit, "Doc");
    EXPECT_TRUE(table.contains(chrome));
    EXPECT_TRUE(table.contains("<h2>Detail table</h2>"));
    EXPECT_TRUE(table.contains("<p style=\"color:var(--muted)\">One-line description of what this table shows.</p>"));
    EXPECT_TRUE(table.contains("<th>Item</th><th>Category</th><th>Value</th><th>Change</th>"));
    EXPECT_TRUE(table.contains(QString::fromUtf16(u"<tr><td>Row two</td><td>Beta</td><td>980</td><td>\u22121.1%</td></tr>")));
    EXPECT_EQ(table.count("<tr>"), 6);

    const QString kpi = pageMarkup("kpi", &kit, "Doc");
    EXPECT_EQ(kpi.count("<div class=\"kpi\">"), 4);
    EXPECT_TRUE(kpi.contains("<div class=\"value\">4.8×</div><div class=\"label\">Metric four</div>"));
    EXPECT_EQ(kpi.count("<div class=\"col-6\"><div class=\"card\">"), 2);

    const QString other = pageMarkup("nope", &kit, "Doc");
    EXPECT_EQ(other, "<div class=\"page\">\n" + chrome + "\n<h2>New page</h2>\n</div>");

    const QString section = pageMarkup("section", nullptr, "Doc");
    EXPECT_TRUE(section.contains("<div class=\"page-header\"><span>Doc</span><span></span></div>"));
    EXPECT_TRUE(section.contains("line-height:1\">01</div>"));

    // Placeholder images: an SVG of the requested height, base64 without line breaks.
    const QString figure = pageMarkup("figure", &kit, "Doc");
    const QRegularExpression img(QStringLiteral(
        "<img src=\"data:image/svg\\+xml;base64,([A-Za-z0-9+/=]+)\" alt=\"placeholder\" style=\"width:100%; height:560px; object-fit:cover\">"));
    const QRegularExpressionMatch m = img.match(figure);
    ASSERT_TRUE(m.hasMatch());
    const QString svg = QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
    EXPECT_TRUE(svg.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"560\""));
    EXPECT_TRUE(svg.contains("fill=\"#d7d7d2\""));
    EXPECT_TRUE(svg.contains(">Drop an image here</text>"));
    EXPECT_TRUE(figure.contains("<figcaption>Caption — source and what to notice.</figcaption>"));
    EXPECT_TRUE(pageMarkup("twocol", &kit, "Doc").contains("height:220px; object-fit:cover"));
    EXPECT_TRUE(pageMarkup("slide-content", &kit, "Doc").contains("height:250px; object-fit:cover"));
}

// The document title and the kit's name and logo path come from the user and
// from imported files: they are escaped, and a logo path that points outside
// the kit or carries a scheme is not used.
TEST(StudioScaffold, HostileTextsAndLogoPathsCannotBreakTheMarkup)
{
    const BrandKit kit = kitOf("<b>Ev&l</b> %2", {}, {}, {"assets/x\" onerror=\"alert(1).png"});
    const QString html = pageMarkup("cover", &kit, "</h1><script>alert(1)</script>", QDate(2026, 1, 2));
    EXPECT_FALSE(html.contains("<script"));
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_TRUE(html.contains("&lt;/h1&gt;&lt;script&gt;alert(1)&lt;/script&gt;</h1>"));
    EXPECT_TRUE(html.contains("<span>&lt;b&gt;Ev&amp;l&lt;/b&gt; %2</span>"));
    EXPECT_TRUE(html.contains("<img src=\"assets/x&quot; onerror=&quot;alert(1).png\" alt=\"logo\""));

    const QString chrome = pageMarkup("kpi", &kit, "A & B", QDate(2026, 1, 2));
    EXPECT_TRUE(chrome.contains("<span>A &amp; B</span><span>&lt;b&gt;Ev&amp;l&lt;/b&gt; %2</span>"));

    for (const char* path : {"javascript:alert(1)", "../../.ssh/id_rsa", "assets/../../secret.png", "/etc/passwd",
                             "file:///etc/passwd", "", "assets\\..\\x.png"}) {
        const BrandKit other = kitOf("Acme", {}, {}, {QString::fromLatin1(path)});
        const QString cover = pageMarkup("cover", &other, "Doc", QDate(2026, 1, 2));
        EXPECT_FALSE(cover.contains("alt=\"logo\"")) << path;
        EXPECT_TRUE(cover.contains(">ACME</div>")) << path;
    }
}
