// The base stylesheet, its injection, the class document and the premade pages.
#include "Model/Studio/StudioScaffold.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace StudioScaffold {

namespace {

// Produces the page stylesheet, puts it into a document, describes its classes to the writing
// model and builds premade pages on them. A page format first becomes a Geometry, which css and
// classDoc both use, so the described size matches the styled one. Brand colours and fonts are
// filtered by brandOf before they reach the stylesheet, and names, titles and logo paths are
// escaped before they reach markup. The class names and CSS variables are shared by css, classDoc
// and the page builders, so a renamed one has to change in all three.
const QString kDefaultAccent = QStringLiteral("#1a56db");
// Has to equal the opening tag that StudioPrompts::baseMarkerLine asks the model to write, or
// inject would not find the marker line.
const QString kOpenTag = QStringLiteral("<style id=\"korvane-base\">");
// The same tag with single quotes, for documents in which the quoting has changed.
const QString kOpenTagSingle = QStringLiteral("<style id='korvane-base'>");
const QString kCloseTag = QStringLiteral("</style>");
const QString kIndent = QStringLiteral("        ");

// A page side as a whole number of pixels; nonsense falls back to the default.
int wholePixels(double value, int fallback)
{
    // Accepts 1 to 100000 and cuts the fraction: 793.7 becomes 793, while 0.5, NaN or 200000 give
    // the fallback. The test must come before the cast, since an int cannot hold every double.
    if (!std::isfinite(value) || value < 1 || value > 100000)
        return fallback;
    return int(std::trunc(value));
}

// The brand values the stylesheet needs, already made safe.
struct Brand {
    // Stays in use for both accents when the kit is absent or has no acceptable colour, so the
    // stylesheet always has a value to print.
    QString accent = kDefaultAccent;
    QString accent2 = kDefaultAccent;
    // Either empty or a quoted font name with a trailing comma and space, so it can be set
    // directly in front of the fallback fonts.
    QString displayPrefix;
    QString bodyPrefix;
};

// Filters first and picks by position afterwards, so a refused entry does not use up a slot. The
// colours "red" and "#112233" leave one entry, which then serves as both accents.
Brand brandOf(const BrandKit* kit)
{
    Brand brand;
    if (!kit)
        return brand;
    QStringList colors;
    for (const QString& c : kit->colors)
        if (isSafeColor(c))
            colors << c;
    QStringList fonts;
    for (const QString& f : kit->fonts) {
        const QString safe = safeFontName(f);
        if (!safe.isEmpty())
            fonts << safe;
    }
    if (!colors.isEmpty()) {
        brand.accent = colors.at(0);
        // The first colour leads and the second supports; a lone colour fills both roles.
        brand.accent2 = colors.size() >= 2 ? colors.at(1) : colors.at(0);
    }
    if (!fonts.isEmpty()) {
        brand.displayPrefix = QLatin1Char('"') + fonts.at(0) + QStringLiteral("\", ");
        // The first font is for headings and the second for body text. With a single font, such as
        // Inter, both prefixes become "Inter" in quotes plus a comma.
        brand.bodyPrefix = fonts.size() >= 2 ? QLatin1Char('"') + fonts.at(1) + QStringLiteral("\", ")
                                             : brand.displayPrefix;
    }
    return brand;
}

// Also escapes double quotes, so the result can be used inside a double-quoted attribute as well
// as in text.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

QString kitName(const BrandKit* kit) { return kit ? kit->name : QString(); }

// A logo path usable as an image source: relative, inside the kit, no scheme.
bool isPlainRelativePath(const QString& path)
{
    // Blank paths and those starting at a root are refused, because the path is resolved relative
    // to the document.
    if (path.trimmed().isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    // Refusing the colon rules out schemes such as data: or http: and also Windows drive letters.
    for (const QChar c : path)
        if (c == QLatin1Char(':') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    // Only a whole segment of two dots is refused. "a/../logo.png" fails, but "logo..v2.png"
    // passes.
    return !segments.contains(QStringLiteral(".."));
}

// Only the first asset is considered as the logo. If it is missing or its path is refused, the
// kit's name in capitals stands in, or the word BRAND when there is no kit.
QString brandMark(const BrandKit* kit)
{
    if (kit && !kit->assets.isEmpty() && isPlainRelativePath(kit->assets.at(0)))
        return QStringLiteral("<img src=\"%1\" alt=\"logo\" style=\"height:34px\">").arg(esc(kit->assets.at(0)));
    const QString text = kit ? kit->name.toUpper() : QStringLiteral("BRAND");
    return QStringLiteral("<div style=\"font-family:var(--font-display); font-size:15px; letter-spacing:.14em\">%1</div>")
        .arg(esc(text));
}

// The running header and footer for the inner pages. Both values go into one arg call, which fills
// the markers in a single pass, so a title that contains "%2" is printed as it is and not filled
// in.
QString chrome(const QString& title, const BrandKit* kit)
{
    return QStringLiteral("<div class=\"page-header\"><span>%1</span><span>%2</span></div>\n"
                          "<div class=\"page-footer\"><span>%1</span><span></span></div>\n")
        .arg(esc(title), esc(kitName(kit)));
}

// Chaining the two arg calls works because base64 text contains no percent sign, so the second
// call finds only the real height marker.
QString placeholder(int height)
{
    return QStringLiteral("<img src=\"%1\" alt=\"placeholder\" style=\"width:100%; height:%2px; object-fit:cover\">")
        .arg(placeholderDataURL(height))
        .arg(height);
}

// The caption is inserted without escaping; the callers here pass fixed text. The picture's markup
// and the caption go in with one arg call, so neither is searched for markers.
QString figure(int marginTop, int imageHeight, const QString& caption)
{
    return QStringLiteral("<figure class=\"figure\" style=\"margin-top:%1px\">%2<figcaption>%3</figcaption></figure>\n")
        .arg(marginTop)
        .arg(placeholder(imageHeight), caption);
}

// Inserts its text as markup, unescaped, so text from a user or a kit would need esc first.
QString muted(const QString& text) { return QStringLiteral("<p style=\"color:var(--muted)\">%1</p>").arg(text); }

// Leaves its div open, so whoever uses it must write the closing tag, as cover and the section
// page do. The full height refers to the page's padded content area.
const QString kColumn = QStringLiteral(
    "<div style=\"display:flex; flex-direction:column; justify-content:center; height:100%\">\n");

// Opening page for documents and slides. It has a footer with the kit's name but no header, and
// the title appears in the heading instead.
QString cover(const QString& title, const BrandKit* kit, const QString& date, bool slide)
{
    QString out = QStringLiteral("<div class=\"page-footer\"><span>%1</span><span></span></div>\n").arg(esc(kitName(kit)));
    out += kColumn + brandMark(kit) + QLatin1Char('\n');
    if (slide) {
        out += QStringLiteral("<h1 style=\"margin-top:20px; max-width:80%\">%1</h1>\n").arg(esc(title));
        out += QStringLiteral("<p style=\"color:var(--muted); font-size:17px\">Presenter · %1</p>\n").arg(esc(date));
    } else {
        out += QStringLiteral("<h1 style=\"font-size:52px; margin-top:26px; max-width:82%\">%1</h1>\n").arg(esc(title));
        out += QStringLiteral("<p style=\"color:var(--muted); font-size:15px; max-width:60%\">"
                              "Subtitle — who this is for and what it covers.</p>\n");
        // The automatic top margin takes up the free space in the column, which pushes the date to
        // the bottom and the rest to the top.
        out += QStringLiteral("<p style=\"color:var(--muted); font-size:11px; margin-top:auto\">%1</p>\n").arg(esc(date));
    }
    out += QStringLiteral("</div>\n");
    return out;
}

// Sample figures for the table page. The class "data" on the table is what the stylesheet's table
// rules match. Cells go in unescaped, which works because they are fixed text without markup
// characters.
QString sampleTable()
{
    static const char16_t* const rows[5][4] = {
        {u"Row one", u"Alpha", u"1,240", u"+4.2%"},
        {u"Row two", u"Beta", u"980", u"\u22121.1%"},
        {u"Row three", u"Alpha", u"2,410", u"+12.0%"},
        {u"Row four", u"Gamma", u"560", u"+0.4%"},
        {u"Row five", u"Beta", u"1,875", u"+6.8%"},
    };
    QString out = QStringLiteral("<table class=\"data\" style=\"margin-top:10px\">\n"
                                 "<thead><tr><th>Item</th><th>Category</th><th>Value</th><th>Change</th></tr></thead>\n"
                                 "<tbody>\n");
    for (const auto& row : rows) {
        out += QStringLiteral("<tr>");
        for (const char16_t* cell : row)
            out += QStringLiteral("<td>") + QString::fromUtf16(cell) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n");
    return out;
}

// Maps a template id to the inside of a page; pageMarkup adds the surrounding page element. The
// ids must match those in templates().
QString body(const QString& id, const QString& title, const BrandKit* kit, const QString& date)
{
    // Both cover kinds return before the header and footer are added below, since cover writes its
    // own footer and a second one would lie on top of it.
    if (id == u"cover")
        return cover(title, kit, date, false);
    if (id == u"slide-title")
        return cover(title, kit, date, true);

    QString out = chrome(title, kit);
    if (id == u"section") {
        // Opens the centring column that the last line of this branch closes.
        out += kColumn;
        out += QStringLiteral("<div style=\"font-family:var(--font-display); font-size:120px; color:var(--accent); "
                              "opacity:.35; line-height:1\">01</div>\n"
                              "<h1 style=\"font-size:40px\">Section title</h1>\n"
                              "<p style=\"color:var(--muted); max-width:55%\">One-line summary of what this section covers.</p>\n"
                              "</div>\n");
    } else if (id == u"twocol") {
        // The column spans 7 and 5 add up to the grid's 12. The text stops inside the open card so
        // that the muted paragraph can be added to it.
        out += QStringLiteral(
            "<h2>Heading for this page</h2>\n"
            "<div class=\"grid\" style=\"margin-top:14px\">\n"
            "<div class=\"col-7\">\n"
            "<p>Lead paragraph — replace with the real narrative. Body copy flows in this column; keep it to what fits the page.</p>\n"
            "<p>Second paragraph continues the story with supporting detail and context.</p>\n"
            "<h3 style=\"margin-top:16px\">Sub-heading</h3>\n"
            "<p>Closing paragraph — the takeaway or recommendation.</p>\n"
            "</div>\n"
            "<div class=\"col-5\">\n"
            "<div class=\"card\"><h3>Callout</h3>");
        out += muted(QStringLiteral("A key stat, quote, or side note that supports the main column."));
        // Closes only the card. The figure that follows still belongs to the narrow column, and
        // the next piece closes that column and then the grid.
        out += QStringLiteral("</div>\n");
        out += figure(14, 220, QStringLiteral("Figure caption"));
        out += QStringLiteral("</div>\n</div>\n");
    } else if (id == u"kpi") {
        // The stat band makes one equal column per child, so the number of stats can change
        // without touching the stylesheet.
        out += QStringLiteral("<h2>Performance at a glance</h2>\n<div class=\"kpi-band\">\n");
        const QString stats[4][2] = {
            {QStringLiteral("12.4k"), QStringLiteral("Metric one")},
            {QStringLiteral("+18%"), QStringLiteral("Metric two")},
            {QStringLiteral("96.2"), QStringLiteral("Metric three")},
            {QStringLiteral("4.8×"), QStringLiteral("Metric four")},
        };
        for (const auto& stat : stats)
            out += QStringLiteral("<div class=\"kpi\"><div class=\"value\">%1</div><div class=\"label\">%2</div></div>\n")
                       .arg(stat[0], stat[1]);
        out += QStringLiteral("</div>\n<div class=\"grid\">\n");
        // Two spans of 6 fill the 12 columns, which puts the highlights and the risks side by
        // side.
        out += QStringLiteral("<div class=\"col-6\"><div class=\"card\"><h3>Highlights</h3>%1</div></div>\n")
                   .arg(muted(QStringLiteral("What moved and why — three bullets of narrative.")));
        out += QStringLiteral("<div class=\"col-6\"><div class=\"card\"><h3>Risks</h3>%1</div></div>\n")
                   .arg(muted(QStringLiteral("What to watch next period.")));
        out += QStringLiteral("</div>\n");
    } else if (id == u"table") {
        out += QStringLiteral("<h2>Detail table</h2>\n");
        out += muted(QStringLiteral("One-line description of what this table shows.")) + QLatin1Char('\n');
        out += sampleTable();
    } else if (id == u"figure") {
        out += QStringLiteral("<h2>Figure title</h2>\n");
        // The caption sits below the image inside the same figure. The image height is fixed in
        // pixels, and what exceeds the page is clipped.
        out += figure(12, 560, QStringLiteral("Caption — source and what to notice."));
    } else if (id == u"slide-content") {
        out += QStringLiteral("<h2>Slide heading</h2>\n<div class=\"grid\" style=\"margin-top:14px\">\n");
        // Two cards of span 6 make one full row; a third would wrap onto a new row and push the
        // figure down.
        for (const QString& point : {QStringLiteral("Point one"), QStringLiteral("Point two")})
            out += QStringLiteral("<div class=\"col-6\"><div class=\"card\"><h3>%1</h3>%2</div></div>\n")
                       .arg(point, muted(QStringLiteral("Supporting line.")));
        out += QStringLiteral("</div>\n");
        out += figure(16, 250, QStringLiteral("Figure caption"));
    } else {
        // An unknown id still gives a usable page with header, footer and a heading, not an error.
        out += QStringLiteral("<h2>New page</h2>\n");
    }
    return out;
}

} // namespace

// The choice of premade pages, built on the first call and shared after that. Each id needs a
// branch in body, otherwise the entry yields the plain "New page". The final flag is true for the
// two 16:9 entries.
const QList<PageTemplate>& templates()
{
    static const QList<PageTemplate> list = {
        {QStringLiteral("cover"), QStringLiteral("Cover"), QStringLiteral("Title, subtitle, brand mark"), false},
        {QStringLiteral("section"), QStringLiteral("Section divider"), QStringLiteral("Numbered chapter opener"), false},
        {QStringLiteral("twocol"), QStringLiteral("Two-column"), QStringLiteral("Body copy beside a callout"), false},
        {QStringLiteral("kpi"), QStringLiteral("KPI dashboard"), QStringLiteral("Stat band + two cards"), false},
        {QStringLiteral("table"), QStringLiteral("Data table"), QStringLiteral("Full-width styled table"), false},
        {QStringLiteral("figure"), QStringLiteral("Figure page"), QStringLiteral("Full-bleed image + caption"), false},
        {QStringLiteral("slide-title"), QStringLiteral("Title slide"), QStringLiteral("16:9 opener"), true},
        {QStringLiteral("slide-content"), QStringLiteral("Content slide"), QStringLiteral("16:9 heading + columns"), true},
    };
    return list;
}

// Turns the optional format into whole-pixel sides and a choice between slide and document
// styling. Without a format the defaults of Geometry apply.
Geometry geometry(const std::optional<StudioPageSpec>& page)
{
    Geometry g;
    if (!page)
        return g;
    // Each side falls back on its own, so one bad number does not discard the other.
    g.width = wholePixels(page->w, g.width);
    g.height = wholePixels(page->h, g.height);
    // 1280 by 720 has a ratio of 1.78 and counts as wide; 794 by 1123 is 0.71 and does not. A
    // landscape A4 page, 1123 by 794, comes to 1.414 and just passes the limit. Testing the height
    // first avoids dividing by zero.
    const bool wide = page->h > 0 && std::isfinite(page->w) && std::isfinite(page->h) && page->w / page->h > 1.4;
    // Any one sign is enough: the label or the shape. A label with "Presentation" therefore gets
    // slide styling even on a tall page.
    g.slides = page->label.contains(QStringLiteral("16:9"))
        || page->label.contains(QStringLiteral("presentation"), Qt::CaseInsensitive) || wide;
    return g;
}

// Accepts just a hash and six hex digits, such as "#1a56db". Short forms like "#fff" and colour
// names are refused. The value is printed into the stylesheet unescaped, so nothing that could end
// a CSS declaration may get through.
bool isSafeColor(const QString& color)
{
    if (color.size() != 7 || color.at(0) != QLatin1Char('#'))
        return false;
    for (qsizetype i = 1; i < 7; ++i) {
        // Compares against plain ASCII ranges, because digits from other scripts would not be
        // valid in a CSS colour.
        const QChar c = color.at(i);
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

// Drops unwanted characters and keeps the rest, so a slightly odd name remains usable. A name made
// up of Inter, a quote, a semicolon, a space and a brace ends up as Inter. If nothing is left,
// brandOf ignores the entry.
QString safeFontName(const QString& name)
{
    // Quotes and the backslash could end or alter the quoted CSS string, and angle brackets could
    // form a closing style tag inside the block.
    static const QString refused = QStringLiteral("\"'<>{};\\");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const auto cat = c.category();
        if (refused.contains(c) || cat == QChar::Other_Control || cat == QChar::Separator_Line
            || cat == QChar::Separator_Paragraph)
            continue;
        out += c;
    }
    return out.trimmed();
}

// A grey picture with a centred hint, held entirely in the address so that no file is needed.
// Base64 avoids escaping the quotes and hash signs of the SVG inside the attribute.
QString placeholderDataURL(int height)
{
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"%1\" viewBox=\"0 0 800 %1\">"
        "<rect width=\"800\" height=\"%1\" fill=\"#d7d7d2\"/>"
        "<text x=\"400\" y=\"%2\" font-family=\"-apple-system,Arial\" font-size=\"15\" fill=\"#8a8a84\" "
        "text-anchor=\"middle\" dominant-baseline=\"middle\">Drop an image here</text></svg>")
        .arg(height)
        .arg(height / 2.0);
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64());
}

// Writes the stylesheet line by line from fixed text plus the page size, the brand values and a
// slide or document variant of the type sizes. The same kit and page give the same text.
QString css(const BrandKit* kit, const std::optional<StudioPageSpec>& page)
{
    const Geometry g = geometry(page);
    const Brand brand = brandOf(kit);
    const bool s = g.slides;
    // The band is both the side margin and the height of header and footer. The two values agree
    // with the padding that the page rules for revisions ask for.
    const QString band = s ? QStringLiteral("32px") : QStringLiteral("48px");
    const QString w = QString::number(g.width);
    const QString h = QString::number(g.height);

    QStringList lines;
    lines << QStringLiteral("/* korvane-base — app-injected scaffold. Never edit; override via variables. */");
    lines << QStringLiteral(":root { --page-bg: #ffffff; --ink: #1a1a1a; --muted: #6b7280;");
    lines << kIndent + QStringLiteral("--panel: rgba(0,0,0,0.045); --line: rgba(0,0,0,0.12);");
    lines << kIndent + QStringLiteral("--accent: %1; --accent-2: %2;").arg(brand.accent, brand.accent2);
    // With a font this reads "Inter", Georgia and so on; without one it starts at Georgia, so the
    // list is valid either way.
    lines << kIndent + QStringLiteral("--font-display: %1Georgia, 'Times New Roman', serif;").arg(brand.displayPrefix);
    lines << kIndent + QStringLiteral("--font-body: %1-apple-system, 'Helvetica Neue', Arial, sans-serif;").arg(brand.bodyPrefix);
    lines << kIndent + QStringLiteral("--band: %1; --gutter: 16px; }").arg(band);
    // Makes the page's width and height include its padding. A 794px page with 48px bands keeps
    // 698px for content; without this rule it would grow to 890px and no longer fit the sheet.
    lines << QStringLiteral("* { box-sizing: border-box; }");
    lines << QStringLiteral("html, body { margin: 0; padding: 0; }");
    lines << QStringLiteral("body { font-family: var(--font-body); color: var(--ink); font-size: %1; line-height: 1.5; }")
                 .arg(s ? QStringLiteral("15px") : QStringLiteral("12px"));
    lines << QStringLiteral("h1, h2, h3, h4 { font-family: var(--font-display); line-height: 1.15; margin: 0 0 0.4em; }");
    lines << QStringLiteral("h1 { font-size: %1; } h2 { font-size: %2; }")
                 .arg(s ? QStringLiteral("44px") : QStringLiteral("32px"), s ? QStringLiteral("28px") : QStringLiteral("20px"));
    lines << QStringLiteral("h3 { font-size: %1; } p { margin: 0 0 0.7em; }").arg(s ? QStringLiteral("20px") : QStringLiteral("15px"));
    // The relative position makes the page the reference for its header and footer. The fixed
    // height with hidden overflow means that extra content is cut off and does not flow on.
    lines << QStringLiteral(".page { position: relative; width: %1px; height: %2px; overflow: hidden; background: var(--page-bg);")
                 .arg(w, h);
    // The padding above and below exceeds the band by 16px, or 8px on slides, which leaves a gap
    // to the header and footer lines. A document of 1123px therefore has 995px for content. The
    // break is given under both its old and new property names.
    lines << kIndent + QStringLiteral("padding: calc(var(--band) + %1) var(--band); page-break-after: always; break-after: page; }")
                           .arg(s ? QStringLiteral("8px") : QStringLiteral("16px"));
    // Without this exception the break after the final page could add an empty sheet to the
    // export.
    lines << QStringLiteral(".page:last-child { page-break-after: auto; break-after: auto; }");
    lines << QStringLiteral(".page-header, .page-footer { position: absolute; left: var(--band); right: var(--band);");
    lines << kIndent + QStringLiteral("display: flex; align-items: center; justify-content: space-between;");
    lines << kIndent + QStringLiteral("font-size: 9.5px; letter-spacing: 0.06em; text-transform: uppercase; color: var(--muted); }");
    // The band's full height is used, and since padding starts further in, body text does not run
    // under it.
    lines << QStringLiteral(".page-header { top: 0; height: var(--band); border-bottom: 1px solid var(--line); }");
    lines << QStringLiteral(".page-footer { bottom: 0; height: var(--band); border-top: 1px solid var(--line); }");
    lines << QStringLiteral(".grid { display: grid; grid-template-columns: repeat(12, 1fr); gap: var(--gutter); }");
    QStringList cols;
    // Writes col-1 to col-12, one for each possible width in the grid.
    for (int n = 1; n <= 12; ++n)
        cols << QStringLiteral(".col-%1 { grid-column: span %1; }").arg(n);
    lines << cols.join(QLatin1Char(' '));
    // Columns are created as children arrive and share the width equally.
    lines << QStringLiteral(".kpi-band { display: grid; grid-auto-flow: column; grid-auto-columns: 1fr; gap: var(--gutter); margin: 12px 0 20px; }");
    lines << QStringLiteral(".kpi { background: var(--panel); border-radius: 10px; padding: 14px 16px; break-inside: avoid; }");
    lines << QStringLiteral(".kpi .value { font-family: var(--font-display); font-size: %1; font-weight: 700; color: var(--accent); line-height: 1.1; }")
                 .arg(s ? QStringLiteral("40px") : QStringLiteral("30px"));
    lines << QStringLiteral(".kpi .label { font-size: 9.5px; text-transform: uppercase; letter-spacing: 0.08em; color: var(--muted); margin-top: 4px; }");
    lines << QStringLiteral(".card { background: var(--panel); border-radius: 10px; padding: 18px 20px; break-inside: avoid; }");
    lines << QStringLiteral(".figure { break-inside: avoid; margin: 0; }");
    lines << QStringLiteral(".figure img { display: block; width: 100%; height: auto; border-radius: 8px; }");
    lines << QStringLiteral(".figure figcaption { font-size: 9.5px; color: var(--muted); margin-top: 6px; }");
    lines << QStringLiteral("table.data { width: 100%; border-collapse: collapse; font-size: %1; break-inside: avoid; }")
                 .arg(s ? QStringLiteral("13.0px") : QStringLiteral("10.5px"));
    lines << QStringLiteral("table.data th { text-align: left; padding: 7px 9px; border-bottom: 2px solid var(--accent);");
    lines << kIndent + QStringLiteral("text-transform: uppercase; letter-spacing: 0.05em; font-size: 0.9em; }");
    lines << QStringLiteral("table.data td { padding: 6px 9px; border-bottom: 1px solid var(--line); }");
    // The sheet gets the same size as the page element and no margin, so one page fills one sheet
    // exactly.
    lines << QStringLiteral("@page { size: %1px %2px; margin: 0; }").arg(w, h);
    return lines.join(QLatin1Char('\n'));
}

// Puts the current stylesheet into a document. An existing block with the scaffold's id is
// replaced whole, whether it holds the marker or an earlier stylesheet, so repeated calls do not
// pile up copies. Failing that, the block goes in after the head tag.
QString inject(const QString& html, const BrandKit* kit, const std::optional<StudioPageSpec>& page)
{
    const QString block = kOpenTag + QLatin1Char('\n') + css(kit, page) + QLatin1Char('\n') + kCloseTag;

    qsizetype open = html.indexOf(kOpenTag, 0, Qt::CaseInsensitive);
    qsizetype openLength = kOpenTag.size();
    // The length has to follow the tag that was found, since the search for the closing tag starts
    // behind it.
    if (open < 0) {
        open = html.indexOf(kOpenTagSingle, 0, Qt::CaseInsensitive);
        openLength = kOpenTagSingle.size();
    }
    if (open >= 0) {
        // The first closing tag after the opening one ends the block. If there is none, the code
        // goes on to the head tag rather than guess where the block stops.
        const qsizetype close = html.indexOf(kCloseTag, open + openLength, Qt::CaseInsensitive);
        if (close >= 0) {
            QString out = html;
            out.replace(open, close + kCloseTag.size() - open, block);
            return out;
        }
    }

    const QString head = QStringLiteral("<head>");
    const qsizetype at = html.indexOf(head, 0, Qt::CaseInsensitive);
    // With no place to put the styles, the document comes back unchanged.
    if (at < 0)
        return html;
    QString out = html;
    // Goes in at the very start of the head, ahead of the document's own styles. Later rules of
    // equal weight win in CSS, so the document can redefine the brand variables.
    out.insert(at + head.size(), QLatin1Char('\n') + block);
    return out;
}

// Describes the stylesheet to the writing model. The list is kept by hand, so a class added to css
// stays unknown to the model until it is named here as well.
QString classDoc(const std::optional<StudioPageSpec>& page)
{
    const Geometry g = geometry(page);
    QStringList lines;
    lines << QStringLiteral("SCAFFOLD CLASSES (pre-styled by the injected stylesheet — build the layout on them, do NOT restyle their dimensions):");
    lines << QStringLiteral("- .page — one per page: exactly %1×%2px, overflow hidden, margins pre-padded. Direct child of <body>.")
                 .arg(g.width)
                 .arg(g.height);
    lines << QStringLiteral("- .page-header / .page-footer — the ONLY elements allowed in the top/bottom margin bands (running titles, page numbers). Place one of each directly inside every .page.");
    lines << QStringLiteral("- .grid with .col-1 … .col-12 children — 12-column grid for all multi-column layout.");
    lines << QStringLiteral("- .kpi-band containing .kpi (each with <div class=\"value\"> and <div class=\"label\">) — stat strips.");
    lines << QStringLiteral("- .card — padded panel; never splits across pages.");
    lines << QStringLiteral("- .figure (a <figure>) wrapping <img> + <figcaption> — images sized to their column.");
    lines << QStringLiteral("- table.data — styled data table.");
    // The variables named here are the ones css declares on the root element and its rules read,
    // so redefining one changes every rule that uses it.
    lines << QStringLiteral("Brand look comes from CSS variables; retheme by redefining them in YOUR style block (e.g. "
                            "`:root { --page-bg:#0b0b0c; --ink:#f5f5f2; --panel:rgba(255,255,255,.06); --line:rgba(255,255,255,.14); }`"
                            "): --page-bg, --ink, --muted, --panel, --line, --accent, --accent-2, --font-display, --font-body.");
    return lines.join(QLatin1Char('\n'));
}

// Takes the date from the system clock and hands over to the variant below, which allows a fixed
// date for repeatable output.
QString pageMarkup(const QString& id, const BrandKit* kit, const QString& docName)
{
    return pageMarkup(id, kit, docName, QDate::currentDate());
}

QString pageMarkup(const QString& id, const BrandKit* kit, const QString& docName, const QDate& today)
{
    // The title is still raw text here; cover and chrome escape it where they print it.
    const QString title = docName.isEmpty() ? QStringLiteral("Document title") : docName;
    // Follows the application's default locale, so the wording of the date differs from one user's
    // language to another's.
    const QString date = QLocale().toString(today, QLocale::LongFormat);
    // Returns just the page element, without styles, so it takes its look from the stylesheet in
    // the document it is placed in.
    return QStringLiteral("<div class=\"page\">\n") + body(id, title, kit, date) + QStringLiteral("</div>");
}

} // namespace StudioScaffold
