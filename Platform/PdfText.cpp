#include "Platform/PdfText.h"

#include "Platform/ExtractionWorkers.h"
#include "Platform/PlainText.h"

namespace PdfText {

std::optional<QString> documentText(const QByteArray& data, const QString& what)
{
    return ExtractionWorkers::pdfText(data, what).text;
}

std::optional<QString> fileText(const QString& path)
{
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes)
        return std::nullopt;
    return documentText(*bytes, path);
}

} // namespace PdfText
