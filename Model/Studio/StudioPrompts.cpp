// The writing model's system text and request prompt.
#include "Model/Studio/StudioPrompts.h"
#include "Model/Engines/TextPrefix.h"

#include "Model/Studio/StudioScaffold.h"
#include "Model/Studio/StudioText.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace StudioPrompts {

namespace {

// Assembles the system text and the request prompt from string pieces, each carrying its own
// separators. The system text runs from the general rules through one of two page blocks and the
// answer rules to the title, brand and images. The request prompt takes a revision or a
// first-build path, depending on whether a current document is given. Text read from files passes
// through withoutSecrets while its piece is built, and both finished texts pass once more through
// withoutKnownSecrets as the last step. The only state kept between calls is the pattern list,
// built on first use.
const QString kRedacted = QStringLiteral("[redacted]");

QString opening()
{
    // Ends with a newline because the page block is appended straight after it.
    return QStringLiteral(
        "You are an expert document designer producing branded business documents as web pages.\n"
        "When CREATING a document, reply with ONE complete standalone HTML document: <!DOCTYPE html> through "
        "</html>. No scripts, no remote fonts, no external URLs — use system font stacks as fallbacks. The ONLY "
        "external references allowed are the asset/media files listed below, by their exact relative paths.\n");
}

// Page rules for a first build. The model writes only a marker line, and StudioScaffold::inject
// later swaps that line for the real stylesheet, so the text forbids a second copy of the same
// rules.
QString scaffoldPageBlock(const std::optional<StudioPageSpec>& page)
{
    QString out;
    out += QStringLiteral(
        "PAGE STRUCTURE — the app injects a pre-built scaffold stylesheet (page frame, grid, header/footer bands, "
        "cards, tables — already sized to the chosen format and branded). In <head>, write EXACTLY this one line "
        "where the injected styles go:\n");
    // Taken from baseMarkerLine rather than typed out here, so the line the model is told to copy
    // stays the one that inject searches for.
    out += baseMarkerLine();
    out += QStringLiteral(
        "\nNever write the scaffold's CSS yourself — no .page dimensions, no @page rule, no grid or margin-band "
        "styling. Build every page as <div class=\"page\"> directly inside <body>, laying content out with the "
        "scaffold classes below. After the marker line add ONE small <style> block containing ONLY what the "
        "scaffold doesn't cover: brand variable overrides and bespoke component styles.\n");
    // Given the same page as the injected stylesheet, so the pixel size quoted to the model equals
    // the size the page box really gets.
    out += StudioScaffold::classDoc(page);
    out += QStringLiteral(
        "\nCONTENT MUST FIT: each .page clips at its fixed height — budget content to the page and move whole "
        "blocks to a new .page rather than overfilling. Only .page-header and .page-footer may occupy the margin "
        "bands.");
    return out;
}

// A page side as a whole number, the fraction cut off.
QString wholeNumber(double value)
{
    // Converting NaN or infinity to an integer is undefined in C++, so such sides become "0"
    // before the cast. Otherwise 793.7 gives "793": the fraction is cut, not rounded.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(qlonglong(std::trunc(value)));
}

// Page rules for a turn without the scaffold. The document then carries its own page size, margins
// and break rules, so these are spelled out in full and no marker line is mentioned.
QString revisionPageBlock(const std::optional<StudioPageSpec>& page)
{
    QString out;
    out += QStringLiteral(
        "When CREATING a document, put ALL styling in a single <style> block in <head>.\n"
        "Structure the document as PAGES so it exports as a paginated PDF: html and body get margin:0; each page "
        "is one fixed-size container element directly inside <body> (e.g. <div class=\"page\">) — ");
    // A known format gives one exact size, such as 1280×720px followed by its label in brackets.
    // Without one, both common sizes are offered and the model picks by format.
    if (page)
        out += QStringLiteral("every page container must be EXACTLY ") + wholeNumber(page->w) + QStringLiteral("×")
               + wholeNumber(page->h) + QStringLiteral("px (") + page->label + QStringLiteral(")");
    else
        out += QStringLiteral("exact width/height matching the format — 794×1123px for A4 portrait, 1280×720px for 16:9");
    out += QStringLiteral(
        " — with `page-break-after: always`, plus a matching @page rule with margin 0. Use fixed `width` and "
        "`height` on the page container (NEVER min-height) with `overflow: hidden`, and give it an explicit "
        "background color from the brand — never rely on the browser's default white.\n"
        "PAGE ANATOMY — every page has reserved margin zones. Give the page container internal padding (≈48px on "
        "documents, ≈32px on slides); those bands belong EXCLUSIVELY to running header/footer chrome (page "
        "numbers, running titles, rules), positioned absolutely inside the band. ALL body content lives in the "
        "padded content area. If a block would cross into the bottom margin/footer band, move that whole block to "
        "the NEXT page — never squeeze spacing, shrink fonts, overlap the footer, or let content bleed into a "
        "margin zone. CONTENT MUST FIT: budget the content to the content area's height. Avoid breaking cards, "
        "tables or figures across pages (break-inside: avoid).");
    return out;
}

QString answerRules()
{
    // Starts with a newline because both page blocks end without one. The edit format asks for
    // snippets copied character for character, which is why the current document goes into the
    // request prompt without pattern screening.
    return QStringLiteral(
        "\nDo not wrap the HTML in markdown fences and do not add commentary before or after it.\n\n"
        "REVISION RULES — when given a CURRENT DOCUMENT and a revision request, do NOT rewrite the document. Reply "
        "with ONLY targeted edits, one or more blocks in EXACTLY this format:\n"
        "<<<<<<< SEARCH\n"
        "(an exact, contiguous snippet copied character-for-character from the current document)\n"
        "=======\n"
        "(the replacement for that snippet)\n"
        ">>>>>>> REPLACE\n"
        "- The SEARCH text must be copied EXACTLY from the current document, including whitespace, and must be "
        "unique enough to match one place.\n"
        "- Keep each edit as small as possible; never touch content the request didn't mention.\n"
        "- Multiple blocks are fine. No commentary outside the blocks.\n"
        "- ONLY if the request genuinely requires rewriting most of the document, reply with the complete new HTML "
        "document instead of edit blocks.");
}

// Writes the brand section in a fixed order: palette, fonts, asset paths, style tokens,
// guidelines. Empty lists leave out their piece, while the token section is written even when its
// text is empty. Each value from the kit is screened by withoutSecrets as it is added. The palette
// ends with a space and the fonts with a newline, so the two share a line.
QString brandBlock(const BrandKit& kit)
{
    QString out;
    out += QStringLiteral("\n\nBRAND STYLE — follow it exactly (colors, typography, spacing, component styling):\n");
    if (!kit.colors.isEmpty())
        out += QStringLiteral("Palette: ") + withoutSecrets(kit.colors.join(QLatin1Char(' '))) + QStringLiteral(". ");
    if (!kit.fonts.isEmpty())
        out += QStringLiteral("Fonts: ") + withoutSecrets(kit.fonts.join(QStringLiteral(", "))) + QStringLiteral(".\n");
    if (!kit.assets.isEmpty())
        out += QStringLiteral(
                   "BRAND ASSETS — real image files that resolve in the preview and exports. Use them directly (e.g. "
                   "<img src=\"assets/logo.svg\">) for logos, marks and icon placeholders instead of drawing "
                   "placeholder boxes:\n")
               + withoutSecrets(kit.assets.join(QLatin1Char('\n'))) + QStringLiteral("\n");
    // The digest wins only when it is longer than 200 characters. One of exactly 200 is passed
    // over for the first 40000 characters of the stylesheet.
    const QString tokens = StudioText::longerThan(kit.digest, kDigestMinChars)
                               ? kit.digest
                               : TextPrefix::prefix(kit.css, kCssTokenChars);
    // Screening comes after the cut. A private key block whose END line was cut away is still
    // caught, because its pattern also accepts the end of the text as the closing point.
    out += QStringLiteral(
               "\n--- BRAND STYLE TOKENS (distilled from the brand's stylesheet — use these variables, fonts and "
               "component looks) ---\n")
           + withoutSecrets(tokens) + QStringLiteral("\n--- END BRAND STYLE ---");
    // Guidelines are cut to 6000 characters first and screened second, as the tokens are.
    if (!kit.notes.isEmpty())
        out += QStringLiteral("\n\n--- BRAND GUIDELINES (from the design system's README) ---\n")
               + withoutSecrets(TextPrefix::prefix(kit.notes, kGuidelineChars)) + QStringLiteral("\n--- END GUIDELINES ---");
    return out;
}

// Lists the staged paths one per line, then explains what the file name patterns mean so the model
// can choose between extracted figures, page renders and data figures. The caller leaves the block
// out when the list is empty, so the heading never stands over nothing.
QString imagesBlock(const QStringList& media)
{
    return QStringLiteral(
               "\n\nAVAILABLE IMAGES — real files staged for this document. Embed them with <img> tags using these "
               "EXACT relative paths (they resolve in the preview and exports):\n")
           + withoutSecrets(media.join(QLatin1Char('\n')))
           + QStringLiteral(
               "\nFiles named `…-figNN.…` are ACTUAL images extracted from inside the source PDFs (logos, photos, "
               "charts, figures) at original quality — prefer these when the document needs the source's imagery. "
               "Files named `…-pNN.jpg` are full-page renders — use them when the user wants a page or a region as "
               "it appears in the source. Files named `chart-N.svg` and `map-N.png` are DATA FIGURES rendered from "
               "the source data this session — place them where the analysis results reference them, sized to fit "
               "the layout (they scale cleanly). NEVER fabricate imitation figures out of HTML/CSS/SVG when a real "
               "image exists. Place user-dropped images where the user asks; if unspecified, where they fit best.\n"
               "When the user names an image (\"the headshot\", \"the logo\", \"tamsel-headshot\"), find the file in "
               "this list whose NAME matches and place exactly that path — never reuse a different image or an "
               "existing data URI as a stand-in. If nothing in the list matches, say so instead of substituting.");
}

// Items "A" and "B" give "- A", a newline and "- B". There is no newline after the last item, so
// callers add their own blank line, and an empty list gives an empty string.
QString bulletList(const QStringList& items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const QString& item : items)
        lines << QStringLiteral("- ") + item;
    return lines.join(QLatin1Char('\n'));
}

