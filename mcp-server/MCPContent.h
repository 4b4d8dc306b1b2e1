// The text of one file on disk for read_file_content, made on the device: PDF
// text with Poppler, images by Tesseract OCR, everything else decoded as UTF-8.
// Only regular files are read, and PDFs and images only up to a size cap.
#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace MCPContent {

struct Extracted {
    QString text;   // never empty
    QString method; // "Poppler", "Tesseract OCR" or "text"
};

// Extensions read by text recognition (compared lower-cased).
const QSet<QString>& imageExts();

// The file's text cut to `maxChars` (user-perceived characters for PDF and
// image text, bytes for plain files), with the method that made it; nothing
// when no text comes out. `refusal` receives why an image was not read, when
// text recognition's limits refused it.
std::optional<Extracted> extract(const QString& path, qsizetype maxChars, QString* refusal = nullptr);

// The recognised text of the first image of the file, regions joined by one blank.
std::optional<QString> ocr(const QString& path, QString* refusal = nullptr);

} // namespace MCPContent
