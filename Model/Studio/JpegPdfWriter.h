// A PDF file of whole-page pictures: each page is one JPEG image drawn over
// the page's full media box, and each page has its own size (in points). The
// JPEG data goes into the file as it is (DCTDecode), so nothing is encoded
// twice.
//
// The file is written beside its destination and takes its place only when
// `commit` succeeds: an export that is abandoned, or fails half way, leaves
// whatever was at the destination before untouched.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QSize>
#include <QSizeF>
#include <QString>

class JpegPdfWriter {
public:
    explicit JpegPdfWriter(const QString& filePath);
    ~JpegPdfWriter(); // abandons an uncommitted file

    JpegPdfWriter(const JpegPdfWriter&) = delete;
    JpegPdfWriter& operator=(const JpegPdfWriter&) = delete;

    // Starts the file; false when it cannot be created.
    bool open();

    // Adds one page of `pageSize` points showing `jpeg` (baseline or
    // progressive JPEG of `pixels`, three colour components) stretched over
    // the whole page. False on a write error or for an empty image or page.
    bool addPage(const QByteArray& jpeg, QSize pixels, QSizeF pageSize);

    int pageCount() const { return int(m_pageObjects.size()); }

    // Finishes the file and puts it in place; false when there is no page or
    // the file could not be written (the destination is then unchanged).
    bool commit();

    // Drops the file without touching the destination.
    void abandon();

private:
    int newObject(); // records the offset of the next object
    bool write(const QByteArray& bytes);

    QSaveFile m_file;
    bool m_open = false;
    bool m_failed = false;
    qint64 m_offset = 0;
    QList<qint64> m_objectOffsets; // by object number - 1
    QList<int> m_pageObjects;
};
