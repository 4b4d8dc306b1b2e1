// The deep dive of one file: who may ask, what the briefing is made of, and
// what is saved.
#include "Model/Enrichment/DeepDive.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// Checks the deep dive from the question of whether a file may have one to the row it leaves in
// the store. The gate tests call pure functions on file records built by fileAt, with no file on
// disk. The run tests write a real file, pass it to DeepDive::run, and compare the returned
// briefing with what the store then holds for that path. Runs on the same path build on each
// other, because the method already stored decides the next one.
ScannedFile fileAt(const QString& path, bool isDir = false)
{
    ScannedFile f;
    f.id = 3;
    f.path = path;
    f.name = path.mid(path.lastIndexOf('/') + 1);
    f.ext = isDir ? QString() : f.name.mid(f.name.lastIndexOf('.') + 1);
    f.isDir = isDir;
    return f;
}

} // namespace

TEST(DeepDiveGate, EligibilityAndRefusals)
{
    struct Case {
        QString path;
        bool isDir;
        // Folders and the presentation formats are refused, while photos, PDFs and text are
        // accepted. "HEIC" shows that the extension's case does not matter.
        bool eligible;
    } cases[] = {{"/a/Folder", true, false}, {"/a/deck.pptx", false, false}, {"/a/talk.key", false, false},
                 {"/a/p.HEIC", false, true},  {"/a/r.pdf", false, true},     {"/a/n.md", false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(DeepDive::canDeepDive(fileAt(c.path, c.isDir)), c.eligible) << c.path.toStdString();

    const ScannedFile photo = fileAt("/a/p.jpg");
    const ScannedFile doc = fileAt("/a/r.pdf");
    // The three flags are, in order, low-memory mode, on-device AI available, and AI features
    // turned on. Low-memory mode blocks photos but not documents, and a photo passes without the
    // second flag.
    EXPECT_EQ(DeepDive::unavailableReason(photo, {true, false, true}), "Turn off Low-memory mode to dive deeper on photos.");
    EXPECT_EQ(DeepDive::unavailableReason(photo, {false, false, true}), std::nullopt);
    EXPECT_EQ(DeepDive::unavailableReason(doc, {true, true, true}), std::nullopt);
    EXPECT_EQ(DeepDive::unavailableReason(doc, {false, false, true}),
              QString::fromUtf8("On-device AI isn\u2019t available right now."));
    // With both AI flags off, the setting is reported first, as it is the one the user can change.
    EXPECT_EQ(DeepDive::unavailableReason(doc, {false, false, false}),
              "Turn on AI features in Settings to use this feature.");
    // A file that can't be dived into gets no reason, even with everything off. An empty answer
    // therefore doesn't mean the dive may start; canDeepDive has to be asked as well.
    EXPECT_EQ(DeepDive::unavailableReason(fileAt("/a/deck.pptx"), {false, false, false}), std::nullopt);
}

TEST(DeepDiveGate, MethodAfterADeepDive)
{
    struct Case {
        QString stored;
        bool captioned;
        // "VLM" is added for a caption and "deep" goes last, each only if not there yet. So
        // "Vision OCR · VLM" with a caption gains only "deep", and "PDFKit · deep" stays as it is.
        // With nothing stored and no caption the result is "deep dive".
        QString after;
    } cases[] = {
        {"PDFKit", false, QString::fromUtf8("PDFKit \u00B7 deep")},
        {"Vision scene", true, QString::fromUtf8("Vision scene \u00B7 VLM \u00B7 deep")},
        {"", false, "deep dive"},
        {"", true, QString::fromUtf8("VLM \u00B7 deep")},
        {QString::fromUtf8("PDFKit \u00B7 deep"), false, QString::fromUtf8("PDFKit \u00B7 deep")},
        {QString::fromUtf8("Vision OCR \u00B7 VLM"), true, QString::fromUtf8("Vision OCR \u00B7 VLM \u00B7 deep")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeepDive::methodAfter(c.stored, c.captioned), c.after) << c.stored.toStdString();
}

class DeepDiveRun : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.root() + "/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QString text(const QString& sql) { return SqliteFile::queryText(store.dbPath(), sql); }

    TempHome home;
    // Must stay below `home`: members are built in declaration order and this one needs the data
    // directory. They are destroyed in reverse, so the store goes before the directory.
    SQLiteStore store{home.dataHome()};
    DeepDive::Services services{EnrichRun::Services::device(), {}};
};

TEST_F(DeepDiveRun, NeverEnrichedDocumentIsEnrichedThenBriefed)
{
    const QString path = put("plan.md", "The launch moves to March in Lisbon. Grace Hopper leads the review team.\n"
                                        "Budget stays as agreed last week.\n");
    // The first flag says whether the file has been enriched before. With false the run enriches
    // it first and returns that result too.
    const DeepDive::Result r = DeepDive::run(fileAt(path), store, false, false, std::nullopt, services);
    ASSERT_TRUE(r.enriched);
    // The enrichment result has the plain method; the "deep" mark appears in the stored row.
    EXPECT_EQ(r.enriched->computed.method, "text");
    ASSERT_TRUE(r.briefing);
    EXPECT_TRUE(r.briefing->startsWith("**Overview**\nThe launch moves to March in Lisbon."));
    const auto a = store.analysis(path);
    ASSERT_TRUE(a);
    // The briefing takes the place of the summary in the row.
    EXPECT_EQ(a->summary, *r.briefing);
    EXPECT_EQ(a->method, QString::fromUtf8("text \u00B7 deep"));
    EXPECT_TRUE(a->entities.contains("Grace Hopper"));

    // A second deep dive keeps the method and replaces the briefing.
    ASSERT_TRUE(writeFile(path, "Everything changed: the launch is cancelled for this year.\n"));
    // The file is read again although the flag now says it was enriched, so the new briefing
    // follows the new text.
    const DeepDive::Result again = DeepDive::run(fileAt(path), store, true, false, std::nullopt, services);
    EXPECT_FALSE(again.enriched);
    EXPECT_EQ(store.analysis(path)->method, QString::fromUtf8("text \u00B7 deep"));
    EXPECT_TRUE(store.analysis(path)->summary.contains("cancelled"));
}

TEST_F(DeepDiveRun, NothingToDescribeSavesNothing)
{
    const QString path = put("empty.txt", QByteArray());
    const DeepDive::Result r = DeepDive::run(fileAt(path), store, true, false, std::nullopt, services);
    // With no text there is no briefing, and no row with an empty summary may be left behind.
    EXPECT_FALSE(r.briefing);
    EXPECT_EQ(store.analysis(path), std::nullopt);
}

TEST_F(DeepDiveRun, PhotoBriefingFromImageAnalysisMetadataAndCaption)
{
    MediaFixtures::Exif exif;
    exif.make = "Canon";
    exif.model = "EOS R6";
    // These coordinates lie in Oslo. The briefing has to show both the place name and the numbers,
    // padded to five decimals.
    exif.latitude = 59.9127;
    exif.longitude = 10.7461;
    const QString path = put("portrait.jpg", MediaFixtures::jpegWithExif(MediaFixtures::drawnFace(), exif));

    const DeepDive::Result plain = DeepDive::run(fileAt(path), store, true, true, std::nullopt, services);
    ASSERT_TRUE(plain.briefing);
    EXPECT_TRUE(plain.briefing->contains("This looks like a photo of one person")) << plain.briefing->toStdString();
    EXPECT_TRUE(plain.briefing->contains("- Camera: Canon EOS R6\n"));
    EXPECT_TRUE(plain.briefing->contains("- Location: Oslo, Norway (59.91270, 10.74610)"));
    // No row existed for this path, so there was no method to extend.
    EXPECT_EQ(store.analysis(path)->method, "deep dive");

    const DeepDive::Result captioned = DeepDive::run(
        fileAt(path), store, true, true, EnrichText::Caption{"A smiling person", {"smile", "Family"}}, services);
    ASSERT_TRUE(captioned.briefing);
    // The caption replaces the sentence drawn from image analysis and gets the full stop it
    // lacked.
    EXPECT_TRUE(captioned.briefing->startsWith("**Overview**\nA smiling person.\n"));
    const auto a = store.analysis(path);
    // The stored "deep dive" already says deep, so only "VLM" is added, this time at the end.
    EXPECT_EQ(a->method, QString::fromUtf8("deep dive \u00B7 VLM"));
    // The caption's tags become the entities with their order and case kept.
    EXPECT_EQ(a->entities, (QStringList{"smile", "Family"}));
    EXPECT_TRUE(captioned.embedded);
}