// A PNG file's bytes as a data URL; nothing for an unreadable file or one
// that is no PNG image.
std::optional<QString> pngDataURL(const QString& path)
{
    QFile file(path);
    // A missing or locked file is not an error for the turn; the caller simply skips that picture.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The content decides, not the file extension. An empty file or one shorter than these eight
    // bytes fails the test too.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature))
        return std::nullopt;
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Credential shapes, each replaced whole or (with a named group "value")
// only in its value.
const QList<QRegularExpression>& secretShapes()
{
    // Built once, on the first call, and shared afterwards, so the patterns are not set up again
    // for each text. C++ makes this first initialisation thread-safe. Order matters because each
    // pattern runs on the result of the one before: key blocks go first, while their BEGIN and END
    // lines are still intact.
    static const QList<QRegularExpression> shapes = [] {
        QList<QRegularExpression> list;
        // A pattern with a group named "value" loses only that part, so the key name stays
        // readable for the model. A pattern without the group loses its whole match.
        // withoutSecrets looks the group up by this exact name.
        const auto add = [&list](const char* pattern) {
            // The Unicode option widens classes such as \s and \b beyond ASCII, so a no-break
            // space between a key name and its value still counts as space.
            list << QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption);
        };
        // Private key blocks.
        add(R"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z0-9 ]*PRIVATE KEY-----|$))");
        // "Bearer <token>".
        add(R"((?i)\bbearer\s+(?<value>[A-Za-z0-9\-._~+/]{15,}[A-Za-z0-9\-_~+/]=*))");
        // key=value and key: value for keys that name a credential.
        add(R"((?i)\b(?:access[_-]?token|auth[_-]?token|refresh[_-]?token|api[_-]?key|client[_-]?secret|secret[_-]?key|private[_-]?key|password|passwd)\b["']?\s*[=:]\s*["']?(?<value>[^\s"'&<>,;]{6,}))");
        // Well-known key formats.
        add(R"(\bsk-(?:[A-Za-z0-9]+-)*[A-Za-z0-9_\-]{20,})");       // OpenAI / Anthropic style
        // The closing word boundary fixes the length at twenty characters, so this pattern passes
        // over a longer run of capitals and digits.
        add(R"(\bAKIA[0-9A-Z]{16}\b)");                             // AWS access key id
        add(R"(\bgh[pousr]_[A-Za-z0-9]{30,})");                     // GitHub tokens
        add(R"(\bgithub_pat_[A-Za-z0-9_]{30,})");
        add(R"(\bxox[abprse]-[A-Za-z0-9\-]{10,})");                 // Slack tokens
        add(R"(\bAIza[0-9A-Za-z_\-]{35})");                         // Google API keys
        add(R"(\b[ps]k\.eyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-.]{10,})"); // Mapbox tokens
        add(R"(\beyJ[A-Za-z0-9_\-]{10,}\.eyJ[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-]{10,})"); // JSON web tokens
        return list;
    }();
    return shapes;
}

} // namespace

