// PDF mining: digests and page renders through QtPdf, embedded pictures
// through PdfImageStreams.
#include "Model/Studio/StudioPdfMining.h"

#include "Model/Studio/PdfImageStreams.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace StudioPdfMining {

namespace {

const QString kNoText = QStringLiteral("(no extractable text — likely a visual/image page)");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// The picture's size in pixels, read from its header; JPEG 2000, which
// Qt may not read, falls back to the image dictionary's size.
QSize pictureSize(const PdfImageStreams::Image& image)
{
    QByteArray data = image.data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // An empty format lets Qt work out the type of a JPEG 2000 picture from its content; other
    // pictures are read strictly as JPEG.
    QImageReader reader(&buffer, image.jpx ? QByteArray() : QByteArrayLiteral("jpeg"));
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid())
            return size;
    }
    if (image.jpx)
        return {image.width, image.height};
    // An invalid size makes extractEmbeddedImages skip the picture.
    return {};
}

} // namespace

QList<Digest> pageDigests(const QList<Source>& files, int budget)
{
    QList<Digest> out;
    // Shares the budget evenly but gives each file at least 800 characters, so many files can
    // exceed it together. With 24000 for three files each gets 8000.
    const int perFile = std::max(800, budget / std::max<int>(int(files.size()), 1));
    for (const Source& file : files) {
        Digest digest;
        digest.name = file.name;
        QPdfDocument doc;
        // An unreadable file still gets an entry, which keeps the digests in step with the
        // sources.
        if (doc.load(file.path) != QPdfDocument::Error::None || doc.pageCount() < 1) {
            digest.text = QStringLiteral("(unreadable)");
            out << digest;
            continue;
        }
        const int pages = doc.pageCount();
        // Pages beyond 40 no longer shrink the share: 8000 characters over 10 pages give 800 each,
        // over 100 pages 200 each.
        const int perPage = std::max(200, perFile / std::min(std::max(pages, 1), 40));
        QStringList lines;
        int total = 0;
        // The total is checked before a page is read, so the last page may run past the file's
        // share.
        for (int k = 1; k <= std::min(pages, kDigestPages) && total < perFile; ++k) {
            const QString text = doc.getAllText(k - 1).text().trimmed().left(perPage);
            lines << QStringLiteral("[[PAGE %1]] ").arg(k) + (text.isEmpty() ? kNoText : text);
            // The 12 stands for the page marker and line break. The placeholder of a textless page
            // is not counted, so such pages use up little of the share.
            total += int(text.size()) + 12;
        }
        digest.text = lines.join(QLatin1Char('\n'));
        digest.pageCount = pages;
        out << digest;
    }
    return out;
}

QStringList extractEmbeddedImages(const QString& path, const QString& base, const QString& folder, int cap)
{
    QStringList written;
    if (cap < 1)
        return written;
    const PdfImageStreams pdf(path);
    if (!pdf.isOpen())
        return written;
    int count = 0;
    QSet<QByteArray> seen;
    for (int page = 0; page < std::min(pdf.pageCount(), kFigurePages) && count < cap; ++page) {
        for (const PdfImageStreams::Image& image : pdf.imagesOnPage(page)) {
            if (count >= cap)
                break;
            // The cheap size test comes before hashing and header reading; exactly 4000 bytes is
            // still too small.
            if (image.data.size() <= kMinFigureBytes)
                continue;
            // Hashes the stored bytes, so a logo repeated on many pages is written once.
            const QByteArray hash = QCryptographicHash::hash(image.data, QCryptographicHash::Sha256);
            if (seen.contains(hash))
                continue;
            const QSize size = pictureSize(image);
            if (!size.isValid() || size.width() <= kMinFigureSide || size.height() <= kMinFigureSide)
                continue;
            seen.insert(hash);
            // Counted before the write, so a failed write uses up its number and one place under
            // the cap.
            ++count;
            const QString name = QStringLiteral("%1-fig%2.%3")
                                     .arg(base)
                                     .arg(count, 2, 10, QLatin1Char('0'))
                                     .arg(image.jpx ? QStringLiteral("jp2") : QStringLiteral("jpg"));
            if (writeFile(folder + QLatin1Char('/') + name, image.data))
                written << QStringLiteral("media/") + name;
        }
    }
    return written;
}

double renderScale(double width)
{
    // Narrow pages get 1.5, wide ones about 1200 pixels across, and none is shrunk: a width of 600
    // gives 1.5, 1000 gives 1.2, 2000 gives 1. The first test also avoids dividing by zero.
    if (width <= 1 || 1200.0 / width >= 1.5)
        return 1.5;
    return std::max(1200.0 / width, 1.0);
}

QStringList minePDF(const QString& path, const QString& base, const QString& folder, int figCap,
                    const QList<int>& pages)
{
    // Pictures come first in the result and are kept even when the document cannot be opened for
    // rendering.
    QStringList out = extractEmbeddedImages(path, base, folder, figCap);
    if (pages.isEmpty())
        return out;
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return out;
    for (int number : pages) {
        if (number < 1 || number > doc.pageCount())
            continue;
        const QSizeF box = doc.pagePointSize(number - 1);
        const double s = renderScale(box.width());
        // A page of 595 by 842 points at 1.5 becomes 893 by 1263 pixels; the minimum of 1 keeps a
        // degenerate page from asking for an empty picture.
        const QSize pixels(std::max(1, int(std::lround(s * box.width()))),
                           std::max(1, int(std::lround(s * box.height()))));
        const QImage rendered = doc.render(number - 1, pixels);
        if (rendered.isNull())
            continue;
        // JPEG has no transparency: the page goes onto white paper.
        QImage paper(rendered.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is saved.
            QPainter painter(&paper);
            painter.drawImage(0, 0, rendered);
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!paper.save(&buffer, "JPEG", 75) || jpeg.isEmpty())
            continue;
        // Named after the page number, not its place in the list, so a page listed twice writes
        // the same file and appears twice in the result.
        const QString name = QStringLiteral("%1-p%2.jpg").arg(base).arg(number, 2, 10, QLatin1Char('0'));
        if (writeFile(folder + QLatin1Char('/') + name, jpeg))
            out << QStringLiteral("media/") + name;
    }
    return out;
}

} // namespace StudioPdfMining
