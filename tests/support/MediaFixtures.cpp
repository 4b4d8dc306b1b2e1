#include "tests/support/MediaFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>

#include <cmath>
#include <vector>

namespace MediaFixtures {

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString heifEncoder() { return QStandardPaths::findExecutable(QStringLiteral("heif-enc"), {QStringLiteral("/usr/bin")}); }

QByteArray heic(const QImage& image, const Exif& exif, QString* error)
{
    const QString encoder = heifEncoder();
    QTemporaryDir dir;
    if (encoder.isEmpty() || !dir.isValid()) {
        if (error)
            *error = QStringLiteral("heif-enc (libheif-examples) is not installed");
        return {};
    }
    const QString jpeg = dir.filePath(QStringLiteral("in.jpg"));
    const QString out = dir.filePath(QStringLiteral("out.heic"));
    QFile in(jpeg);
    if (!in.open(QIODevice::WriteOnly) || in.write(jpegWithExif(image, exif)) < 0)
        return {};
    in.close();
    QProcess enc;
    enc.start(encoder, {QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), out, QStringLiteral("--"), jpeg});
    if (!enc.waitForFinished(120000) || enc.exitStatus() != QProcess::NormalExit || enc.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(enc.readAllStandardError());
        return {};
    }
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

QByteArray pdf(const QStringList& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    p.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        int y = 40;
        for (const QString& line : pages[i].split(QLatin1Char('\n'))) {
            p.drawText(40, y, line);
            y += 14;
        }
    }
    p.end();
    return bytes;
}

QByteArray imageOnlyPdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    p.drawImage(QRect(0, 0, 2000, 1000), renderedText({QStringLiteral("Scanned page")}, 600));
    p.end();
    return bytes;
}

QByteArray zip(const QList<QPair<QString, QByteArray>>& members)
{
    std::vector<char> out(1 << 20);
    size_t used = 0;
    for (const auto& m : members)
        out.resize(out.size() + size_t(m.second.size()) * 2 + 4096);
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.first.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, m.second.size());
        archive_write_header(a, e);
        archive_write_data(a, m.second.constData(), size_t(m.second.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(out.data(), qsizetype(used));
}

std::optional<ZipContents> unzip(const QString& path, const QString& password)
{
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (!password.isEmpty())
        archive_read_add_passphrase(a, password.toUtf8().constData());
    std::optional<ZipContents> out;
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) == ARCHIVE_OK) {
        ZipContents contents;
        contents.encrypted = true;
        bool whole = true;
        archive_entry* e = nullptr;
        int r = ARCHIVE_OK;
        while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            const QString name = QString::fromUtf8(archive_entry_pathname_utf8(e));
            if (archive_entry_filetype(e) == AE_IFREG)
                contents.encrypted = contents.encrypted && archive_entry_is_encrypted(e);
            QByteArray data;
            if (archive_entry_filetype(e) == AE_IFLNK) {
                data = archive_entry_symlink(e);
            } else {
                char buffer[8192];
                la_ssize_t n = 0;
                while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
                    data.append(buffer, qsizetype(n));
                if (n < 0)
                    whole = false;
            }
            contents.entries.insert(name, data);
        }
        if (whole && r == ARCHIVE_EOF && !contents.entries.isEmpty())
            out = contents;
    }
    archive_read_free(a);
    return out;
}

namespace {

QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

QByteArray contentTypes() { return "<?xml version=\"1.0\"?><Types xmlns=\"urn:x\"/>"; }

} // namespace

QByteArray docx(const QStringList& paragraphs)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"urn:w\"><w:body>";
    for (const QString& p : paragraphs)
        body += "<w:p><w:r><w:t>" + escaped(p) + "</w:t></w:r></w:p>";
    body += "</w:body></w:document>";
    return zip({{"[Content_Types].xml", contentTypes()}, {"word/document.xml", body}});
}

