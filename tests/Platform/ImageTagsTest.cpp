// Image findings from OpenCV's cascades and image statistics on drawn images.
#include "Platform/Media/ImageTags.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

QStringList identifiers(const ImageTags::Findings& f)
{
    QStringList out;
    for (const auto& o : f.classifications)
        out << o.identifier;
    return out;
}

} // namespace

TEST(ImageTags, FindsTheFaceInAPortraitAndNoneInABlankImage)
{
    ASSERT_FALSE(ImageTags::cascadeFolder().isEmpty()) << "opencv-data is not installed";
    TempHome home;
    const QString face = home.root() + "/face.jpg";
    const QString blank = home.root() + "/blank.png";
    ASSERT_TRUE(writeFile(face, MediaFixtures::encode(MediaFixtures::drawnFace(), "JPEG")));
    ASSERT_TRUE(writeFile(blank, MediaFixtures::encode(MediaFixtures::blank(), "PNG")));

    const ImageTags::Findings withFace = ImageTags::analyse(face);
    EXPECT_TRUE(withFace.decoded);
    EXPECT_EQ(withFace.faces, 1);

    const ImageTags::Findings empty = ImageTags::analyse(blank);
    EXPECT_TRUE(empty.decoded);
    EXPECT_EQ(empty.faces, 0);
    EXPECT_TRUE(empty.humans.empty());
    EXPECT_TRUE(empty.animals.empty());
    // A plain white picture is no photo, screenshot or document; only its colour shows.
    EXPECT_EQ(identifiers(empty), QStringList{"white"});
}

TEST(ImageTags, TellsDocumentsFromPhotosByTheirStatistics)
{
    const ImageTags::Findings doc = ImageTags::analyse(
        MediaFixtures::renderedText({"Invoice 2024-117", "Total due: 1,250.00 EUR", "Payable within 30 days"}));
    EXPECT_TRUE(identifiers(doc).contains("document"));

    // Smooth noise-like colour everywhere: a photo, mostly blue.
    QImage sky(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < sky.height(); ++y)
        for (int x = 0; x < sky.width(); ++x)
            sky.setPixel(x, y, qRgb((x * 7 + y * 3) % 60, 90 + (x * y) % 80, 180 + (x + y) % 70));
    const QStringList seen = identifiers(ImageTags::analyse(sky));
    EXPECT_TRUE(seen.contains("photo")) << seen.join(",").toStdString();
    EXPECT_TRUE(seen.contains("blue")) << seen.join(",").toStdString();
}

TEST(ImageTags, UndecodableInputGivesEmptyFindings)
{
    TempHome home;
    ASSERT_TRUE(writeFile(home.root() + "/broken.png", "\x89PNG but not really"));
    const ImageTags::Findings f = ImageTags::analyse(home.root() + "/broken.png");
    EXPECT_FALSE(f.decoded);
    EXPECT_EQ(f.faces, 0);
    EXPECT_TRUE(f.classifications.empty());
    EXPECT_FALSE(ImageTags::analyse(home.root() + "/missing.jpg").decoded);
    EXPECT_FALSE(ImageTags::analyse(QImage()).decoded);
}
