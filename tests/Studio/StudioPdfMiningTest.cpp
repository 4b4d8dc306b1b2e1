// Mining PDF files: the picture streams a page names, the pictures written
// as stored (large enough, once each), page renders and text digests.
#include "Model/Studio/PdfImageStreams.h"
#include "tests/support/TempHome.h"
#include "Model/Studio/StudioPdfMining.h"
#include "tests/Studio/PdfFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace PdfFixtures;

namespace {

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

} // namespace

TEST(PdfImageStreams, ReadsPicturesThroughACompressedPageTreeWithInheritedResources)
{
    QTemporaryDir dir;
    const QList<QByteArray> pictures = {noisyJpeg(120, 90, 1), flatJpeg(30, 30), noisyJpeg(100, 100, 2)};
    const QString path = dir.filePath("modern.pdf");
    ASSERT_TRUE(objectStreamPdf(path, pictures));

    const PdfImageStreams pdf(path);
    ASSERT_TRUE(pdf.isOpen());
    EXPECT_EQ(pdf.pageCount(), 1);
    const QList<PdfImageStreams::Image> images = pdf.imagesOnPage(0);
    ASSERT_EQ(images.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(images.at(k).data, pictures.at(k)) << k; // stored bytes, in resource order
        EXPECT_FALSE(images.at(k).jpx);
    }
    EXPECT_EQ(images.at(0).width, 120);
    EXPECT_TRUE(pdf.imagesOnPage(1).isEmpty());
}

TEST(PdfImageStreams, FilesThatAreNotPdfsGiveNothing)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.pdf");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, 1 0 obj << /Type /Catalog >> but no pages\n");
    f.close();
    for (const QString& path : {text, dir.filePath("missing.pdf")}) {
        const PdfImageStreams pdf(path);
        EXPECT_FALSE(pdf.isOpen()) << path.toStdString();
        EXPECT_TRUE(pdf.imagesOnPage(0).isEmpty());
    }
}

TEST(StudioPdfMining, TakesLargeEnoughPicturesOnceEachUpToTheCap)
{
    QTemporaryDir dir;
    const QByteArray cover = noisyJpeg(200, 150, 7);
    const QByteArray chart = noisyJpeg(160, 120, 8);
    const QByteArray tiny = flatJpeg(80, 80);          // under 4,000 bytes
    const QByteArray narrow = noisyJpeg(50, 400, 9);    // 50 wide
    ASSERT_LT(tiny.size(), 4000);
    ASSERT_GT(narrow.size(), 4000);
    const QString pdf = dir.filePath("Report.pdf");
    ASSERT_TRUE(jpegPagesPdf(pdf, {cover, tiny, cover, narrow, chart}));
    const QString media = dir.filePath("media");
    QDir().mkpath(media);

    struct Case {
        int cap;
        QStringList paths;
    };
    for (const Case& c : {Case{8, {"media/Report-fig01.jpg", "media/Report-fig02.jpg"}},
                          Case{1, {"media/Report-fig01.jpg"}}, Case{0, {}}}) {
        QDir(media).removeRecursively();
        QDir().mkpath(media);
        EXPECT_EQ(StudioPdfMining::extractEmbeddedImages(pdf, "Report", media, c.cap), c.paths) << c.cap;
        EXPECT_EQ(filesIn(media).size(), c.paths.size());
    }
    QDir(media).removeRecursively();
    QDir().mkpath(media);
    StudioPdfMining::extractEmbeddedImages(pdf, "Report", media, 8);
    EXPECT_EQ(readAll(media + "/Report-fig01.jpg"), cover); // written unchanged
    EXPECT_EQ(readAll(media + "/Report-fig02.jpg"), chart);
}

TEST(StudioPdfMining, RendersOnlyTheListedPagesThatExist)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Deck.pdf");
    ASSERT_TRUE(jpegPagesPdf(pdf, {flatJpeg(400, 300), flatJpeg(400, 300)}));
    const QString media = dir.filePath("media");
    QDir().mkpath(media);

    const QStringList paths = StudioPdfMining::minePDF(pdf, "Deck", media, 8, {2, 0, 5, -2, 1});
    EXPECT_EQ(paths, (QStringList{"media/Deck-p02.jpg", "media/Deck-p01.jpg"})); // small pictures: no figures
    const QImage page(media + "/Deck-p01.jpg");
    EXPECT_EQ(page.size(), QSize(600, 450)); // 1.5 × a 400-point page
    EXPECT_EQ(filesIn(media), (QStringList{"Deck-p01.jpg", "Deck-p02.jpg"}));
}

