// Generators of small media fixtures for the tests, made in process so no
// binary file comes from elsewhere: PDFs with a text layer, Office containers
// (docx, pptx, xlsx) and other zips, JPEGs carrying EXIF/GPS tags written
// byte by byte, images of rendered text, a drawn face, and HEIC photos made by
// libheif's encoder from those.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace MediaFixtures {

// A PDF with one page per entry, each page's text drawn as lines.
QByteArray pdf(const QStringList& pages);
// A PDF whose pages hold only a picture (no text layer).
QByteArray imageOnlyPdf();

// A zip archive with these members, stored in this order (deflated).
QByteArray zip(const QList<QPair<QString, QByteArray>>& members);

// The entries of a zip file read back with libarchive (with `password` for an
// encrypted one): name → content ("" for a folder entry, the target for a
// link), and whether every file entry was encrypted. Nothing when it cannot be read
// whole (a wrong password, no zip).
struct ZipContents {
    QMap<QString, QByteArray> entries;
    bool encrypted = false;
};
std::optional<ZipContents> unzip(const QString& path, const QString& password = {});

QByteArray docx(const QStringList& paragraphs);
// Slides first, then speaker notes, one member per slide and per note.
QByteArray pptx(const QStringList& slides, const QStringList& notes);
QByteArray xlsx(const QStringList& sharedStrings, const QStringList& sheetNames);

// Tags of a JPEG's EXIF block; absent ones are not written.
struct Exif {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> lensModel;
    std::optional<int> iso;
    std::optional<double> fNumber;
    std::optional<double> exposureSeconds;
    std::optional<double> focalLength;
    std::optional<QString> dateTimeOriginal; // "yyyy:MM:dd HH:mm:ss"
    std::optional<double> latitude;          // signed degrees
    std::optional<double> longitude;
};
// A JPEG of `image` with an APP1 EXIF block holding `exif`.
QByteArray jpegWithExif(const QImage& image, const Exif& exif);
// The EXIF block alone (TIFF structure, little-endian).
QByteArray exifTiff(const Exif& exif);

// White image with the lines drawn large in black.
QImage renderedText(const QStringList& lines, int width = 1200);
// A plain image of one colour.
QImage blank(int width = 400, int height = 300, QColor color = Qt::white);
// A white 1-bit PNG: a few dozen kilobytes even at 12,000 × 12,000 pixels.
QByteArray blankMonoPng(int width, int height);
// A drawn frontal face (shaded oval, eyes, brows, nose, mouth) on a plain background.
QImage drawnFace(int size = 400);

QByteArray encode(const QImage& image, const char* format);

// heif-enc of libheif-examples, or empty when it is not installed.
QString heifEncoder();
// The HEIC encoding of `image` (through a JPEG carrying `exif`, whose tags the
// encoder copies); empty when the encoder is missing or fails (`error` says why).
QByteArray heic(const QImage& image, const Exif& exif = {}, QString* error = nullptr);

} // namespace MediaFixtures
