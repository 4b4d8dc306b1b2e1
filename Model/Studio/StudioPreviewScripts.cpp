/*
 * Builds the scripts and HTML additions that the studio's preview and printing use; apart from
 * reading an image file or the channel library it only composes text, and the caller runs it in
 * the page. What the preview adds is marked with data-korvane-preview, data-korvane-id or the
 * class korvane-center, and harvest strips those marks to get the document back, so a new addition
 * needs one of them. Parameters named quoted are pasted in as JavaScript literals and must come
 * from jsQuoted or an equivalent. The page shape script and printPageSize form a pair: the first
 * reports JSON, the second reads it.
 */
#include "Model/Studio/StudioPreviewScripts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>

#include <cmath>

namespace StudioPreviewScripts {

namespace {

// The page side of the message channel: `window.webkit.messageHandlers
// .korvane.postMessage(body)` hands `body` to the application's "korvane"
// object once the channel is up; earlier posts wait for it. Without a
// channel (offscreen pages) posts go nowhere.
QString channelShim()
{
    // Built once and kept. If the library cannot be read, the shim still defines postMessage, so
    // callers in the page do not fail; their posts just stay queued.
    static const QString shim = [] {
        QString lib;
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (file.open(QIODevice::ReadOnly))
            lib = QString::fromUtf8(file.readAll());
        return lib + QStringLiteral(
                         "\n(function(){\n"
                         "  var queue = [], target = null;\n"
                         "  function send(){ while (target && queue.length) target.post(queue.shift()); }\n"
                         "  window.webkit = window.webkit || {};\n"
                         "  window.webkit.messageHandlers = window.webkit.messageHandlers || {};\n"
                         "  window.webkit.messageHandlers.korvane = { postMessage: function(body){ queue.push(body); send(); } };\n"
                         "  if (typeof QWebChannel === 'function' && window.qt && qt.webChannelTransport) {\n"
                         "    new QWebChannel(qt.webChannelTransport, function(ch){ target = ch.objects.korvane || null; send(); });\n"
                         "  }\n"
                         "})();\n");
    }();
    return shim;
}

// Limited to screen media, so the dark backdrop, shadows and gaps do not reach print. The rules
// are marked important to win over the document's own styles.
const QString kChromeStyle = QStringLiteral(
    "<style data-korvane-preview>@media screen {\n"
    "html { background: #212327 !important; width: auto !important; height: auto !important; min-height: 100% !important; }\n"
    ".korvane-center { margin-left: auto !important; margin-right: auto !important; box-shadow: 0 10px 44px rgba(0,0,0,0.55); }\n"
    ".korvane-center + .korvane-center { margin-top: 18px !important; }\n"
    "}</style>");

// Centring runs at once if the document is ready, and again on load and on resize; adding a class
// twice is harmless. A page-like block is over 120 pixels wide and leaves more than 32 free: in a
// view of 1000, a block of 794 is centred, one of 980 is not. A right click on an image gives it
// an id once, made only of letters and digits so that reduceId leaves it unchanged, and posts that
// id.
const QString kChromeScript = QStringLiteral(
    "(function(){\n"
    "  function centre(){\n"
    "    var b = document.body, r = document.documentElement;\n"
    "    if (!b || !r) return;\n"
    "    var W = r.clientWidth;\n"
    "    function pageLike(el){ var w = el.getBoundingClientRect().width; return w > 120 && w < W - 32; }\n"
    // A lone wrapper is looked into only when it runs the body's full width:
    // a lone page too wide for the view is a page, and its blocks are not.
    "    function spansBody(el){ return Math.abs(el.getBoundingClientRect().width - b.getBoundingClientRect().width) < 1; }\n"
    "    var cands = Array.prototype.filter.call(b.children, function(c){ return ['SCRIPT','STYLE','LINK'].indexOf(c.tagName) < 0; });\n"
    "    var targets;\n"
    "    if (pageLike(b)) targets = [b];\n"
    "    else {\n"
    "      targets = cands.filter(pageLike);\n"
    "      if (!targets.length && cands.length === 1 && spansBody(cands[0])) targets = Array.prototype.filter.call(cands[0].children, pageLike);\n"
    "    }\n"
    "    targets.forEach(function(t){ t.classList.add('korvane-center'); });\n"
    "  }\n"
    "  if (document.readyState !== 'loading') centre();\n"
    "  document.addEventListener('DOMContentLoaded', centre);\n"
    "  window.addEventListener('load', centre);\n"
    "  window.addEventListener('resize', centre);\n"
    "  var counter = 0;\n"
    "  document.addEventListener('contextmenu', function(e){\n"
    "    var img = e.target && e.target.closest ? e.target.closest('img') : null;\n"
    "    if (!img) return;\n"
    "    e.preventDefault();\n"
    "    if (!img.dataset.korvaneId) img.dataset.korvaneId = 'ctx' + (counter++) + Date.now();\n"
    "    var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvane;\n"
    "    if (h) h.postMessage({type: 'imageMenu', id: img.dataset.korvaneId});\n"
    "  });\n"
    "})();\n");

QString scriptElement(const QString& body, const QString& nonce)
{
    // The body goes in unescaped, so it must not contain a closing script tag. Without a nonce the
    // attribute is left out altogether.
    const QString attr = nonce.isEmpty() ? QString() : QStringLiteral(" nonce=\"") + nonce + QLatin1Char('"');
    return QStringLiteral("<script data-korvane-preview") + attr + QLatin1Char('>') + body + QStringLiteral("</script>");
}

QString number(double v)
{
    // QString::number ignores the user's locale, so the decimal separator is a point, as
    // JavaScript requires.
    return QString::number(v, 'g', 15);
}

} // namespace

std::optional<QString> jsQuoted(const QString& text)
{
    // Qt writes JSON documents from arrays or objects, so the text is wrapped in a one-element
    // array and the brackets are cut off afterwards. The outer quotes and the escapes remain,
    // which makes the result a complete literal.
    const QByteArray json = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    if (json.size() < 2)
        return std::nullopt;
    const QString s = QString::fromUtf8(json);
    return s.mid(1, s.size() - 2);
}

QString withPreviewChrome(const QString& html, const QString& nonce)
{
    if (html.isEmpty())
        return html;
    // The nonce must be the one given to withScriptPolicy, or the policy stops this script from
    // running.
    const QString chrome = kChromeStyle + scriptElement(channelShim() + kChromeScript, nonce);
    const qsizetype at = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return chrome + html;
    // Skips the 7 characters of the tag that was found and writes it again in lower case; the
    // chrome goes last in the head, after the document's own styles.
    return html.left(at) + chrome + QStringLiteral("</head>") + html.mid(at + 7);
}

// Only scripts carrying the nonce run under this policy, so the document's own scripts and inline
// event handlers do not. Plugins, a changed base address and form submission are blocked as well.
QString withScriptPolicy(const QString& html, const QString& nonce)
{
    if (html.isEmpty())
        return html;
    const QString meta = QStringLiteral(
                             "<meta data-korvane-preview http-equiv=\"Content-Security-Policy\" content=\"script-src 'nonce-")
        + nonce + QStringLiteral("'; object-src 'none'; base-uri 'none'; form-action 'none'\">");
    // As early in the head as possible, so it governs every script after it.
    static const QRegularExpression headOpen(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    // The pattern wants whitespace or the closing bracket right after the name, so a header
    // element is not mistaken for the head.
    const QRegularExpressionMatch m = headOpen.match(html);
    if (m.hasMatch())
        return html.left(m.capturedEnd()) + meta + html.mid(m.capturedEnd());
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Without a head the policy goes after the doctype, because an element in front of it would
    // switch the browser to quirks mode.
    const QRegularExpressionMatch d = doctype.match(html);
    if (d.hasMatch())
        return html.left(d.capturedEnd()) + meta + html.mid(d.capturedEnd());
    return meta + html;
}

QString streamingWrite(const QString& quotedPage)
{
    // Position and height are read before document.open, since rewriting the document discards
    // them. A reader within 160 pixels of the end is kept at the end while text arrives: at scroll
    // 1000 in a view of 800 and a height of 1900, 1800 is past 1740, so the view follows.
    // Otherwise the old offset is restored.
    return QStringLiteral("(function(){\n  var stick = window.scrollY + window.innerHeight >= document.body.scrollHeight - 160;\n"
                          "  var y = window.scrollY;\n  document.open(); document.write(")
        + quotedPage
        + QStringLiteral("); document.close();\n  if (stick) { window.scrollTo(0, document.body.scrollHeight); }\n"
                         "  else { window.scrollTo(0, y); }\n})();");
}

QString harvest()
{
    // Works on a clone, so the visible preview keeps its styling and image ids. A class attribute
    // is removed only when nothing else is left in it, and the doctype is written back because
    // outerHTML does not include it.
    return QStringLiteral(
        "(function(){\n"
        "  var el = document.documentElement.cloneNode(true);\n"
        "  el.querySelectorAll('[data-korvane-preview]').forEach(function(n){ n.remove(); });\n"
        "  el.querySelectorAll('[data-korvane-id]').forEach(function(n){ n.removeAttribute('data-korvane-id'); });\n"
        "  el.querySelectorAll('.korvane-center').forEach(function(n){\n"
        "    n.classList.remove('korvane-center');\n"
        "    if (!n.classList.length) n.removeAttribute('class');\n"
        "  });\n"
        "  return '<!DOCTYPE html>\\n' + el.outerHTML;\n"
        "})()");
}

QString scrollToFraction(double fraction)
{
    // NaN is caught first because std::clamp would pass it through and put "nan" into the script.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // Stops 8 pixels above the target: 0.5 of a height of 3000 scrolls to 1492. The maximum with 0
    // covers a fraction near the top.
    return QStringLiteral("window.scrollTo({top: Math.max(0, document.body.scrollHeight * ") + number(f)
        + QStringLiteral(" - 8), behavior: 'smooth'});");
}

// Makes an id fit for the selectors in replaceImage and removeImage: quotes and brackets, which
// would end the selector early, are dropped. An id without any letter or digit becomes empty.
QString reduceId(const QString& id)
{
    QString out;
    for (const QChar c : id) {
        if (c.isLetterOrNumber())
            out.append(c);
    }
    return out;
}

QString replaceImage(const QString& reducedId, const QString& quotedDataUri)
{
    // The id must already have gone through reduceId. When no image carries it, the script changes
    // nothing.
    return QStringLiteral("var el = document.querySelector('img[data-korvane-id=\"") + reducedId
        + QStringLiteral("\"]'); if (el) { el.src = ") + quotedDataUri + QStringLiteral("; }");
}

QString removeImage(const QString& reducedId)
{
    // An image inside a figure takes the whole figure with it, so no caption is left behind.
    return QStringLiteral("(function(){\n  var el = document.querySelector('img[data-korvane-id=\"") + reducedId
        + QStringLiteral("\"]');\n  if (!el) return;\n  var fig = el.closest('figure');\n  (fig || el).remove();\n})();");
}

QString insertImage(double x, double y, const QString& quotedDataUri, const QString& quotedName)
{
    // The point is in view coordinates, cut to whole pixels: 12.9 becomes 12. Outside the view
    // elementFromPoint gives null, and the body stands in. Dropped on an image, the new one takes
    // its place; otherwise it is wrapped in a figure and put right after the nearest block, or at
    // the end of the surrounding page or the body. The returned word tells the caller which
    // happened.
    return QStringLiteral("(function(){\n  var el = document.elementFromPoint(") + QString::number(qint64(std::trunc(x)))
        + QStringLiteral(", ") + QString::number(qint64(std::trunc(y)))
        + QStringLiteral(") || document.body;\n  var hit = el.closest ? el.closest('img') : null;\n  if (hit) { hit.src = ")
        + quotedDataUri + QStringLiteral("; return 'replaced'; }\n  var img = document.createElement('img');\n  img.src = ")
        + quotedDataUri + QStringLiteral(";\n  img.alt = ") + quotedName
        + QStringLiteral(
              ";\n  img.style.maxWidth = '100%';\n  var fig = document.createElement('figure');\n  fig.className = 'figure';\n"
              "  fig.appendChild(img);\n"
              "  var block = el.closest ? el.closest('figure, p, h1, h2, h3, h4, ul, ol, table, .card, .kpi, .kpi-band, .grid > *') : null;\n"
              "  if (block && block.parentNode) { block.parentNode.insertBefore(fig, block.nextSibling); }\n  else {\n"
              "    var page = el.closest ? el.closest('.page') : null;\n    (page || document.body).appendChild(fig);\n  }\n"
              "  return 'inserted';\n})();");
}

std::optional<QString> imageMediaType(const QString& extension)
{
    static const QHash<QString, QString> types {
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")}, {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")}, {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
    };
    // Expects the extension without its dot, in either case; an unknown one gives no type, and
    // dataUri then refuses the file.
    const auto it = types.constFind(extension.toLower());
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> dataUri(const QString& filePath)
{
    // The type is judged by the last suffix alone, before the file is opened, so photo.JPG counts
    // as JPEG whatever its content.
    const std::optional<QString> type = imageMediaType(QFileInfo(filePath).suffix());
    if (!type)
        return std::nullopt;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The whole file is held in memory, and base64 makes it about a third longer.
    return QStringLiteral("data:") + *type + QStringLiteral(";base64,") + QString::fromLatin1(file.readAll().toBase64());
}

QString pageShape()
{
    // Looks for tall blocks in the body, or inside its one tall block. With two or more it reports
    // the first block's size and sets `u` when at most one block differs from it by 5 pixels or
    // more: of four pages three must match, the first included. With fewer it reports only the
    // count, which printPageSize treats as no shape.
    return QStringLiteral(
        "(function(){\n  function blocks(el){\n    var out = [];\n    for (var i = 0; i < el.children.length; i++) {\n"
        "      var c = el.children[i];\n      if (c.offsetHeight > 300 && c.offsetWidth > 200) out.push(c);\n    }\n"
        "    return out;\n  }\n  var bs = blocks(document.body);\n  if (bs.length === 1) bs = blocks(bs[0]);\n"
        "  if (bs.length < 2) return JSON.stringify({n: bs.length});\n  var r0 = bs[0].getBoundingClientRect();\n"
        "  var same = 0;\n  for (var i = 0; i < bs.length; i++) {\n    var r = bs[i].getBoundingClientRect();\n"
        "    if (Math.abs(r.height - r0.height) < 5 && Math.abs(r.width - r0.width) < 5) same++;\n  }\n"
        "  return JSON.stringify({n: bs.length, w: r0.width, h: r0.height,\n"
        "                         u: (same >= bs.length - 1) ? 1 : 0});\n})()");
}

QString printFix()
{
    // The id check makes repeated calls harmless, and the preview mark lets harvest remove the
    // style again.
    return QStringLiteral(
        "(function(){\n  if (document.getElementById('korvane-print-fix')) return;\n"
        "  var st = document.createElement('style');\n  st.id = 'korvane-print-fix';\n"
        "  st.setAttribute('data-korvane-preview','');\n  st.media = 'print';\n"
        "  st.textContent = 'html,body{margin:0!important;padding:0!important}' +\n"
        "                   'body>*{margin:0 auto!important;box-shadow:none!important}';\n"
        "  (document.head || document.documentElement).appendChild(st);\n})();");
}

QSizeF printPageSize(const std::optional<StudioPageSpec>& page, const QVariant& shapeResult)
{
    // A given page size is taken as it is, without the range checks applied to a measured one.
    if (page)
        return {page->w, page->h};
    const QSizeF fallback(StudioPageSpec::defaultWidth, StudioPageSpec::defaultHeight);
    if (shapeResult.typeId() != QMetaType::QString)
        return fallback;
    // Malformed JSON becomes an empty object here, so it fails the checks below and ends in the
    // default size.
    const QJsonObject o = QJsonDocument::fromJson(shapeResult.toString().toUtf8()).object();
    if (!o.value(QStringLiteral("u")).isDouble() || o.value(QStringLiteral("u")).toDouble() != 1
        || !o.value(QStringLiteral("w")).isDouble() || !o.value(QStringLiteral("h")).isDouble())
        return fallback;
    const double w = o.value(QStringLiteral("w")).toDouble();
    const double h = o.value(QStringLiteral("h")).toDouble();
    // Guards against taking a long scrolling block for a page: 800 by 1999 is accepted, 800 by
    // 2000 falls back.
    if (w >= 200 && w <= 6000 && h >= 200 && h <= 6000 && h < 2.5 * w)
        return {w, h};
    return fallback;
}

QString measurePages()
{
    // Must run as a function body, since it returns at the top level. Blocks count as pages only
    // when their heights add up to more than 70 percent of the document: three of 1100 in 3500
    // make 0.94. Otherwise the document is cut into strips 1.3 times as high as the body is wide,
    // so a width of 800 and a height of 2500 give strips of 1040, 1040 and 420. Both ways stop at
    // 60 pages, and the minimum of 1 for the height avoids dividing by zero.
    return QStringLiteral(
        "const b = document.body;\n"
        "if (!b) return JSON.stringify({height: 1, pages: []});\n"
        "function blocks(el){ return Array.prototype.filter.call(el.children, function(c){ return c.offsetHeight > 300; }); }\n"
        "let bs = blocks(b);\n"
        // A lone block is looked into when it is a wrapper (as wide as the
        // body) or too tall for one page; otherwise it is the one page.
        "if (bs.length === 1) {\n"
        "  const r = bs[0].getBoundingClientRect();\n"
        "  if (Math.abs(r.width - b.getBoundingClientRect().width) < 1 || r.height > r.width * 1.6) bs = blocks(bs[0]);\n"
        "}\n"
        "const H = Math.max(1, b.scrollHeight);\n"
        "let sum = 0; bs.forEach(function(c){ sum += c.offsetHeight; });\n"
        "const pages = [];\n"
        "if (bs.length >= 1 && sum / H > 0.7) {\n"
        "  for (let i = 0; i < bs.length && pages.length < 60; i++) {\n"
        "    const r = bs[i].getBoundingClientRect();\n"
        "    pages.push({top: r.top + window.scrollY, h: r.height});\n"
        "  }\n"
        "} else {\n"
        "  const S = Math.max(1, Math.round(b.clientWidth * 1.3));\n"
        "  for (let t = 0; t < H && pages.length < 60; t += S) pages.push({top: t, h: Math.min(S, H - t)});\n"
        "}\n"
        "return JSON.stringify({height: H, pages: pages});");
}

} // namespace StudioPreviewScripts
