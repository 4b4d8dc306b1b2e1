/*
 * Writes the PDF strictly front to back while m_offset counts the bytes, because the closing
 * cross-reference table must give each object's position. open puts down the header and reserves
 * slots for objects 1 and 2, addPage appends three objects per picture, and commit writes the
 * reserved two, the table and the trailer. A failed write sets m_failed, which turns later writes
 * into no-ops, so commit can test the flag once at its end.
 */
#include "Model/Studio/JpegPdfWriter.h"

#include <cmath>

namespace {

// Object numbers fixed by the layout of the file: the catalogue first, the
// page tree second (written last, once all its pages are known).
constexpr int kCatalog = 1;
constexpr int kPages = 2;

// A number as PDF writes it: no exponent, at most three decimals.
QByteArray num(double v)
{
    if (!std::isfinite(v))
        v = 0;
    QByteArray s = QByteArray::number(v, 'f', 3);
    // Strips trailing zeros and then a bare point: 0.500 becomes 0.5. The loop stops once the
    // point is gone, so 100.000 ends as 100 rather than 1.
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    return s == "-0" ? QByteArray("0") : s;
}

} // namespace

JpegPdfWriter::JpegPdfWriter(const QString& filePath)
    : m_file(filePath)
{
}

JpegPdfWriter::~JpegPdfWriter()
{
    abandon();
}

bool JpegPdfWriter::open()
{
    if (m_open)
        return !m_failed;
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    m_open = true;
    // Binary comment after the header: marks the file as binary for tools
    // that sniff it.
    write(QByteArray("%PDF-1.4\n%") + QByteArray("\xE2\xE3\xCF\xD3", 4) + "\n");
    m_objectOffsets = {0, 0}; // catalogue and page tree come later
    return !m_failed;
}

int JpegPdfWriter::newObject()
{
    // Records the current offset, so the object's first bytes must be the next thing written. With
    // two slots reserved, the first page gets 3 for its image, 4 for its contents and 5 for
    // itself.
    m_objectOffsets.append(m_offset);
    return int(m_objectOffsets.size());
}

bool JpegPdfWriter::write(const QByteArray& bytes)
{
    if (m_failed || !m_open)
        return false;
    if (m_file.write(bytes) != bytes.size()) {
        m_failed = true;
        return false;
    }
    m_offset += bytes.size();
    return true;
}

bool JpegPdfWriter::addPage(const QByteArray& jpeg, QSize pixels, QSizeF pageSize)
{
    // The sizes are tested as !(x > 0) so that NaN is refused too. Nothing has been written at
    // this point.
    if (!m_open || m_failed || jpeg.isEmpty() || pixels.isEmpty() || !(pageSize.width() > 0)
        || !(pageSize.height() > 0))
        return false;
    const QByteArray w = num(pageSize.width());
    const QByteArray h = num(pageSize.height());

    const int image = newObject();
    bool ok = write(QByteArray::number(image) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width "
                    + QByteArray::number(pixels.width()) + " /Height " + QByteArray::number(pixels.height())
                    + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
                    + QByteArray::number(jpeg.size()) + " >>\nstream\n");
    ok = ok && write(jpeg) && write("\nendstream\nendobj\n");

    // An image occupies the unit square, so the matrix scales it up to the page: 612 by 792 points
    // gives "q 612 0 0 792 0 0 cm".
    const QByteArray drawing = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    const int contents = newObject();
    ok = ok
        && write(QByteArray::number(contents) + " 0 obj\n<< /Length " + QByteArray::number(drawing.size())
                 + " >>\nstream\n" + drawing + "endstream\nendobj\n");

    const int page = newObject();
    ok = ok
        && write(QByteArray::number(page) + " 0 obj\n<< /Type /Page /Parent " + QByteArray::number(kPages)
                 + " 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 "
                 + QByteArray::number(image) + " 0 R >> >> /Contents " + QByteArray::number(contents)
                 + " 0 R >>\nendobj\n");
    if (!ok)
        return false;
    m_pageObjects.append(page);
    return true;
}

bool JpegPdfWriter::commit()
{
    if (!m_open || m_failed || m_pageObjects.isEmpty()) {
        abandon();
        return false;
    }
    m_objectOffsets[kCatalog - 1] = m_offset;
    write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    m_objectOffsets[kPages - 1] = m_offset;
    QByteArray kids;
    for (int page : std::as_const(m_pageObjects))
        kids += QByteArray::number(page) + " 0 R ";
    write("2 0 obj\n<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(m_pageObjects.size())
          + " >>\nendobj\n");

    const qint64 xref = m_offset;
    // The count includes the free entry 0, so a one-page file with five objects says "0 6".
    // Entries must be exactly 20 bytes, hence the ten-digit padding and the space before the
    // newline.
    QByteArray table = "xref\n0 " + QByteArray::number(m_objectOffsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : std::as_const(m_objectOffsets))
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    write("trailer\n<< /Size " + QByteArray::number(m_objectOffsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
          + QByteArray::number(xref) + "\n%%EOF\n");
    if (m_failed) {
        abandon();
        return false;
    }
    // Cleared so that the destructor's abandon does not cancel a finished file.
    m_open = false;
    return m_file.commit();
}

void JpegPdfWriter::abandon()
{
    if (m_open)
        m_file.cancelWriting();
    m_open = false;
    m_failed = true;
    // QSaveFile removes its temporary file when it is closed after a cancel.
    if (m_file.isOpen())
        m_file.commit();
}