// The tag's id and double quotes must stay equal to the opening tag that StudioScaffold::inject
// looks for. The marker between the tags is not what inject matches on; it replaces everything up
// to the closing tag.
QString baseMarkerLine()
{
    return QStringLiteral("<style id=\"korvane-base\">") + QString::fromUtf16(kBaseMarker) + QStringLiteral("</style>");
}

// Joins the pieces in a fixed order. The opening, a page block and the answer rules are always
// present; the title, brand and images appear only when given.
QString systemPrompt(const SystemInput& in)
{
    QString out = opening();
    // Exactly one page block is used. Together they would contradict each other, since one forbids
    // writing page dimensions and the other demands them.
    out += in.scaffold ? scaffoldPageBlock(in.page) : revisionPageBlock(in.page);
    out += answerRules();
    if (!in.docName.isEmpty())
        out += QStringLiteral("\n\nThe document is titled “") + in.docName
               + QStringLiteral("” — use that as its title unless asked otherwise.");
    if (in.brand)
        out += brandBlock(*in.brand);
    if (!in.media.isEmpty())
        out += imagesBlock(in.media);
    // Runs on the joined text, so a listed value is blanked in the title too, which had no
    // screening of its own.
    return withoutKnownSecrets(out, in.secrets);
}

// Ends with a blank line, because requestPrompt appends the result with no separator. An empty
// plan gives an empty string, so the heading disappears along with it.
QString approachBlock(const QStringList& plan)
{
    if (plan.isEmpty())
        return QString();
    return QStringLiteral("APPROACH — the plan you're executing (already shown to the user):\n") + bulletList(plan)
           + QStringLiteral("\n\n");
}