QByteArray pptx(const QStringList& slides, const QStringList& notes)
{
    QList<QPair<QString, QByteArray>> members{{"[Content_Types].xml", contentTypes()}};
    // Notes are stored first on purpose: the reader takes slides first anyway.
    for (int i = 0; i < notes.size(); ++i)
        members.append({QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i + 1),
                        "<p:notes xmlns:p=\"urn:p\"><a:t xmlns:a=\"urn:a\">" + escaped(notes[i]) + "</a:t></p:notes>"});
    for (int i = 0; i < slides.size(); ++i)
        members.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1),
                        "<p:sld xmlns:p=\"urn:p\"><p:txBody><a:t xmlns:a=\"urn:a\">" + escaped(slides[i])
                            + "</a:t></p:txBody></p:sld>"});
    members.append(qMakePair(QStringLiteral("ppt/presentation.xml"), QByteArray("<p:presentation xmlns:p=\"urn:p\"/>")));
    return zip(members);
}

QByteArray xlsx(const QStringList& sharedStrings, const QStringList& sheetNames)
{
    QByteArray sst = "<sst xmlns=\"urn:s\">";
    for (const QString& s : sharedStrings)
        sst += "<si><t>" + escaped(s) + "</t></si>";
    sst += "</sst>";
    QByteArray wb = "<workbook xmlns=\"urn:s\"><sheets>";
    for (const QString& n : sheetNames)
        wb += "<sheet name=\"" + escaped(n) + "\"/>";
    wb += "</sheets></workbook>";
    // Numbers live in the sheet itself, which the reader does not take.
    const QByteArray sheet = "<worksheet><sheetData><row><c><v>4711</v></c></row></sheetData></worksheet>";
    return zip({{"[Content_Types].xml", contentTypes()},
                {"xl/workbook.xml", wb},
                {"xl/sharedStrings.xml", sst},
                {"xl/worksheets/sheet1.xml", sheet}});
}

// ---- EXIF --------------------------------------------------------------------------

namespace {

enum Type : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5 };

struct Entry {
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray data; // little-endian values
    int pointsTo = -1; // index of an IFD whose offset is the value
};

void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

Entry ascii(quint16 tag, const QString& s)
{
    QByteArray d = s.toUtf8();
    d.append('\0');
    return {tag, Ascii, quint32(d.size()), d};
}
Entry rationals(quint16 tag, const std::vector<double>& values)
{
    QByteArray d;
    for (double v : values) {
        // Denominators that keep the fixtures' values exact enough.
        const quint32 den = v != 0 && std::fabs(v) < 1 ? 1000000 : 10000;
        put32(d, quint32(std::llround(v * den)));
        put32(d, den);
    }
    return {tag, Rational, quint32(values.size()), d};
}
Entry shortValue(quint16 tag, quint16 v)
{
    QByteArray d;
    put16(d, v);
    return {tag, Short, 1, d};
}

std::vector<double> dms(double degrees)
{
    const double a = std::fabs(degrees);
    const double d = std::floor(a);
    const double m = std::floor((a - d) * 60);
    const double s = (a - d - m / 60) * 3600;
    return {d, m, s};
}

} // namespace