TEST(StudioPdfMining, RenderScaleByPageWidth)
{
    struct Case {
        double width, scale;
    };
    for (const Case& c : {Case{0, 1.5}, Case{1, 1.5}, Case{612, 1.5}, Case{800, 1.5}, Case{1000, 1.2},
                          Case{1200, 1.0}, Case{2400, 1.0}})
        EXPECT_DOUBLE_EQ(StudioPdfMining::renderScale(c.width), c.scale) << c.width;
}

TEST(StudioPdfMining, DigestsGivePageLinesWithinTheBudget)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("report.pdf");
    {
        QPdfWriter writer(text);
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 12));
        painter.drawText(QPointF(500, 1000), "Revenue grew in every region");
        writer.newPage();
        writer.newPage();
        painter.drawText(QPointF(500, 1000), "Appendix");
    }
    const QString scan = dir.filePath("scan.pdf");
    ASSERT_TRUE(jpegPagesPdf(scan, {flatJpeg(300, 300)}));

    const QList<StudioPdfMining::Digest> digests = StudioPdfMining::pageDigests(
        {{"report.pdf", text}, {"scan.pdf", scan}, {"gone.pdf", dir.filePath("gone.pdf")}}, 60000);
    ASSERT_EQ(digests.size(), 3);
    EXPECT_EQ(digests.at(0).pageCount, 3);
    const QStringList lines = digests.at(0).text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith("[[PAGE 1]] Revenue grew")) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), "[[PAGE 2]] (no extractable text — likely a visual/image page)");
    EXPECT_EQ(digests.at(1), (StudioPdfMining::Digest{
                                 "scan.pdf", "[[PAGE 1]] (no extractable text — likely a visual/image page)", 1}));
    EXPECT_EQ(digests.at(2), (StudioPdfMining::Digest{"gone.pdf", "(unreadable)", 0}));
}

TEST(StudioPdfMining, DigestStopsOnceTheFileBudgetIsSpent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pdf");
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 8));
        for (int page = 0; page < 70; ++page) {
            if (page)
                writer.newPage();
            for (int line = 0; line < 30; ++line)
                painter.drawText(QPointF(300, 300 + line * 300), QString("page %1 line %2 of filler text for the digest").arg(page + 1).arg(line));
        }
    }
    // 8,000 shared by 10 files: 800 per file; 200 characters a page (plus 12) → 4 pages.
    QList<StudioPdfMining::Source> files(10, {"long.pdf", path});
    const QList<StudioPdfMining::Digest> small = StudioPdfMining::pageDigests(files, 8000);
    EXPECT_EQ(small.at(0).text.count("[[PAGE "), 4);
    // A large budget stops at 60 pages.
    const QList<StudioPdfMining::Digest> large = StudioPdfMining::pageDigests({{"long.pdf", path}}, 10'000'000);
    EXPECT_EQ(large.at(0).text.count("[[PAGE "), 60);
    EXPECT_EQ(large.at(0).pageCount, 70);
}

TEST(PdfImageStreams, FindsThePicturesQtPdfWriterStores)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("qt.pdf");
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawImage(QRectF(100, 100, 4000, 3000), QImage::fromData(noisyJpeg(400, 300, 4), "JPEG"));
        writer.newPage();
        painter.drawText(QPointF(500, 500), "text only");
    }
    const PdfImageStreams pdf(path);
    ASSERT_TRUE(pdf.isOpen());
    EXPECT_EQ(pdf.pageCount(), 2);
    const QList<PdfImageStreams::Image> images = pdf.imagesOnPage(0);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(QImage::fromData(images.first().data, "JPEG").size(), QSize(400, 300));
    EXPECT_TRUE(pdf.imagesOnPage(1).isEmpty());
}
