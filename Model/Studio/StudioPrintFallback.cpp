/*
 * Turns an HTML document into a PDF through an offscreen web page. The work runs as a chain of
 * callbacks: load the page, run the pagination script in it, print to a temporary file beside the
 * destination, then check that file and move it into place. Both the load failure and the print
 * result end in the same closing step, which frees the page and reports the outcome.
 */
#include "Model/Studio/StudioPrintFallback.h"

#include "Model/Studio/StudioPdfExporter.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfDocument>
#include <QUuid>

#include <memory>

namespace StudioPrintFallback {

QPageLayout layout(const std::optional<StudioPageSpec>& page)
{
    const StudioPageSpec p = page.value_or(StudioPageSpec {});
    // A missing, zero or negative side takes the default. An 794 × 1123 page becomes 595.5 ×
    // 842.25 points; a 1280 × 720 one becomes 960 × 540 and is passed on as 540 × 960 turned to
    // landscape.
    const double w = (p.w > 0 ? p.w : StudioPageSpec::defaultWidth) * kPointsPerPixel;
    const double h = (p.h > 0 ? p.h : StudioPageSpec::defaultHeight) * kPointsPerPixel;
    // A custom paper is held upright; a wide page is that paper turned.
    if (h < w)
        return QPageLayout(QPageSize(QSizeF(h, w), QPageSize::Point, QString(), QPageSize::ExactMatch),
                           QPageLayout::Landscape, QMarginsF());
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

QString paginateScript(double pageHeight)
{
    // The finder script shares this function's scope and must leave its elements in `found`. With
    // a sheet of 1123, an element between 1121 and 1125 pixels tall is cut to 1121; a taller one
    // keeps its height and flows on. The last element gets no break, so no empty sheet follows it.
    return (QStringLiteral("(function () {\n") + StudioPdfExporter::pageFinderScript() + QStringLiteral(
               "  const sheet = %1;\n"
               "  found.forEach((e, i) => {\n"
               "    e.style.breakInside = 'avoid';\n"
               "    e.style.breakAfter = i + 1 < found.length ? 'page' : 'auto';\n"
               "    const h = e.getBoundingClientRect().height;\n"
               "    if (h > sheet - 2 && h < sheet + 2) { e.style.height = (sheet - 2) + 'px'; e.style.overflow = 'hidden'; }\n"
               "  });\n"
               "  const style = document.createElement('style');\n"
               "  style.textContent = '@page { margin: 0 } html, body { margin: 0 !important; }';\n"
               "  (document.head || document.documentElement).appendChild(style);\n"
               "  return found.length;\n"
               "})()"))
        .arg(pageHeight);
}

bool looksLikePdf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

int pageCount(const QString& path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return 0;
    return doc.pageCount();
}

void print(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path,
           std::function<void(bool ok)> done)
{
    const StudioPageSpec p = page.value_or(StudioPageSpec {});
    OffscreenWeb::Options options;
    options.viewport = QSize(qMax(200, qRound(p.w)), qMax(200, qRound(p.h)));
    auto* web = new OffscreenWeb::Page(options);
    const QFileInfo target(path);
    // Staying in the destination's folder keeps the final rename within one folder, and the eight
    // random digits keep two prints to the same path apart.
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");

    auto finish = [web, part, path, done = std::move(done)](bool ok) {
        bool written = false;
        if (ok && looksLikePdf(part)) {
            // QFile::rename does not overwrite, so the old file has to go first, which happens
            // only after the new one has passed the check.
            QFile::remove(path);
            written = QFile::rename(part, path);
        }
        // Clears what a failed print or move left; after a successful move there is nothing here
        // to remove.
        QFile::remove(part);
        // The page has no parent, so this is what frees it; deletion is deferred because this runs
        // inside the page's own callback.
        web->deleteLater();
        done(written);
    };
    web->load(html.toUtf8(), [web, part, page, finish](bool loaded) {
        if (!loaded) {
            finish(false);
            return;
        }
        const StudioPageSpec spec = page.value_or(StudioPageSpec {});
        const double sheet = spec.h > 0 ? spec.h : StudioPageSpec::defaultHeight;
        // Printing waits for the script's callback, since the breaks and heights must be set
        // before the engine lays out the sheets.
        web->run(paginateScript(sheet), [web, part, page, finish](const QVariant&) {
            web->printToPdf(part, layout(page), finish);
        });
    });
}

} // namespace StudioPrintFallback
