// PDF text with Poppler, inside libkorvane_extraction.so (see ExtractionModule.h).
#include <QByteArray>
#include <QString>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>

namespace {

QString fromUString(const poppler::ustring& u)
{
    return QString(reinterpret_cast<const QChar*>(u.data()), qsizetype(u.size()));
}

} // namespace

// The text of every page in order, separated by a line feed; false when the
// bytes are not a readable PDF or no page has text.
extern "C" __attribute__((visibility("default"))) bool korvane_pdf_document_text(const QByteArray* data, QString* out)
{
    if (!data || !out || data->isEmpty() || data->size() > INT_MAX)
        return false;
    // Poppler reports damaged files on standard error unless told otherwise.
    // It also builds its global tables (encodings, font maps) when the first
    // document opens and drops them when the last one closes, so a pass over
    // many PDFs built them for each; one tiny document kept open for the
    // module's life makes them once.
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        static const char tiny[] = "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                   "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                   "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\n"
                                   "trailer<</Root 1 0 R>>\n%%EOF\n";
        static std::unique_ptr<poppler::document> keptOpen(
            poppler::document::load_from_raw_data(tiny, int(sizeof tiny - 1)));
    });

    // The document reads the caller's bytes in place; they outlive it.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(data->constData(), int(data->size())));
    if (!doc || doc->is_locked())
        return false;
    QString text;
    bool anyText = false;
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
        // Pages follow one another on a new line.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text.append(QLatin1Char('\n'));
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page)
            continue;
        QString pageText = fromUString(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
        // Poppler ends a page with a form feed, its page-break mark.
        if (pageText.endsWith(QChar(u'\f')))
            pageText.chop(1);
        anyText = anyText || !pageText.isEmpty();
        text.append(pageText);
    }
    if (!anyText)
        return false;
    *out = text;
    return true;
}
