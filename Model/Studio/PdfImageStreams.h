// The encoded picture streams of a PDF file: the JPEG (DCTDecode) and JPEG
// 2000 (JPXDecode) image XObjects that a page names in its resources, as the
// bytes stored in the file, ready to be written out unchanged.
//
// A small reader of its own: it finds the objects by walking the file (so a
// damaged cross-reference table does no harm), reads compressed object
// streams, follows the page tree with inherited resources, and never throws.
// Encrypted files give streams that do not decode, which callers drop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class PdfImageStreams {
public:
    struct Image {
        QByteArray data; // the stream's bytes, still encoded
        bool jpx = false; // JPEG 2000; else JPEG
        int width = 0;    // from the image dictionary
        int height = 0;
    };

    explicit PdfImageStreams(const QString& path);
    ~PdfImageStreams();
    PdfImageStreams(const PdfImageStreams&) = delete;
    PdfImageStreams& operator=(const PdfImageStreams&) = delete;

    // False when the file cannot be read or holds no page.
    bool isOpen() const;
    int pageCount() const;
    // The JPEG and JPEG 2000 images in the XObject resources of page `index`
    // (0-based), in the order the resource dictionary lists them. Streams
    // with any other or any further filter are left out.
    QList<Image> imagesOnPage(int index) const;

    struct Reader;

private:
    std::unique_ptr<Reader> m_reader;
};
