// Content readers of enrichment: turn one file on disk into plain text and
// name how it was read (PDF text layer, OCR, Office or iWork container, plain
// text), describe an image by what can be seen in it, and read a
// photo's camera, exposure, time and GPS facts. Stateless; called from many
// enrichment workers at once. Every failure is silent: no text, no tags, no
// metadata, never an error or a log line.
#pragma once

#include "Model/Models/ImageMeta.h"
#include "Platform/Media/ImageTags.h"
#include "Platform/Media/PhotoMetadata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Content {

// Extensions, lower case, no dot.
extern const QStringList imageExts;  // 10 image types
extern const QStringList officeExts; // docx, pptx, xlsx, and OpenDocument odt, odp
extern const QStringList iworkExts;  // pages, key, numbers
// The extension of a file without one (LICENSE, README): read as plain text
// when its first bytes are UTF-8 without NULs.
inline const QString noExtension = QStringLiteral("");

// Stored method names (analysis.method): how a file's text was read. They are
// shown on screen and handed to assistants by korvane-mcp, so they name the
// readers this build really uses.
inline constexpr char methodPdf[] = "Poppler";
inline constexpr char methodOcr[] = "Tesseract OCR";
inline constexpr char methodOffice[] = "Office XML";
inline constexpr char methodIWork[] = "iWork preview";
inline constexpr char methodText[] = "text";

// Limits of the readers.
inline constexpr int kMaxChars = 20000;         // PDF, OCR, Office and iWork text
inline constexpr qint64 kPlainTextBytes = 16384; // plain text files
inline constexpr int kOfficeStopChars = 24000;  // no further Office member after this

struct Extracted {
    QString text; // never empty
    QString method;
};

// The file's text and the reader that produced it; nothing when the file gave
// no text. `ext` may be in any case. Blocking; safe from any thread.
std::optional<Extracted> extractText(const QString& path, const QString& ext);

// Whether the file is a placeholder whose data is not on this machine: it has
// a length but no allocated blocks (what cloud-storage clients leave behind).
bool isOnlineOnly(const QString& path);

// ---- Document readers (steps of extractText) ----
// Recognised text of the first image, regions joined by one space.
std::optional<QString> ocr(const QString& path);
// Office text from the members of the document's zip container.
std::optional<QString> officeText(const QString& path, const QString& lowerExt);
// Bytes of every member matching `member` (wildcards allowed), at most about 8 MB.
std::optional<QByteArray> unzipMember(const QString& path, const QString& member);
// XML as plain text: tags become spaces, five entities decoded, white space collapsed.
std::optional<QString> stripXML(const QByteArray& data);
// Text of the PDF preview inside an iWork container.
std::optional<QString> iworkPreviewText(const QString& path);

// ---- Images ----
// What was seen in an image. Empty (no labels, no animals, 0, 0) when nothing
// was seen or the image could not be read.
struct ImageVision {
    QStringList labels;  // scene terms with their expansions, unique ignoring case, at most 10
    QStringList animals; // animal identifiers, each once ignoring case
    int humans = 0;      // bodies found with confidence above 0.25
    int faces = 0;

    // Animals, then labels, then "people" with "portrait" or "group photo".
    QStringList tags() const;
    bool isEmpty() const { return labels.isEmpty() && animals.isEmpty() && humans == 0 && faces == 0; }
};

ImageVision imageVision(const QString& path);
// The decision rules over the detectors' findings (filtering, expansion, counts).
ImageVision visionFrom(const ImageTags::Findings& findings);
// Search terms implied by a label ("golden retriever" -> dog, pet, animal).
QStringList expand(const QString& label);

// Photo metadata, or nothing when it holds nothing worth showing
// (ImageMeta::hasContent). The place is left for the caller.
std::optional<ImageMeta> imageMetadata(const QString& path);
std::optional<ImageMeta> metadataFrom(const PhotoMetadata::Raw& raw);
// "1/250" below one second, "2.5s" from one second; nothing for 0 or less.
std::optional<QString> exposureText(double seconds);

} // namespace Content