// Screening for credentials has to happen here, since requestPrompt appends the finished block as
// it stands.
QString analysisBlock(const QString& analysis)
{
    if (analysis.isEmpty())
        return QString();
    return QStringLiteral(
               "ANALYSIS RESULTS — computed from the source data by tools THIS turn. Use these EXACT numbers (never "
               "estimate or invent) and place the listed media/ figures where they belong:\n")
           + withoutSecrets(analysis) + QStringLiteral("\n\n");
}

// The caller decides whether the turn is data work; false yields an empty string that can be
// appended without a check. The folder is written as passed in, for reading staged figures, while
// the HTML must refer to them by the relative media path.
QString dataConventions(bool dataWork, const QString& mediaFolder)
{
    if (!dataWork)
        return QString();
    return QStringLiteral(
               "DATA & FIGURES — read the source files directly with your read-only tools and take REAL numbers from "
               "them; never estimate or invent values. You cannot run programs or write files here, so make no "
               "figure files of your own: show numbers as HTML tables or simple HTML/CSS bars, and use the figures "
               "already staged in this folder: ")
           + mediaFolder
           + QStringLiteral(
               "\nreferencing each in the HTML as media/<filename>. Check every number against its source before "
               "using it.\n\n");
}

// Number and pronouns follow the count: 1 gives "1 SCREENSHOT — study it carefully; it shows", and
// 3 gives "3 SCREENSHOTS — study them carefully; they show". Zero and negative counts give an
// empty string.
QString screenshotBlock(int count)
{
    if (count < 1)
        return QString();
    const bool one = count == 1;
    return QStringLiteral("THE USER ATTACHED ") + QString::number(count) + QStringLiteral(" SCREENSHOT")
           + (one ? QString() : QStringLiteral("S")) + QStringLiteral(" — study ")
           + (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" carefully; ")
           + (one ? QStringLiteral("it shows") : QStringLiteral("they show"))
           + QStringLiteral(" the visual state or reference the user is describing. Base your changes on what you "
                            "SEE.\n\n");
}

