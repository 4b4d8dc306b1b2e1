// The state object's enrichment actions: work on workers, results published
// on the main thread.
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/MediaFixtures.h"

#include <QCoreApplication>

namespace {

class AppStateEnrichment : public AppStateTest {
protected:
    ScannedFile indexed(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.root() + "/files/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        addFiles({fileEntry(path, bytes.size())});
        return *openStore().fileRow(path);
    }
};

} // namespace

TEST_F(AppStateEnrichment, EnrichingOneFileRefreshesItsDetails)
{
    const ScannedFile file = indexed("notes.md", "Meeting notes from Lisbon with Grace Hopper about the budget.");
    AppState& st = start();
    st.setSelectedFileObj(file);
    st.enrichDetailFile(file);
    EXPECT_TRUE(st.detailEnriching());
    st.enrichDetailFile(file); // a second request while one runs is ignored
    ASSERT_TRUE(waitUntil([&] { return !st.detailEnriching(); }));

    EXPECT_TRUE(st.analyzedIds().contains(file.id));
    EXPECT_TRUE(st.hasEmbeddings());
    ASSERT_EQ(st.enrichResults().size(), 1);
    EXPECT_EQ(st.enrichResults().first().method, "text");
    ASSERT_TRUE(st.selectedAnalysis());
    EXPECT_EQ(st.selectedAnalysis()->method, "text");
    EXPECT_TRUE(st.selectedAnalysis()->entities.contains("Grace Hopper"));
    EXPECT_TRUE(st.selectedEmbedded());
    EXPECT_EQ(st.toastMsg(), QString::fromUtf8("\u201Cnotes.md\u201D is now searchable"));
}

TEST_F(AppStateEnrichment, DeepDiveGatesAndBriefs)
{
    const ScannedFile doc = indexed("plan.txt", "A plan that is long enough to brief.");
    const ScannedFile photo = indexed("face.jpg", MediaFixtures::encode(MediaFixtures::drawnFace(), "JPEG"));
    AppState& st = start();

    // Without an on-device model a document cannot be briefed.
    st.deepDiveDetail(doc);
    EXPECT_EQ(st.toastMsg(), QString::fromUtf8("On-device AI isn\u2019t available right now."));
    EXPECT_FALSE(st.detailDeepDiving());

    // A photo needs no model: it is enriched first, then briefed from image analysis.
    st.setDetailFile(photo);
    st.deepDiveDetail(photo);
    EXPECT_TRUE(st.detailDeepDiving());
    EXPECT_EQ(st.detailDeepFileID(), photo.id);
    ASSERT_TRUE(waitUntil([&] { return !st.detailDeepDiving(); }, 30000));
    ASSERT_TRUE(st.detailDeepText());
    EXPECT_TRUE(st.detailDeepText()->contains("This looks like a photo of one person"));
    EXPECT_TRUE(st.analyzedIds().contains(photo.id));
    EXPECT_EQ(st.selectedAnalysis()->method, QString::fromUtf8("Vision scene \u00B7 deep"));
    EXPECT_EQ(st.toastMsg(), "Deeper analysis ready");

    st.publishLowMemoryMode(true);
    st.deepDiveDetail(photo);
    EXPECT_EQ(st.toastMsg(), "Turn off Low-memory mode to dive deeper on photos.");
}
