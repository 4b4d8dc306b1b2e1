// The per-file enrichment step's decision table, driven by fake readers.
#include "Model/Enrichment/EnrichCompute.h"

#include <gtest/gtest.h>

using EnrichCompute::Readers;

namespace {

// Builds the input from the path alone: the name is what follows the last slash and the extension
// what follows the last dot. "/d/d.JPG" gives "d.JPG" and "JPG"; the case is kept because the
// previews print the extension as written.
ScannedFile file(const QString& path, const QString& group = QString())
{
    ScannedFile f;
    f.id = 7;
    f.path = path;
    f.name = path.mid(path.lastIndexOf('/') + 1);
    // The test is above 0, not at or above it, so a name whose only dot comes first has no
    // extension, like a name without a dot (-1).
    const qsizetype dot = f.name.lastIndexOf('.');
    f.ext = dot > 0 ? f.name.mid(dot + 1) : QString();
    // Without a group the field keeps its default, so cases that pass none expect no group tag.
    if (!group.isEmpty())
        f.group = group;
    return f;
}

// Readers that find nothing; each case fills in what its file offers.
Readers nothing()
{
    Readers r;
    r.isOnlineOnly = [](const QString&) { return false; };
    r.extractText = [](const QString&, const QString&) { return std::optional<Content::Extracted>(); };
    r.imageVision = [](const QString&) { return Content::ImageVision(); };
    r.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(); };
    // The same place for all coordinates, so when it turns up in a result, compute had a position
    // to look up.
    r.placeName = [](double, double) { return std::optional<QString>("Cape Town, South Africa"); };
    r.entities = [](const QString&, int) { return QStringList(); };
    // A one-number vector made from the text length: enough to show that embedding took place,
    // with no model needed.
    r.embed = [](const QString& t) { return std::optional<std::vector<float>>(std::vector<float>{float(t.size())}); };
    return r;
}

Readers withText(const QString& text, const QString& method = "text")
{
    Readers r = nothing();
    // Captures by value, because text and method are gone by the time compute calls the reader.
    r.extractText = [=](const QString&, const QString&) { return std::optional<Content::Extracted>({text, method}); };
    return r;
}

// A coordinate that is not asked for stays unset rather than 0, since 0 is a real latitude or
// longitude.
ImageMeta camera(bool lat, bool lon)
{
    ImageMeta m;
    m.make = "Canon";
    m.model = "EOS R6";
    m.lens = "RF 35mm";
    if (lat)
        m.lat = -33.92;
    if (lon)
        m.lon = 18.42;
    return m;
}

} // namespace

TEST(EnrichCompute, OnlineOnlyFilesAreNeverOpened)
{
    Readers r = withText("should never be read");
    bool opened = false;
    r.isOnlineOnly = [](const QString&) { return true; };
    // Only this reader sets the flag; a call to the text reader would show up in c.text or
    // c.hasText instead.
    r.imageVision = [&](const QString&) { opened = true; return Content::ImageVision(); };
    const auto c = EnrichCompute::compute(file("/cloud/Trip/photo.jpg", "Images"), r);
    EXPECT_EQ(c.method, "online-only");
    EXPECT_EQ(c.preview, QString::fromUtf8("Stored in the cloud \u2014 not downloaded. Findable by name."));
    // These come from the path and the group alone: parent folder, group in lower case, extension.
    EXPECT_EQ(c.tags, (QStringList{"Trip", "images", "jpg"}));
    EXPECT_FALSE(c.text || c.vector || c.hasText || c.extractable || opened);

    r.cloudDownloadAllowed = true; // read like a local file
    // r still reports the file as online-only, so the flag alone makes the difference. The fake
    // text has 20 characters, above the 15 that hasText needs.
    const auto local = EnrichCompute::compute(file("/cloud/Trip/notes.txt"), r);
    EXPECT_EQ(local.method, "text");
    EXPECT_TRUE(local.hasText);
}

TEST(EnrichCompute, MethodAndPreviewByWhatWasFound)
{
    Content::ImageVision dogBeach;
    dogBeach.labels = {"dog", "beach"};
    struct Case {
        const char* what;
        QString path;
        Readers readers;
        QString method;
        QString preview;
    };
    Readers scene = nothing();
    scene.imageVision = [=](const QString&) { return dogBeach; };
    Readers exifOnly = nothing();
    exifOnly.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(camera(false, false)); };
    // The text preview shows the first line but counts words over the whole text: "#", "Title",
    // "body", "text" and "here" make 5. Text of blank lines keeps the method "text" with a count
    // of 0, unlike a file where no reader finds anything, whose method is empty.
    const QList<Case> cases = {
        {"text", "/d/a.md", withText("# Title\nbody text here"), "text",
         QString::fromUtf8("# Title  \u00B7  5 words")},
        {"only blank lines", "/d/b.txt", withText(" \n\t\n  "), "text", "0 words extracted."},
        {"scene only", "/d/c.png", scene, "Vision scene", QString::fromUtf8("Photo \u00B7 dog, beach")},
        {"metadata only", "/d/d.JPG", exifOnly, "EXIF", QString::fromUtf8("No on-device extractor for .JPG \u2014 metadata only.")},
        {"nothing (a scanned PDF)", "/d/e.PDF", nothing(), "",
         QString::fromUtf8("No on-device extractor for .PDF \u2014 metadata only.")},
    };
    for (const Case& c : cases) {
        const auto got = EnrichCompute::compute(file(c.path), c.readers);
        EXPECT_EQ(got.method, c.method) << c.what;
        EXPECT_EQ(got.preview, c.preview) << c.what;
    }
    const auto none = EnrichCompute::compute(file("/d/e.PDF"), nothing());
    EXPECT_FALSE(none.extractable || none.vector || none.text);
}

