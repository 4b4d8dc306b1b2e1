#include "Platform/PdfText.h"

#include "Platform/ExtractionModule.h"
#include "Platform/PlainText.h"

namespace PdfText {

std::optional<QString> documentText(const QByteArray& data)
{
    using Fn = bool (*)(const QByteArray*, QString*);
    const auto fn = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_pdf_document_text"));
    QString text;
    if (!fn || !fn(&data, &text))
        return std::nullopt;
    return text;
}

std::optional<QString> fileText(const QString& path)
{
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes)
        return std::nullopt;
    return documentText(*bytes);
}

} // namespace PdfText