QByteArray exifTiff(const Exif& x)
{
    std::vector<std::vector<Entry>> ifds(3); // 0: IFD0, 1: Exif IFD, 2: GPS IFD
    if (x.make)
        ifds[0].push_back(ascii(0x010F, *x.make));
    if (x.model)
        ifds[0].push_back(ascii(0x0110, *x.model));
    if (x.exposureSeconds)
        ifds[1].push_back(rationals(0x829A, {*x.exposureSeconds}));
    if (x.fNumber)
        ifds[1].push_back(rationals(0x829D, {*x.fNumber}));
    if (x.iso)
        ifds[1].push_back(shortValue(0x8827, quint16(*x.iso)));
    if (x.dateTimeOriginal)
        ifds[1].push_back(ascii(0x9003, *x.dateTimeOriginal));
    if (x.focalLength)
        ifds[1].push_back(rationals(0x920A, {*x.focalLength}));
    if (x.lensModel)
        ifds[1].push_back(ascii(0xA434, *x.lensModel));
    if (x.latitude) {
        ifds[2].push_back(ascii(0x0001, *x.latitude < 0 ? QStringLiteral("S") : QStringLiteral("N")));
        ifds[2].push_back(rationals(0x0002, dms(*x.latitude)));
    }
    if (x.longitude) {
        ifds[2].push_back(ascii(0x0003, *x.longitude < 0 ? QStringLiteral("W") : QStringLiteral("E")));
        ifds[2].push_back(rationals(0x0004, dms(*x.longitude)));
    }
    if (!ifds[1].empty())
        ifds[0].push_back({0x8769, Long, 1, QByteArray(4, '\0'), 1});
    if (!ifds[2].empty())
        ifds[0].push_back({0x8825, Long, 1, QByteArray(4, '\0'), 2});

    // Layout: header, then each IFD followed by its out-of-line data.
    std::vector<quint32> offsets(3, 0);
    quint32 at = 8;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && ifds[size_t(i)].empty())
            continue;
        offsets[size_t(i)] = at;
        at += 2 + 12 * quint32(ifds[size_t(i)].size()) + 4;
        for (const Entry& e : ifds[size_t(i)])
            if (e.data.size() > 4)
                at += quint32(e.data.size() + (e.data.size() & 1));
    }
    QByteArray out("II");
    put16(out, 42);
    put32(out, 8);
    for (int i = 0; i < 3; ++i) {
        auto& list = ifds[size_t(i)];
        if (i > 0 && list.empty())
            continue;
        std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        quint32 dataAt = offsets[size_t(i)] + 2 + 12 * quint32(list.size()) + 4;
        QByteArray data;
        put16(out, quint16(list.size()));
        for (const Entry& e : list) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            if (e.pointsTo >= 0) {
                put32(out, offsets[size_t(e.pointsTo)]);
            } else if (e.data.size() <= 4) {
                QByteArray v = e.data;
                v.resize(4, '\0');
                out.append(v);
            } else {
                put32(out, dataAt + quint32(data.size()));
                data.append(e.data);
                if (e.data.size() & 1)
                    data.append('\0');
            }
        }
        put32(out, 0);
        out.append(data);
    }
    return out;
}

QByteArray jpegWithExif(const QImage& image, const Exif& exif)
{
    const QByteArray jpeg = encode(image, "JPEG");
    const QByteArray tiff = exifTiff(exif);
    QByteArray app1("\xFF\xE1", 2);
    const quint16 len = quint16(2 + 6 + tiff.size());
    app1.append(char(len >> 8)).append(char(len & 0xFF));
    app1.append("Exif\0\0", 6);
    app1.append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QByteArray blankMonoPng(int width, int height)
{
    QImage mono(width, height, QImage::Format_Mono);
    mono.fill(0);
    return encode(mono, "PNG");
}

QImage renderedText(const QStringList& lines, int width)
{
    const int lineHeight = 80;
    QImage img(width, lineHeight * int(lines.size()) + 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(40, 80 + i * lineHeight, lines[i]);
    return img;
}

QImage blank(int width, int height, QColor color)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

QImage drawnFace(int size)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(70, 90, 110));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double s = size / 400.0;
    // Face: a lit oval, darker towards the edges.
    QRadialGradient skin(QPointF(200 * s, 190 * s), 170 * s);
    skin.setColorAt(0, QColor(235, 200, 175));
    skin.setColorAt(0.7, QColor(215, 175, 150));
    skin.setColorAt(1, QColor(150, 110, 90));
    p.setBrush(skin);
    p.drawEllipse(QPointF(200 * s, 210 * s), 120 * s, 160 * s);
    // Brows, eyes (dark), nose shadow and mouth.
    p.setBrush(QColor(60, 40, 30));
    p.drawRoundedRect(QRectF(118 * s, 142 * s, 62 * s, 12 * s), 5 * s, 5 * s);
    p.drawRoundedRect(QRectF(220 * s, 142 * s, 62 * s, 12 * s), 5 * s, 5 * s);
    p.setBrush(QColor(40, 30, 25));
    p.drawEllipse(QPointF(150 * s, 180 * s), 24 * s, 13 * s);
    p.drawEllipse(QPointF(250 * s, 180 * s), 24 * s, 13 * s);
    p.setBrush(QColor(185, 140, 120));
    p.drawRoundedRect(QRectF(188 * s, 200 * s, 24 * s, 60 * s), 10 * s, 10 * s);
    p.setBrush(QColor(150, 70, 70));
    p.drawEllipse(QPointF(200 * s, 300 * s), 45 * s, 14 * s);
    return img;
}

} // namespace MediaFixtures
