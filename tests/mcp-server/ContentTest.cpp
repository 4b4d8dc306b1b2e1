// Text extraction for read_file_content: PDF text (Poppler), text recognition
// (Tesseract OCR) and UTF-8 text, over fixture files made here.
#include "Platform/PlainText.h"
#include "mcp-server/MCPContent.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A PDF with a real text layer: one page per entry of `pages`, each line drawn
// as text.
void writePdf(const QString& path, const QList<QStringList>& pages)
{
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    QPainter p(&pdf);
    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    p.setFont(font);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        int y = 20;
        for (const QString& line : pages[i]) {
            p.drawText(20, y, line);
            y += 11;
        }
    }
}

// Dark text lines on white, large enough for reliable recognition.
QImage textImage(const QStringList& lines)
{
    QImage img(1400, 120 * int(lines.size()) + 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont font("DejaVu Sans");
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(40, 110 + 120 * i, lines[i]);
    return img;
}

// A little-endian TIFF with one uncompressed 8-bit grey page per image.
QByteArray multiPageTiff(const QList<QImage>& images)
{
    QByteArray out("II*\0\0\0\0\0", 8);
    qsizetype previousNext = 4; // where the offset of the next IFD is written
    auto put32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    for (const QImage& source : images) {
        const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
        const qsizetype pixels = out.size();
        for (int y = 0; y < grey.height(); ++y)
            out.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
        if (out.size() % 2)
            out.append('\0');
        const qsizetype ifd = out.size();
        put32(previousNext, quint32(ifd));
        const quint32 entries[][3] = {
            {256, 4, quint32(grey.width())}, {257, 4, quint32(grey.height())}, {258, 3, 8}, {259, 3, 1},
            {262, 3, 1}, {273, 4, quint32(pixels)}, {277, 3, 1}, {278, 4, quint32(grey.height())},
            {279, 4, quint32(grey.width() * grey.height())},
        };
        QByteArray dir(2 + 12 * 9 + 4, '\0');
        qToLittleEndian<quint16>(9, dir.data());
        for (int i = 0; i < 9; ++i) {
            char* e = dir.data() + 2 + 12 * i;
            qToLittleEndian<quint16>(quint16(entries[i][0]), e);
            qToLittleEndian<quint16>(quint16(entries[i][1]), e + 2);
            qToLittleEndian<quint32>(1, e + 4);
            if (entries[i][1] == 3)
                qToLittleEndian<quint16>(quint16(entries[i][2]), e + 8);
            else
                qToLittleEndian<quint32>(entries[i][2], e + 8);
        }
        out.append(dir);
        previousNext = out.size() - 4;
    }
    return out;
}

class Content : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Content, PlainFilesAreDecodedAsUtf8WithAByteCap)
{
    QByteArray big(59999, 'a');
    big += "\xc3\xa9"; // é straddles byte 60000
    big += QByteArray(40000 - 1, 'b');
    ASSERT_EQ(big.size(), 100000);
    struct Case {
        QString name;
        QByteArray bytes;
        std::optional<QString> text;
    };
    const std::vector<Case> cases = {
        {"notes", "no extension", QString("no extension")},
        {"data.csv", "a,b\r\n1,2\r\n", QString("a,b\r\n1,2\r\n")},
        {"cut.txt", big, QString(QByteArray(59999, 'a'))},
        {"latin1.txt", "caf\xe9", std::nullopt},
        {"empty.md", "", std::nullopt},
        {"doc.docx", QByteArray("PK\x03\x04\x14\x00\x06\x00\xa1\xb2", 10), std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path(c.name), c.bytes));
        const auto got = MCPContent::extract(path(c.name), 60000);
        ASSERT_EQ(got.has_value(), c.text.has_value()) << c.name.toStdString();
        if (got) {
            EXPECT_EQ(got->text, *c.text) << c.name.toStdString();
            EXPECT_EQ(got->method, "text");
        }
    }
    EXPECT_FALSE(MCPContent::extract(path("missing.txt"), 60000));
    EXPECT_FALSE(MCPContent::extract(dir.path(), 60000));
    EXPECT_FALSE(MCPContent::extract("/dev/zero", 60000)); // a device, never read
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
    EXPECT_FALSE(MCPContent::extract(path("fifo.txt"), 60000)); // returns at once, no writer needed
}

