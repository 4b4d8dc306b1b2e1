// Export of the document on show: a print-ready PDF (the offscreen exporter,
// else the print path) and one self-contained HTML file. Both embed the
// document's local pictures first, so the file stands on its own. Export
// never changes the document, its versions or its project.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioAssetInliner.h"
#include "Model/Studio/StudioPdfExporter.h"
#include "Model/Studio/StudioPrintFallback.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace {

// The chosen path with the extension the panel is for, when it has none.
QString withExtension(const QString& path, const QStringList& extensions)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (extensions.contains(suffix))
        return path;
    return path + QLatin1Char('.') + extensions.first();
}

} // namespace

QStringList StudioState::documentAssetRoots() const
{
    const std::optional<BrandKit> kit = brand();
    return StudioAssetInliner::roots(kit ? kit->folder : QString(), projectFolder());
}

QString StudioState::pdfFileName() const
{
    const QString name = m_docName.trimmed();
    return (name.isEmpty() ? QStringLiteral("Document") : name) + QStringLiteral(".pdf");
}

void StudioState::exportPDF()
{
    if (html().isEmpty())
        return;
    if (!m_services.prompter)
        return;
    QPointer<StudioState> self(this);
    Prompt where = Prompt::save(QStringLiteral("Export PDF"), QString(), pdfFileName(), QStringLiteral("Export"));
    where.nameFilters = {QStringLiteral("PDF documents (*.pdf)")};
    m_services.prompter->ask(
        where,
        [self](const PromptAnswer& answer) {
            if (!self || !answer.confirmed() || answer.paths.isEmpty() || answer.paths.first().isEmpty())
                return;
            self->exportPDFTo(withExtension(answer.paths.first(), {QStringLiteral("pdf")}));
        });
}

void StudioState::exportPDFTo(const QString& path)
{
    const QString source = html();
    if (source.isEmpty() || path.isEmpty())
        return;
    // Taken now: a later change of the document does not reach this export.
    const QString document = StudioAssetInliner::inlineLocalAssets(source, documentAssetRoots());
    const std::optional<StudioPageSpec> page = m_page;
    const QString fileName = QFileInfo(path).fileName();
    StudioPdfExporter& exporter = m_services.pdfExporter ? *m_services.pdfExporter : StudioPdfExporter::shared();

    m_context.flashToast(QStringLiteral("Exporting PDF…"));
    QPointer<StudioState> self(this);
    const auto exported = [fileName](int pages) {
        return QStringLiteral("Exported %1 page%2 → %3")
            .arg(pages)
            .arg(pages == 1 ? QString() : QStringLiteral("s"))
            .arg(fileName);
    };
    // The print path first: its pages have the document's size in points and
    // keep the words as text. Only when it fails are the pages photographed.
    StudioPdfExporter* photos = &exporter;
    auto printed = [self, photos, document, page, path, fileName, exported](bool ok) {
        if (!self)
            return;
        const int pages = ok ? StudioPrintFallback::pageCount(path) : 0;
        if (pages >= 1) {
            self->m_context.flashToast(exported(pages));
            return;
        }
        photos->exportPdf(document, page, path, [self, fileName, exported](int shot) {
            if (!self)
                return;
            if (shot >= 1)
                self->m_context.flashToast(exported(shot) + QStringLiteral(" (as pictures)"));
            else
                self->m_context.flashFailure(QStringLiteral("Couldn't export “%1”").arg(fileName));
        });
    };
    if (printFallback)
        printFallback(document, page, path, printed);
    else
        StudioPrintFallback::print(document, page, path, printed);
}

void StudioState::exportHTML()
{
    if (html().isEmpty() || !m_services.prompter)
        return;
    QPointer<StudioState> self(this);
    Prompt where = Prompt::save(QStringLiteral("Export HTML"), QString(), QStringLiteral("Document.html"),
                                QStringLiteral("Export"));
    where.extensions = {QStringLiteral("html"), QStringLiteral("htm")};
    where.nameFilters = {QStringLiteral("HTML documents (*.html *.htm)")};
    m_services.prompter->ask(
        where,
        [self](const PromptAnswer& answer) {
            if (!self || !answer.confirmed() || answer.paths.isEmpty() || answer.paths.first().isEmpty())
                return;
            self->exportHTMLTo(withExtension(answer.paths.first(), {QStringLiteral("html"), QStringLiteral("htm")}));
        });
}

bool StudioState::exportHTMLTo(const QString& path)
{
    const QString source = html();
    if (source.isEmpty() || path.isEmpty())
        return false;
    const QByteArray bytes = StudioAssetInliner::inlineLocalAssets(source, documentAssetRoots()).toUtf8();
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok)
        m_context.flashFailure(QStringLiteral("Couldn't save “%1”").arg(QFileInfo(path).fileName()));
    return ok;
}
