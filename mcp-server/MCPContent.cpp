#include "mcp-server/MCPContent.h"

#include "Platform/PdfText.h"
#include "Platform/PlainText.h"
#include "Platform/TextRecognition.h"

namespace MCPContent {

namespace {

// The text after the last dot of the last path component, lower-cased.
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

const QSet<QString>& imageExts()
{
    static const QSet<QString> exts = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("webp"),
    };
    return exts;
}

std::optional<QString> ocr(const QString& path, QString* refusal)
{
    const TextRecognition::Reading reading = TextRecognition::readFile(path);
    if (refusal)
        *refusal = reading.refusal;
    if (reading.regions.isEmpty())
        return std::nullopt;
    return reading.regions.join(QLatin1Char(' '));
}

std::optional<Extracted> extract(const QString& path, qsizetype maxChars, QString* refusal)
{
    const QString ext = extensionOf(path);
    if (ext == QLatin1String("pdf")) {
        const auto text = PdfText::fileText(path);
        if (!text || text->isEmpty())
            return std::nullopt;
        return Extracted{PlainText::leftGraphemes(*text, maxChars), QStringLiteral("Poppler")};
    }
    if (imageExts().contains(ext)) {
        const auto text = ocr(path, refusal);
        if (!text || text->isEmpty())
            return std::nullopt;
        return Extracted{PlainText::leftGraphemes(*text, maxChars), QStringLiteral("Tesseract OCR")};
    }
    const auto text = PlainText::readUtf8Prefix(path, maxChars);
    if (!text)
        return std::nullopt;
    return Extracted{*text, QStringLiteral("text")};
}

} // namespace MCPContent
