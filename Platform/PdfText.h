// The text layer of a PDF file, read on the device with Poppler: every page's
// text in page order. Used by korvane-mcp's read_file_content and by enrichment.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace PdfText {

// Files larger than this are not opened as PDFs (their text is not extracted).
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// The whole text of the PDF document in `data`, pages in order, each starting
// on a new line. Nothing when the bytes are not a readable PDF (damaged,
// password-locked), no page has a text layer, or reading it went past its
// memory or time budget (ExtractionWorkers.h; `what` names it in the log).
std::optional<QString> documentText(const QByteArray& data, const QString& what = QString());

// The same for the regular file at `path`, read only when it is at most
// kMaxFileBytes long.
std::optional<QString> fileText(const QString& path);

} // namespace PdfText