TEST_F(Content, PdfTextComesFromEveryPageAndIsCutByCharacters)
{
    writePdf(path("Letter.PDF"), {{"Dear tenant,", "the rent rises in May."}, {"Second page signature"}});
    const auto letter = MCPContent::extract(path("Letter.PDF"), 60000);
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->method, "Poppler");
    EXPECT_TRUE(letter->text.startsWith("Dear tenant,\nthe rent rises in May.\n")) << letter->text.toStdString();
    EXPECT_EQ(letter->text.trimmed().section('\n', -1), "Second page signature");
    EXPECT_FALSE(letter->text.contains('\f'));

    QList<QStringList> pages;
    for (int page = 0; page < 20; ++page) {
        QStringList lines;
        for (int l = 0; l < 60; ++l)
            lines << QString(70, QChar('a' + (l % 26)));
        pages << lines;
    }
    writePdf(path("long.pdf"), pages);
    const auto full = MCPContent::extract(path("long.pdf"), 1000000);
    ASSERT_TRUE(full);
    ASSERT_GT(PlainText::graphemeCount(full->text), 70000);
    const auto cut = MCPContent::extract(path("long.pdf"), 60000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(PlainText::graphemeCount(cut->text), 60000);
    EXPECT_TRUE(full->text.startsWith(cut->text));

    // A scanned page without a text layer, a damaged file, and one over the size cap.
    {
        QPdfWriter pdf(path("scan.pdf"));
        QPainter p(&pdf);
        p.drawImage(QRect(0, 0, 2000, 300), textImage({"SCANNED"}));
    }
    EXPECT_FALSE(MCPContent::extract(path("scan.pdf"), 60000));
    writeFile(path("broken.pdf"), "%PDF-1.7\nnot really a pdf");
    EXPECT_FALSE(MCPContent::extract(path("broken.pdf"), 60000));
    QFile::copy(path("Letter.PDF"), path("huge.pdf"));
    ASSERT_EQ(::truncate(QFile::encodeName(path("huge.pdf")).constData(), 300LL * 1024 * 1024), 0); // sparse
    EXPECT_FALSE(MCPContent::extract(path("huge.pdf"), 60000));
}

TEST_F(Content, ImagesAreReadByTextRecognitionFromTheirFirstImage)
{
    ASSERT_TRUE(textImage({"INVOICE 2041", "TOTAL AMOUNT 350", "THANK YOU"}).save(path("scan.png")));
    const auto scan = MCPContent::extract(path("scan.png"), 60000);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->method, "Tesseract OCR");
    EXPECT_EQ(scan->text, "INVOICE 2041 TOTAL AMOUNT 350 THANK YOU");
    EXPECT_EQ(MCPContent::extract(path("scan.png"), 7)->text, "INVOICE");

    ASSERT_TRUE(textImage({"RECEIPT"}).save(path("photo.Jpeg"), "JPEG", 95));
    const auto photo = MCPContent::extract(path("photo.Jpeg"), 60000);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->text, "RECEIPT");

    writeFile(path("pages.tiff"), multiPageTiff({textImage({"FIRST PAGE"}), textImage({"SECOND PAGE"})}));
    const auto tiff = MCPContent::extract(path("pages.tiff"), 60000);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->text, "FIRST PAGE");

    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(path("blank.png")));
    EXPECT_FALSE(MCPContent::extract(path("blank.png"), 60000));
    writeFile(path("fake.gif"), "plain text pretending to be an image");
    EXPECT_FALSE(MCPContent::extract(path("fake.gif"), 60000));
}

TEST_F(Content, AnOpenedFileIsReadAsItWasOpenedWhateverThePathNamesLater)
{
    ASSERT_TRUE(writeFile(path("first.txt"), "first text"));
    ASSERT_TRUE(writeFile(path("second.pdf"), "second text"));
    ASSERT_TRUE(QFile::link(path("first.txt"), path("link")));
    const MCPContent::OpenedFile file(path("link"));
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.realPath(), QFileInfo(path("first.txt")).canonicalFilePath());

    ASSERT_TRUE(QFile::remove(path("link")));
    ASSERT_TRUE(QFile::link(path("second.pdf"), path("link")));
    const auto got = MCPContent::extract(file, 60000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "first text");
    EXPECT_EQ(got->method, "text"); // by the opened file's real name
    EXPECT_EQ(MCPContent::extract(file, 5)->text, "first"); // every read starts at the beginning

    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    for (const QString& p : {path("fifo"), dir.path(), QString("/dev/null"), path("missing"), QString()})
        EXPECT_FALSE(MCPContent::OpenedFile(p).isOpen()) << p.toStdString();
}
