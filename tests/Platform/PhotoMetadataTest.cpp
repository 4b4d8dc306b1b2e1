// Photo tags read with exiv2 from JPEGs whose EXIF block the test writes byte by byte.
#include "Platform/Media/PhotoMetadata.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(PhotoMetadata, ReadsCameraExposureTimeAndGps)
{
    TempHome home;
    MediaFixtures::Exif exif;
    exif.make = "Fujifilm  ";
    exif.model = "X-T5";
    exif.lensModel = "XF23mmF1.4 R LM WR";
    exif.iso = 400;
    exif.fNumber = 2.8;
    exif.exposureSeconds = 0.004;
    exif.focalLength = 23;
    exif.dateTimeOriginal = "2024:05:17 14:03:09";
    exif.latitude = -33.9;
    exif.longitude = 18.4;
    const QString path = home.root() + "/photo.jpg";
    ASSERT_TRUE(writeFile(path, MediaFixtures::jpegWithExif(MediaFixtures::blank(64, 48, Qt::gray), exif)));

    const auto raw = PhotoMetadata::read(path);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->make, "Fujifilm  "); // as stored; trimming is the caller's rule
    EXPECT_EQ(raw->model, "X-T5");
    EXPECT_EQ(raw->lensModel, "XF23mmF1.4 R LM WR");
    EXPECT_EQ(raw->iso, 400);
    EXPECT_NEAR(*raw->fNumber, 2.8, 1e-6);
    EXPECT_NEAR(*raw->exposureSeconds, 0.004, 1e-9);
    EXPECT_NEAR(*raw->focalLength, 23, 1e-6);
    EXPECT_EQ(raw->dateTimeOriginal, "2024:05:17 14:03:09");
    EXPECT_NEAR(*raw->latitude, 33.9, 1e-4);
    EXPECT_EQ(raw->latitudeRef, "S");
    EXPECT_NEAR(*raw->longitude, 18.4, 1e-4);
    EXPECT_EQ(raw->longitudeRef, "E");
    EXPECT_EQ(raw->pixelWidth, 64);
    EXPECT_EQ(raw->pixelHeight, 48);
}

TEST(PhotoMetadata, ImageWithoutTagsHasOnlyItsSize)
{
    TempHome home;
    const QString path = home.root() + "/shot.png";
    ASSERT_TRUE(writeFile(path, MediaFixtures::encode(MediaFixtures::blank(30, 20), "PNG")));
    const auto raw = PhotoMetadata::read(path);
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->make || raw->model || raw->latitude || raw->dateTimeOriginal);
    EXPECT_EQ(raw->pixelWidth, 30);
    EXPECT_EQ(raw->pixelHeight, 20);
}

TEST(PhotoMetadata, UnreadableFilesGiveNothing)
{
    TempHome home;
    ASSERT_TRUE(writeFile(home.root() + "/fake.jpg", "not an image at all"));
    EXPECT_EQ(PhotoMetadata::read(home.root() + "/fake.jpg"), std::nullopt);
    EXPECT_EQ(PhotoMetadata::read(home.root() + "/missing.jpg"), std::nullopt);
    EXPECT_EQ(PhotoMetadata::read(home.root()), std::nullopt);
}

TEST(PhotoMetadata, ReadsHeicPhotos)
{
    if (MediaFixtures::heifEncoder().isEmpty())
        GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    TempHome home;
    MediaFixtures::Exif exif;
    exif.make = "Apple";
    exif.model = "iPhone 15";
    exif.latitude = 59.9;
    exif.longitude = 10.7;
    QString error;
    const QByteArray heic = MediaFixtures::heic(MediaFixtures::blank(96, 64, Qt::red), exif, &error);
    ASSERT_FALSE(heic.isEmpty()) << error.toStdString();
    const QString path = home.root() + "/IMG_0001.HEIC";
    ASSERT_TRUE(writeFile(path, heic));

    const auto raw = PhotoMetadata::read(path);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->make, "Apple");
    EXPECT_EQ(raw->model, "iPhone 15");
    EXPECT_NEAR(raw->latitude.value_or(0), 59.9, 1e-4);
    EXPECT_EQ(raw->pixelWidth, 96);
    EXPECT_EQ(raw->pixelHeight, 64);
}
