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

// A file opened once, following links. Every check of what it is and where it
// really lies, and every read of it, go through this one descriptor, so a link
// swapped in after the open changes nothing that is checked or read. Only a
// regular file is opened for reading: anything else (a FIFO, a device, a
// folder) is never opened at all.
class OpenedFile {
public:
    explicit OpenedFile(const QString& path);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // True when a regular file was opened.
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // Where the open file lies, as the kernel names it (every link resolved);
    // empty when it cannot be told. A file removed since the open ends in
    // " (deleted)", which matches no share.
    QString realPath() const { return m_realPath; }

private:
    int m_fd = -1;
    QString m_realPath;
};

// Extensions read by text recognition (compared lower-cased).
const QSet<QString>& imageExts();

// The opened file's text cut to `maxChars` (user-perceived characters for PDF
// and image text, bytes for plain files), with the method that made it;
// nothing when no text comes out. The method follows the extension of the
// file's real name. `refusal` receives why an image was not read, when text
// recognition's limits refused it.
std::optional<Extracted> extract(const OpenedFile& file, qsizetype maxChars, QString* refusal = nullptr);
// The same for a regular file open for reading on `fd` (the read gate's),
// whose real name is `realPath`.
std::optional<Extracted> extract(int fd, const QString& realPath, qsizetype maxChars, QString* refusal = nullptr);
// The same for the file at `path`, opened here.
std::optional<Extracted> extract(const QString& path, qsizetype maxChars, QString* refusal = nullptr);

// The recognised text of the first image of the file, regions joined by one blank.
std::optional<QString> ocr(const QString& path, QString* refusal = nullptr);

} // namespace MCPContent
