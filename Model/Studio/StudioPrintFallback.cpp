#include "Model/Studio/StudioPrintFallback.h"

#include "Platform/Web/OffscreenWeb.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QUuid>

#include <memory>

namespace StudioPrintFallback {

QPageLayout layout(const std::optional<StudioPageSpec>& page)
{
    const StudioPageSpec p = page.value_or(StudioPageSpec {});
    const double w = p.w > 0 ? p.w : StudioPageSpec::defaultWidth;
    const double h = p.h > 0 ? p.h : StudioPageSpec::defaultHeight;
    // A custom paper is held upright; a wide page is that paper turned.
    if (h + 2 < w)
        return QPageLayout(QPageSize(QSizeF(h + 2, w), QPageSize::Point, QString(), QPageSize::ExactMatch),
                           QPageLayout::Landscape, QMarginsF());
    return QPageLayout(QPageSize(QSizeF(w, h + 2), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

bool looksLikePdf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

void print(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path,
           std::function<void(bool ok)> done)
{
    const StudioPageSpec p = page.value_or(StudioPageSpec {});
    OffscreenWeb::Options options;
    options.viewport = QSize(qMax(200, qRound(p.w)), qMax(200, qRound(p.h)));
    auto* web = new OffscreenWeb::Page(options);
    const QFileInfo target(path);
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");

    auto finish = [web, part, path, done = std::move(done)](bool ok) {
        bool written = false;
        if (ok && looksLikePdf(part)) {
            QFile::remove(path);
            written = QFile::rename(part, path);
        }
        QFile::remove(part);
        web->deleteLater();
        done(written);
    };
    web->load(html.toUtf8(), [web, part, page, finish](bool loaded) {
        if (!loaded) {
            finish(false);
            return;
        }
        web->printToPdf(part, layout(page), finish);
    });
}

} // namespace StudioPrintFallback
