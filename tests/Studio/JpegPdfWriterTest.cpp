/*
 * Takes JpegPdfWriter through its call order: open, addPage for each picture, then commit or
 * abandon. Solid-colour JPEGs go in, and PdfProbe reads the finished PDF back for page sizes,
 * embedded pictures and rendered colours. The destination must stay untouched until a commit
 * succeeds, so the tests also look at the folder and at an earlier file there.
 */
#include "Model/Studio/JpegPdfWriter.h"

#include "Model/Studio/StudioPdfExporter.h"
#include "tests/Studio/PdfProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray jpegOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return StudioPdfExporter::jpegData(image);
}

// An unreadable file gives an empty array, so a destination that has vanished fails the comparison
// with the earlier bytes too.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(JpegPdfWriter, PagesKeepTheirOwnSizesAndPictures)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.pdf");
    JpegPdfWriter writer(path);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.addPage(jpegOf(QSize(200, 280), QColor("#d02020")), QSize(200, 280), QSizeF(794, 1123)));
    // Pixel size and page size are independent: 150 × 100 pixels cover a 600.5 × 400.25 page, and
    // the fractions must survive.
    ASSERT_TRUE(writer.addPage(jpegOf(QSize(150, 100), QColor("#2040d0")), QSize(150, 100), QSizeF(600.5, 400.25)));
    EXPECT_EQ(writer.pageCount(), 2);
    // Nothing at the destination until the file is finished.
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(PdfProbe::pageSizes(path), QList<QSizeF>({QSizeF(794, 1123), QSizeF(600.5, 400.25)}));
    const QList<PdfProbe::Image> images = PdfProbe::images(path);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images.at(1).width, 150);
    EXPECT_EQ(images.at(1).encoding, QStringLiteral("jpeg"));
    // The picture covers the whole page.
    const QImage second = PdfProbe::render(path, 2);
    // The samples run along the diagonal, close to two opposite corners. The fill has red 32 and
    // blue 208, so the bounds leave room for JPEG loss, while a white margin (red 255) would fail.
    for (double f : {0.02, 0.5, 0.98}) {
        const QColor c = PdfProbe::colourAt(second, f, f);
        EXPECT_LT(c.red(), 80);
        EXPECT_GT(c.blue(), 160);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("out.pdf")}));
}

TEST(JpegPdfWriter, UnfinishedFileNeverReplacesTheDestination)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.pdf");
    struct Case {
        const char* name;
        bool addPage;
        bool abandon; // otherwise commit
    };
    const Case cases[] = {
        {"commit without a page", false, false},
        {"abandoned after a page", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier export");
        }
        {
            // The inner scope destroys the writer before the folder is checked, so what its
            // destructor does is covered as well.
            JpegPdfWriter writer(path);
            ASSERT_TRUE(writer.open());
            if (c.addPage)
                ASSERT_TRUE(writer.addPage(jpegOf(QSize(20, 20), Qt::gray), QSize(20, 20), QSizeF(100, 100)));
            if (c.abandon)
                writer.abandon();
            else
                EXPECT_FALSE(writer.commit());
        }
        EXPECT_EQ(contentsOf(path), QByteArray("earlier export"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("out.pdf")}));
    }

    // Pages that cannot be pages are refused.
    JpegPdfWriter writer(path);
    ASSERT_TRUE(writer.open());
    EXPECT_FALSE(writer.addPage(QByteArray(), QSize(20, 20), QSizeF(100, 100)));
    EXPECT_FALSE(writer.addPage(jpegOf(QSize(20, 20), Qt::gray), QSize(20, 20), QSizeF(0, 100)));
    EXPECT_EQ(writer.pageCount(), 0);

    // A folder that is not there cannot hold the file.
    JpegPdfWriter nowhere(dir.path() + QStringLiteral("/missing/out.pdf"));
    EXPECT_FALSE(nowhere.open());
}