TEST(EnrichCompute, PhotoTextLinesAndTags)
{
    Content::ImageVision v;
    v.labels = {"dog", "beach"};
    Readers r = nothing();
    r.imageVision = [=](const QString&) { return v; };
    r.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(camera(true, true)); };
    // The limit is handed to the reader as an argument, so the fake checks it here.
    r.entities = [](const QString&, int max) {
        EXPECT_EQ(max, 6);
        return QStringList{"Cape Town"};
    };
    const auto c = EnrichCompute::compute(file("/p/Holiday/IMG_1.jpg", "Images"), r);
    // With no extracted text, compute writes its own: a scene line from the labels, then a camera
    // line from the metadata.
    EXPECT_EQ(*c.text, "Scene: dog, beach.\nCanon EOS R6, RF 35mm, taken in Cape Town, South Africa.");
    // Labels and metadata are both present, and the scene decides the method; "EXIF" is for
    // metadata without a scene.
    EXPECT_EQ(c.method, "Vision scene");
    // The order is labels, camera, place, "geotagged", entities, folder, group. "Cape Town" stays
    // beside "Cape Town, South Africa" because only whole tags count as duplicates.
    EXPECT_EQ(c.tags, (QStringList{"dog", "beach", "Canon EOS R6", "Cape Town, South Africa", "geotagged",
                                   "Cape Town", "Holiday", "images"}));
    EXPECT_EQ(c.imageMeta->place, "Cape Town, South Africa");
    EXPECT_TRUE(c.vector && c.extractable);
    // Composed text gets a vector but does not count as text found in the file.
    EXPECT_FALSE(c.hasText);

    // One coordinate is enough for the "geotagged" tag, but not for a place name, although the
    // default reader would give one.
    Readers latOnly = nothing();
    latOnly.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(camera(true, false)); };
    const auto half = EnrichCompute::compute(file("/p/x.jpg"), latOnly);
    EXPECT_EQ(*half.text, "Canon EOS R6, RF 35mm, geotagged location .");
    EXPECT_TRUE(half.tags.contains("geotagged"));

    // A copy of r with only the place lookup changed, so the scene line still comes first and just
    // the ending is compared. Coordinates are then written with five decimals.
    Readers noTable = r;
    noTable.placeName = [](double, double) { return std::optional<QString>(); };
    const auto coords = EnrichCompute::compute(file("/p/y.jpg"), noTable);
    EXPECT_TRUE(coords.text->endsWith("Canon EOS R6, RF 35mm, geotagged location -33.92000, 18.42000."));
}

TEST(EnrichCompute, ThresholdsAndLimits)
{
    // Both sides of the hasText limit: 14 characters fall short, 15 are enough.
    EXPECT_FALSE(EnrichCompute::compute(file("/t/a.txt"), withText(QString(14, 'a'))).hasText);
    EXPECT_TRUE(EnrichCompute::compute(file("/t/a.txt"), withText(QString(15, 'a'))).hasText);

    // The first line is cut to 180 characters, while the count still covers the full text: the
    // long run of w and "second" make 2 words.
    const auto longLine = EnrichCompute::compute(file("/t/b.txt"), withText(QString(500, 'w') + "\nsecond"));
    EXPECT_EQ(longLine.preview, QString(180, 'w') + QString::fromUtf8("  \u00B7  2 words"));

    Readers r = withText("Some text about things");
    // Nine names, seven of them distinct when case is ignored; the first spelling, "Acme", is the
    // one kept. All seven survive, so compute does not cut the reader's list to 6 itself.
    r.entities = [](const QString&, int) { return QStringList{"Acme", "ACME", "acme", "E1", "E2", "E3", "E4", "E5", "E6"}; };
    const auto tags = EnrichCompute::compute(file("/t/Docs/c.txt"), r).tags;
    EXPECT_EQ(tags, (QStringList{"Acme", "E1", "E2", "E3", "E4", "E5", "E6", "Docs"}));
}

TEST(EnrichCompute, RealReadersOnAPlainTextFile)
{
    // No readers are passed, so the default ones run. The path must not exist: the expected result
    // is an empty method and nothing extractable.
    const auto c = EnrichCompute::compute(file(QStringLiteral(KORVANE_SOURCE_DIR) + "/resources/does-not-exist.txt"));
    EXPECT_EQ(c.method, "");
    EXPECT_FALSE(c.extractable);
}
