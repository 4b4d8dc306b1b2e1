// Small PDF files for the mining tests: pictures as JPEG data, PDFs whose
// pages each show one picture (JpegPdfWriter), and a PDF written by hand
// with several pictures on a page and its page tree inside a compressed
// object stream, as newer writers make them.
#pragma once

#include "Model/Studio/JpegPdfWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

namespace PdfFixtures {

// A colourful picture that JPEG cannot squeeze much (several KB).
inline QByteArray noisyJpeg(int w, int h, quint32 seed = 1)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, rng.generate() | 0xff000000u);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
}

// A flat picture: a few hundred bytes.
inline QByteArray flatJpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
}

inline QSize jpegSize(const QByteArray& jpeg) { return QImage::fromData(jpeg, "JPEG").size(); }

// One page per picture, each page the picture's size in points.
inline bool jpegPagesPdf(const QString& path, const QList<QByteArray>& pictures)
{
    JpegPdfWriter writer(path);
    if (!writer.open())
        return false;
    for (const QByteArray& jpeg : pictures) {
        const QSize size = jpegSize(jpeg);
        if (!writer.addPage(jpeg, size, QSizeF(size)))
            return false;
    }
    return writer.commit();
}

// A one-page PDF whose page names every picture in its XObject resources;
// catalog, page tree and page live in a Flate-compressed object stream
// with a cross-reference stream, the pictures as plain objects.
inline bool objectStreamPdf(const QString& path, const QList<QByteArray>& pictures)
{
    QByteArray out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    int number = 4; // 1 catalog, 2 pages, 3 page: inside the object stream
    QByteArray xobjects;
    for (const QByteArray& jpeg : pictures) {
        const QSize size = jpegSize(jpeg);
        out += QByteArray::number(number) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width "
            + QByteArray::number(size.width()) + " /Height " + QByteArray::number(size.height())
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/DCTDecode] /Length "
            + QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream\nendobj\n";
        xobjects += "/Im" + QByteArray::number(number) + " " + QByteArray::number(number) + " 0 R ";
        ++number;
    }
    const QList<QByteArray> inner = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /XObject << " + xobjects + ">> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    QByteArray header, body;
    for (int k = 0; k < inner.size(); ++k) {
        header += QByteArray::number(k + 1) + " " + QByteArray::number(body.size()) + " ";
        body += inner.at(k) + "\n";
    }
    const QByteArray plain = header + body;
    const QByteArray zlib = qCompress(plain).mid(4); // without Qt's size prefix
    out += QByteArray::number(number) + " 0 obj\n<< /Type /ObjStm /N 3 /First " + QByteArray::number(header.size())
        + " /Filter /FlateDecode /Length " + QByteArray::number(zlib.size()) + " >>\nstream\n" + zlib
        + "\nendstream\nendobj\n";
    out += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

} // namespace PdfFixtures
