// From detector findings and stored tags to image tags and photo metadata.
#include "Model/Enrichment/Content.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <gtest/gtest.h>

using ImageTags::Findings;
using ImageTags::Observation;

// Feeds hand-built findings to visionFrom, so no image or detector is involved. A kept identifier
// loses its underscores and is followed by its broader words: "golden_retriever" gives "golden
// retriever", "dog", "pet", "animal". The flag that ends each observation matters as much as the
// confidence: "page" at 0.3 is kept because its flag is true, while "beach" at 0.3 with a false
// flag yields nothing.
TEST(ImageVision, ClassificationsAreFilteredExpandedAndDeduplicated)
{
    struct Case {
        const char* what;
        std::vector<Observation> classifications;
        QStringList labels;
    };
    const QList<Case> cases = {
        {"confident and precise", {{"golden_retriever", 0.9, true}}, {"golden retriever", "dog", "pet", "animal"}},
        {"none passes, best at 0.4 stands in", {{"beach", 0.4, false}, {"tree", 0.3, false}}, {"beach"}},
        {"none passes, best at 0.3 is too weak", {{"beach", 0.3, false}}, {}},
        {"repeats dropped ignoring case", {{"cat", 0.9, true}, {"tabby", 0.8, true}}, {"cat", "pet", "animal", "tabby"}},
        {"keywords match inside words", {{"carousel", 0.7, true}}, {"carousel", "vehicle"}},
        {"sorted by confidence", {{"page", 0.3, true}, {"bridge", 0.8, true}}, {"bridge", "building", "page", "document"}},
    };
    for (const Case& c : cases) {
        Findings f;
        f.decoded = true;
        f.classifications = c.classifications;
        EXPECT_EQ(Content::visionFrom(f).labels, c.labels) << c.what;
    }

    // All nine share one confidence, so the expected order also pins that ties keep their input
    // order. "cat" adds just itself, because "dog" already brought in "pet" and "animal"; "beach"
    // is therefore the fifth label.
    Findings many;
    for (const char* id : {"dog", "cat", "beach", "forest", "car", "boat", "pizza", "tower", "chart"})
        many.classifications.push_back({id, 0.9, true});
    const Content::ImageVision v = Content::visionFrom(many);
    EXPECT_EQ(v.labels.size(), 10); // eight observations kept, then ten labels at most
    EXPECT_EQ(v.labels.mid(0, 5), (QStringList{"dog", "pet", "animal", "cat", "beach"}));
}

// One face alone is a portrait, but one face with two human detections is a group photo, so the
// face count by itself does not decide. With neither, even "people" is left out.
TEST(ImageVision, PeopleAndAnimalTags)
{
    struct Case {
        int faces;
        std::vector<double> humans;
        QStringList tags;
    };
    const QList<Case> cases = {
        {1, {}, {"people", "portrait"}},
        {1, {0.9, 0.8}, {"people", "group photo"}},
        {0, {0.25}, {}}, // exactly 0.25 does not count
        {0, {}, {}},
        {3, {}, {"people", "group photo"}},
    };
    for (const Case& c : cases) {
        Findings f;
        f.faces = c.faces;
        f.humans = c.humans;
        EXPECT_EQ(Content::visionFrom(f).tags(), c.tags) << c.faces << " faces";
    }
    // "Cat" and "cat" collapse into one tag that keeps the first spelling, and the unflagged "Dog"
    // is dropped. The order is fixed too: animals, then scene labels with their broader words,
    // then people.
    Findings pets;
    pets.animals = {{"Cat", 0.9, true}, {"cat", 0.9, true}, {"Dog", 0.5, false}};
    pets.classifications = {{"garden", 0.8, true}};
    pets.faces = 1;
    EXPECT_EQ(Content::visionFrom(pets).tags(), (QStringList{"Cat", "garden", "plant", "nature", "people", "portrait"}));
}

// Goes through a real JPEG on disk rather than prepared findings. Just the two tags are looked
// for, so further labels on the drawing do not fail the test.
TEST(ImageVision, DrawnFaceIsTaggedAsAPortrait)
{
    TempHome home;
    const QString path = home.root() + "/me.jpg";
    ASSERT_TRUE(writeFile(path, MediaFixtures::encode(MediaFixtures::drawnFace(), "JPEG")));
    const QStringList tags = Content::imageVision(path).tags();
    EXPECT_TRUE(tags.contains("people"));
    EXPECT_TRUE(tags.contains("portrait"));
}

