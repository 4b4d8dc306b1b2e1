// The evidence of a grounded answer on a real index and real files: passages
// of the files the assistant may read, the photo blocks, the describer line
// and the manifest only when asked for.
#include "Model/Assistant/GroundedEvidence.h"

#include "tests/Assistant/AnswerFixture.h"

namespace {

// Fixture that runs gather() and describe() against the store inherited from AnswerFixture, with
// the callbacks of readers() in place of the surrounding application. The callbacks capture this,
// so refused is looked up when a callback runs, not when the Readers were built.
class GroundedEvidenceTest : public AnswerFixture {
protected:
    QStringList refused; // paths the assistant may not read
    // Counts the calls of the manifest callback, which tells "never asked for" apart from "asked
    // for and empty".
    int manifests = 0;

    GroundedEvidence::Readers readers()
    {
        GroundedEvidence::Readers r;
        r.store = &store;
        r.readablePath = [this](const QString& path) -> std::optional<QString> {
            if (refused.contains(path))
                return std::nullopt;
            return path;
        };
        // Gives no vector for any text, so the passages expected below have to be found without
        // embeddings.
        r.retrieval.embed = [](const QString&) { return std::optional<Retrieval::Vector>(); };
        r.retrieval.extract = [](const QString& path, const QString&) -> std::optional<QString> {
            QFile f(path);
            // A file that can't be opened gives nullopt, which differs from an empty file: that
            // one gives an empty string.
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return QString::fromUtf8(f.readAll());
        };
        r.manifest = [this](const QList<ScannedFile>& files, bool cloud) {
            ++manifests;
            // Both arguments end up in the text, so comparing one string checks the number of
            // files and the cloud flag together.
            return QString("manifest of %1 (%2)").arg(files.size()).arg(cloud ? "cloud" : "device");
        };
        r.dates.zone = QTimeZone::utc();
        return r;
    }

    GroundedEvidence::Question question(const QString& text, QList<ScannedFile> documents = {})
    {
        GroundedEvidence::Question q;
        q.question = text;
        q.documents = std::move(documents);
        return q;
    }

    void addPhoto(const QString& name, const std::optional<QString>& place)
    {
        // The file is added first because the metadata is saved under the path that addFile
        // returns.
        const ScannedFile f = addFile(name, "jpeg");
        ImageMeta meta;
        meta.make = "Fuji";
        meta.place = place;
        store.saveImageMeta(f.path, meta);
    }
};

TEST_F(GroundedEvidenceTest, PassagesComeOnlyFromFilesTheAssistantMayRead)
{
    const ScannedFile bill = addFile("bill.txt", "The invoice total is 42 EUR, due on the first of March.");
    const ScannedFile secret = addFile("secret.txt", "The invoice total of the secret project is 99 EUR.");
    // Both files contain the words of the question, so it is this refusal that keeps the secret
    // one out of the blocks.
    refused << secret.path;
    const GroundedEvidence::Evidence e =
        GroundedEvidence::gather(question("invoice total", {bill, secret}), readers());
    ASSERT_EQ(e.blocks.size(), 1) << e.blocks.join("|").toStdString();
    EXPECT_EQ(e.blocks[0], "[bill.txt]\nThe invoice total is 42 EUR, due on the first of March.");
    EXPECT_TRUE(e.photos.isEmpty());
    EXPECT_TRUE(e.manifest.isEmpty());
    EXPECT_EQ(manifests, 0);

    // Without documents or without a store there is nothing.
    EXPECT_EQ(GroundedEvidence::gather(question("invoice total"), readers()), GroundedEvidence::Evidence{});
    // readers() returns by value, so clearing the store here touches this copy alone.
    GroundedEvidence::Readers none = readers();
    none.store = nullptr;
    EXPECT_EQ(GroundedEvidence::gather(question("invoice total", {bill}), none), GroundedEvidence::Evidence{});
}

TEST_F(GroundedEvidenceTest, DescriberPrefersThePhotoThenTheSummaryWithEightTags)
{
    const ScannedFile doc = addFile("plan.txt", "x");
    // A file that is in the index but has no saved analysis gets no line at all.
    EXPECT_FALSE(GroundedEvidence::describe(store, doc, readers().dates));
    QStringList tags;
    // Ten tags go in and t1 to t8 come out: the list is cut after eight, in the order saved.
    for (int i = 1; i <= 10; ++i)
        tags << QString("t%1").arg(i);
    store.saveAnalysis(doc.path, "A project plan", tags, "text");
    EXPECT_EQ(GroundedEvidence::describe(store, doc, readers().dates),
              "Indexed summary: A project plan · Tags: t1, t2, t3, t4, t5, t6, t7, t8");
    // Saving again for the same path replaces the earlier analysis, and without tags the "Tags:"
    // part goes together with its separator.
    store.saveAnalysis(doc.path, "A project plan", {}, "text");
    EXPECT_EQ(GroundedEvidence::describe(store, doc, readers().dates), "Indexed summary: A project plan");

    addPhoto("cat.jpg", QString("Porto"));
    const ScannedFile photo = *store.fileRow(home.home() + "/Documents/cat.jpg");
    // This file now has both image metadata and a summary; the photo line wins and "A cat" doesn't
    // appear.
    store.saveAnalysis(photo.path, "A cat", {}, "vlm");
    EXPECT_EQ(GroundedEvidence::describe(store, photo, readers().dates), "Photo cat.jpg: taken in Porto, with Fuji.");
}

TEST_F(GroundedEvidenceTest, PhotoQuestionsListPlacesOrTheMatchingPhotos)
{
    GroundedEvidence::Question q = question("where did I take photos?");
    q.photoQuestion = true;
    // No photo carries a place: no block.
    addPhoto("a.jpg", std::nullopt);
    EXPECT_TRUE(GroundedEvidence::gather(q, readers()).blocks.isEmpty());

    addPhoto("b.jpg", QString("Lisbon"));
    addPhoto("c.jpg", QString("Lisbon"));
    addPhoto("d.jpg", QString("Porto"));
    GroundedEvidence::Evidence e = GroundedEvidence::gather(q, readers());
    // a.jpg has no place, so it counts among the 4 photos but not among the 3 geotagged ones.
    EXPECT_EQ(e.blocks, QStringList{"PHOTO LOCATIONS (from 3 geotagged of 4 photos' GPS metadata):\n"
                                    "Lisbon — 2 photos; Porto — 1 photo"});
    EXPECT_TRUE(e.photos.isEmpty());

    // Only the text changes and photoQuestion stays set. Naming a place, here in lower case,
    // switches from the list of places to the matching photos, b.jpg and c.jpg.
    q.question = "show my photos from lisbon";
    e = GroundedEvidence::gather(q, readers());
    ASSERT_EQ(e.photos.size(), 2);
    ASSERT_EQ(e.blocks.size(), 1);
    EXPECT_TRUE(e.blocks[0].startsWith("PHOTOS MATCHING lisbon — 2 found: ")) << e.blocks[0].toStdString();
}

TEST_F(GroundedEvidenceTest, ManifestOnlyWhenAskedAndSizedForTheEngine)
{
    const ScannedFile a = addFile("a.txt", "alpha");
    GroundedEvidence::Question q = question("review", {a});
    q.withManifest = true;
    q.cloud = true;
    EXPECT_EQ(GroundedEvidence::gather(q, readers()).manifest, "manifest of 1 (cloud)");
    q.cloud = false;
    EXPECT_EQ(GroundedEvidence::gather(q, readers()).manifest, "manifest of 1 (device)");
}

} // namespace
