// Text recognition's bounds (pixels read from the header before decoding, a
// time limit on recognition) and HEIC input, on images made here.
#include "Platform/TextRecognition.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Renders known lines into an image, passes it to TextRecognition as bytes or as a file, and
// compares what comes back. A reading ends in one of three ways here: the lines themselves, a
// refusal text with no lines, or neither when the input is not a readable image. The tests skip
// themselves where the OCR data or the HEIC encoder is not installed.
const QStringList kLines = {"INVOICE 2041", "TOTAL AMOUNT 350"};

QByteArray textPng() { return MediaFixtures::encode(MediaFixtures::renderedText(kLines), "PNG"); }

} // namespace

TEST(TextRecognition, ImagesOverThePixelOrTimeLimitAreRefusedWithAPlainReason)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    const QByteArray png = textPng();
    const QSize size = MediaFixtures::renderedText(kLines).size();
    struct Case {
        const char* name;
        QByteArray image;
        TextRecognition::Limits limits;
        QStringList regions;
        QString refusalStart; // empty: read
    };
    // The first limit is a pixel count and the second a duration. The cap is inclusive: width ×
    // height as the cap still reads the image, one less refuses it. The blank PNG has 12000 ×
    // 12000 = 144,000,000 pixels and meets the default limits, while its small file size gives no
    // hint of that.
    const std::vector<Case> cases = {
        {"within the limits", png, {}, kLines, {}},
        {"one pixel over the cap", png, {qint64(size.width()) * size.height() - 1, 15s}, {},
         QStringLiteral("The image is too large for text recognition: %1 × %2 pixels").arg(size.width()).arg(size.height())},
        {"exactly at the cap", png, {qint64(size.width()) * size.height(), 15s}, kLines, {}},
        {"a 12,000 × 12,000 1-bit PNG of 41 KB", MediaFixtures::blankMonoPng(12000, 12000), {},
         {}, QStringLiteral("The image is too large for text recognition: 12000 × 12000 pixels (144 megapixels); at "
                            "most 50 megapixels are read.")},
        {"the time limit already over", png, {TextRecognition::kMaxPixels, 0ms}, {},
         QStringLiteral("Text recognition was stopped after 0 seconds")},
        {"not an image", "plain text", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextRecognition::Reading r = TextRecognition::read(c.image, c.limits);
        EXPECT_EQ(r.regions, c.regions);
        // An empty start needs its own branch, since every string starts with the empty string and
        // an unexpected refusal would pass.
        if (c.refusalStart.isEmpty())
            EXPECT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
        else
            EXPECT_TRUE(r.refusal.startsWith(c.refusalStart)) << r.refusal.toStdString();
    }
}

TEST(TextRecognition, TheAppsFilePathKeepsTheSameBounds)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    TempHome home;
    const QString huge = home.root() + "/huge.png";
    ASSERT_TRUE(writeFile(huge, MediaFixtures::blankMonoPng(12000, 12000)));
    // recogniseFile returns the lines alone, so a refusal looks like an image without text; the
    // reason shows only through readFile.
    EXPECT_TRUE(TextRecognition::recogniseFile(huge).isEmpty());
    EXPECT_TRUE(TextRecognition::readFile(huge).refusal.contains("144 megapixels"));
    const QString scan = home.root() + "/scan.png";
    ASSERT_TRUE(writeFile(scan, textPng()));
    EXPECT_EQ(TextRecognition::recogniseFile(scan), kLines);
}

TEST(TextRecognition, ReadsTheTextOfHeicPhotos)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    if (MediaFixtures::heifEncoder().isEmpty())
        GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    QString error;
    const QByteArray heic = MediaFixtures::heic(MediaFixtures::renderedText(kLines), {}, &error);
    // An encoder that fails stops the test here with its own message, so it is not mistaken for a
    // recognition failure.
    ASSERT_FALSE(heic.isEmpty()) << error.toStdString();
    EXPECT_EQ(TextRecognition::read(heic).regions, kLines);
    // The pixel cap holds for HEIC too, from the file's own size.
    const TextRecognition::Reading capped = TextRecognition::read(heic, {1000, 15s});
    // A cap of 1000 pixels lies far below the rendered size, and the refusal must still name the
    // full width and height.
    EXPECT_TRUE(capped.regions.isEmpty());
    const QSize size = MediaFixtures::renderedText(kLines).size();
    EXPECT_TRUE(capped.refusal.startsWith(
        QStringLiteral("The image is too large for text recognition: %1 × %2 pixels").arg(size.width()).arg(size.height())))
        << capped.refusal.toStdString();
    // A damaged HEIC is simply unreadable.
    EXPECT_EQ(TextRecognition::read(heic.left(40)).refusal, QString());
}