TEST(PhotoMeta, StoredTagsBecomeDisplayValues)
{
    PhotoMetadata::Raw r;
    r.make = " Canon\t";
    r.model = "EOS R6";
    r.exposureSeconds = 0.004;
    r.latitude = 33.9;
    r.latitudeRef = "S";
    r.longitude = 18.4;
    r.longitudeRef = "E";
    // The stored date carries no zone. The expected value is built from a local QDateTime, so the
    // check holds in whatever time zone the test runs.
    r.dateTimeOriginal = "2023:12:24 18:30:00";
    const auto m = Content::metadataFrom(r);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->make, "Canon");
    EXPECT_EQ(m->cameraLabel(), "Canon EOS R6");
    EXPECT_EQ(m->exposure, "1/250");
    EXPECT_DOUBLE_EQ(*m->lat, -33.9);
    EXPECT_DOUBLE_EQ(*m->lon, 18.4);
    EXPECT_EQ(m->takenAt, double(QDateTime(QDate(2023, 12, 24), QTime(18, 30)).toSecsSinceEpoch()));

    // Short exposures become a rounded reciprocal: 1 / 0.004 gives "1/250". From one second up the
    // text is decimal seconds, and zero or negative values have no text.
    struct Exposure {
        double seconds;
        std::optional<QString> text;
    } exposures[] = {{0.004, "1/250"}, {2.5, "2.5s"}, {1, "1.0s"}, {0, std::nullopt}, {-1, std::nullopt},
                     {1.0 / 3, "1/3"}};
    for (const Exposure& e : exposures)
        EXPECT_EQ(Content::exposureText(e.seconds), e.text) << e.seconds;

    PhotoMetadata::Raw westOnly;
    // The make keeps the record from being empty, so the missing coordinates can be checked on
    // their own.
    westOnly.make = "X";
    westOnly.latitude = 10;
    const auto half = Content::metadataFrom(westOnly);
    ASSERT_TRUE(half);
    EXPECT_FALSE(half->lat || half->lon); // a latitude alone sets neither

    // Pixel size and ISO alone do not amount to photo metadata, so the whole result is empty.
    PhotoMetadata::Raw screenshot;
    screenshot.pixelWidth = 2880;
    screenshot.pixelHeight = 1800;
    screenshot.iso = 100;
    EXPECT_EQ(Content::metadataFrom(screenshot), std::nullopt);

    // The date is the sole field here; written with dots it cannot be read, which leaves nothing
    // to report.
    PhotoMetadata::Raw badDate;
    badDate.dateTimeOriginal = "24.12.2023";
    EXPECT_EQ(Content::metadataFrom(badDate), std::nullopt);
}

TEST(PhotoMeta, ReadFromAJpegWithExif)
{
    TempHome home;
    MediaFixtures::Exif exif;
    exif.make = "NIKON CORPORATION";
    exif.model = "Z 6";
    exif.iso = 800;
    exif.fNumber = 4;
    exif.exposureSeconds = 1.0 / 125;
    exif.focalLength = 50;
    exif.latitude = 59.91;
    exif.longitude = -10.75;
    const QString path = home.root() + "/p.jpg";
    ASSERT_TRUE(writeFile(path, MediaFixtures::jpegWithExif(MediaFixtures::blank(80, 60, Qt::darkGreen), exif)));
    const auto m = Content::imageMetadata(path);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->cameraLabel(), "NIKON CORPORATION Z 6");
    EXPECT_EQ(m->settingsLabel(), QString::fromUtf8("\u0192/4.0 \u00B7 1/125 \u00B7 ISO 800 \u00B7 50mm"));
    // A tolerance is needed because EXIF stores coordinates as rational numbers, not doubles.
    EXPECT_NEAR(*m->lat, 59.91, 1e-4);
    EXPECT_NEAR(*m->lon, -10.75, 1e-4);
    EXPECT_EQ(m->width, 80);
    // Coordinates are present, yet reading the file does not fill in a place name.
    EXPECT_FALSE(m->place);
    EXPECT_EQ(Content::imageMetadata(home.root() + "/none.jpg"), std::nullopt);
}
