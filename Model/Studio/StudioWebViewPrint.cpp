// The preview's print fallback: the page as shown, read back and printed in
// an offscreen page of its own on paper fitted to its pages.
#include "Model/Studio/StudioPageThumbnails.h"
#include "Model/Studio/StudioPreviewScripts.h"
#include "Model/Studio/StudioWebView.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QtMath>

namespace Scripts = StudioPreviewScripts;

void StudioWebView::printFallbackPDF(const QString& path, const std::optional<StudioPageSpec>& page,
                                     std::function<void(bool ok)> done)
{
    QPointer<StudioWebView> self(this);
    runScript(Scripts::pageShape(), [self, path, page, done](const QVariant& shape) {
        if (!self) {
            done(false);
            return;
        }
        const QSizeF paper = Scripts::printPageSize(page, shape);
        self->harvestHTML([self, path, paper, done](std::optional<QString> html) {
            if (!self || !html || html->isEmpty()) {
                done(false);
                return;
            }
            self->printPage(*html, paper, path, done);
        });
    });
}

void StudioWebView::printPage(const QString& html, QSizeF paper, const QString& path, std::function<void(bool)> done)
{
    OffscreenWeb::Options options;
    options.viewport = QSize(qCeil(paper.width()), qCeil(paper.height()));
    options.assetRoots = studioAssetFolders(m_roots);
    // One print at a time: a new one ends the last (its `done` says false).
    m_printPage = std::make_unique<OffscreenWeb::Page>(options);
    OffscreenWeb::Page* page = m_printPage.get();
    // Two points more than the page, so a page that is a hair taller than
    // its size does not spill a blank page; no margins.
    const double w = paper.width();
    const double h = paper.height() + 2;
    const QPageLayout layout(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point, QString(),
                                       QPageSize::ExactMatch),
                             paper.height() < paper.width() ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    QPointer<OffscreenWeb::Page> guard(page);
    page->load(html.toUtf8().prepend("\xEF\xBB\xBF"), [guard, path, layout, done](bool ok) {
        if (!guard || !ok) {
            done(false);
            return;
        }
        guard->run(Scripts::printFix(), [guard, path, layout, done](const QVariant&) {
            if (!guard) {
                done(false);
                return;
            }
            guard->printToPdf(path, layout, done);
        });
    });
}
