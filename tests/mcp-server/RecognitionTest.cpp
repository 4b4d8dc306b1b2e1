// read_file_content on images through the real korvane-mcp: a huge image is
// refused at once with a plain reason and the helper goes on answering, and
// HEIC photos are read, with libheif loaded only when the first image comes.
#include "tests/mcp-server/McpFixture.h"
#include "tests/support/MediaFixtures.h"

#include "Platform/TextRecognition.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Whether a library whose file name holds `name` is loaded in process `pid`.
bool mapsLibrary(qint64 pid, const char* name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace

TEST(McpRecognition, AHugeImageIsRefusedWithAPlainReasonAndTheNextCallServed)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    TempHome home;
    IndexFixture index(home);
    const QString huge = home.root() + "/scans/huge.png";
    const QByteArray png = MediaFixtures::blankMonoPng(12000, 12000);
    ASSERT_LT(png.size(), 100 * 1024); // small on disk, 144 megapixels inside
    ASSERT_TRUE(writeFile(huge, png));
    const QString scan = home.root() + "/scans/scan.png";
    ASSERT_TRUE(writeFile(scan, MediaFixtures::encode(MediaFixtures::renderedText({"RECEIPT 2291"}), "PNG")));
    for (const QString& p : {huge, scan}) {
        index.file(p);
        index.nominate(p);
    }

    LiveMcp mcp;
    const ToolText refused = toolText(mcp.callTool("read_file_content", {{"path", huge}}));
    EXPECT_TRUE(refused.isError);
    EXPECT_EQ(refused.text, "The image is too large for text recognition: 12000 × 12000 pixels (144 megapixels); at "
                            "most 50 megapixels are read.");
    const ToolText read = toolText(mcp.callTool("read_file_content", {{"path", scan}}));
    EXPECT_FALSE(read.isError) << read.text.toStdString();
    EXPECT_EQ(read.text, "RECEIPT 2291");
    EXPECT_EQ(index.auditRows(), (QStringList{"read|" + huge + "|not read · over the recognition limits|warn",
                                              "read|" + scan + "|ok · Tesseract OCR · 12 chars|ok"}));
}

TEST(McpRecognition, HeicPhotosAreReadWithLibheifLoadedOnlyWhenNeeded)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    if (MediaFixtures::heifEncoder().isEmpty())
        GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    TempHome home;
    IndexFixture index(home);
    QString error;
    const QByteArray heic =
        MediaFixtures::heic(MediaFixtures::renderedText({"INVOICE 2041", "TOTAL AMOUNT 350"}), {}, &error);
    ASSERT_FALSE(heic.isEmpty()) << error.toStdString();
    const QString photo = home.root() + "/photos/IMG_0042.HEIC";
    ASSERT_TRUE(writeFile(photo, heic));
    index.file(photo);
    index.nominate(photo);

    LiveMcp mcp;
    EXPECT_FALSE(mcp.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}}).isEmpty());
    EXPECT_FALSE(mapsLibrary(mcp.pid(), "libheif"));
    const ToolText read = toolText(mcp.callTool("read_file_content", {{"path", photo}}));
    EXPECT_FALSE(read.isError) << read.text.toStdString();
    EXPECT_EQ(read.text, "INVOICE 2041 TOTAL AMOUNT 350");
    EXPECT_TRUE(mapsLibrary(mcp.pid(), "libheif"));
}