// Reads the pictures, then builds the text along one of two paths and blanks the listed secrets at
// the end. The approach, analysis and data conventions arrive as finished blocks made by the
// functions above, so the caller has to build them first.
Request requestPrompt(const RequestInput& in)
{
    Request out;
    // Paths that cannot be read or hold no PNG are left out, and the rest keep their order.
    for (const QString& path : in.screenshots)
        if (auto url = pngDataURL(path))
            out.images << *url;

    // A reference, so what is appended below, and the final replacement, land directly in the
    // returned struct.
    QString& prompt = out.prompt;
    prompt += screenshotBlock(int(in.screenshots.size()));
    // A non-empty document is what makes the turn a revision. That path leaves out the source
    // manifest and the approach, while a first build leaves out the earlier requests.
    if (!in.document.isEmpty()) {
        prompt += QStringLiteral("CURRENT DOCUMENT:\n") + in.document + QStringLiteral("\n\n");
        // Placed after the document because its heading refers to the document above.
        if (!in.earlierRequests.isEmpty())
            prompt += QStringLiteral(
                          "EARLIER REQUESTS (already applied to the document above — do not undo them):\n")
                      + bulletList(in.earlierRequests) + QStringLiteral("\n\n");
        // These blocks are either empty or end with a blank line, so they need no test or
        // separator here.
        prompt += in.analysis;
        prompt += in.dataConventions;
        prompt += QStringLiteral("REVISION REQUEST: ") + in.request
                  + QStringLiteral("\n\nApply this revision with the smallest possible change and return the "
                                   "complete updated HTML document.");
    } else {
        // The fidelity rules go in only together with the sources, since they speak of material
        // the model has to have in front of it.
        if (!in.sourceManifest.isEmpty())
            prompt += QStringLiteral("SOURCE MATERIAL — draw the document's content from these files:\n\n")
                      + withoutSecrets(in.sourceManifest) + QStringLiteral("\n\n")
                      + QStringLiteral(
                          "CONTENT FIDELITY: reformat the SOURCE MATERIAL's real content — use its actual headings, "
                          "figures, numbers, dates, names and table data verbatim (rephrase only where the request "
                          "asks). Do not invent placeholder facts when the sources hold the real ones, and pair each "
                          "section with the source's extracted images where they belong.\n\n");
        prompt += in.approach;
        prompt += in.analysis;
        prompt += in.dataConventions;
        prompt += QStringLiteral("REQUEST: ") + in.request
                  + QStringLiteral("\n\nProduce the complete branded HTML document now.");
    }
    // Done last so that it also covers the current document and the user's words, which have had
    // no other screening.
    prompt = withoutKnownSecrets(prompt, in.secrets);
    return out;
}

// Applies the patterns one after another, each to the text left by the one before. For every
// pattern with a hit, a new string is put together from the stretches between matches and the
// replacement mark. Text without a hit comes back unchanged.
QString withoutSecrets(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    for (const QRegularExpression& shape : secretShapes()) {
        // Decides for the whole pattern whether the named group or the full match is cut out.
        const bool byValue = shape.namedCaptureGroups().contains(QStringLiteral("value"));
        QString next;
        qsizetype last = 0;
        // Match positions refer to this text, so it must not change while the loop runs. The new
        // text therefore grows in a separate string.
        auto it = shape.globalMatch(out);
        bool any = false;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype start = byValue ? m.capturedStart(u"value") : m.capturedStart();
            const qsizetype end = byValue ? m.capturedEnd(u"value") : m.capturedEnd();
            // A group that took no part in a match reports position -1. Skipping it leaves that
            // stretch to be copied with the next piece or the tail.
            if (start < 0)
                continue;
            // For "api_key=abcdef99;x" the value spans 8 to 16. The first 8 characters are copied,
            // the mark is added and last becomes 16; the tail ";x" follows after the loop, giving
            // "api_key=[redacted];x".
            next += QStringView(out).mid(last, start - last);
            next += kRedacted;
            last = end;
            any = true;
        }
        // Without a hit the new string is still empty, so assigning it would wipe the text.
        if (any) {
            next += QStringView(out).mid(last);
            out = next;
        }
    }
    return out;
}

// Blanks exact, case-sensitive copies of each value wherever they occur, with no regard to word
// boundaries.
QString withoutKnownSecrets(const QString& text, const QStringList& secrets)
{
    QString out = text;
    // The length test also keeps out empty entries, such as a key that was never set. Replacing an
    // empty string would put the mark between all characters of the text.
    for (const QString& secret : secrets)
        if (secret.size() >= 8)
            out.replace(secret, kRedacted);
    return out;
}

} // namespace StudioPrompts
