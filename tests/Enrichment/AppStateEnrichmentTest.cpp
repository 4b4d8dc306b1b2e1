// The state object's enrichment actions: work on workers, results published
// on the main thread.
#include "tests/AppState/AppStateFixture.h"
#include "Model/Enrichment/EnrichText.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/Search/SearchTestSupport.h"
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

TEST(EnrichmentExtensions, CostTiersAndEnrichableExtensions)
{
    EXPECT_EQ(EnrichmentState::costTiers({"PDF", "jpg", "numbers", "ODS", "jpg"}),
              (QList<QStringList>{{"pdf"}, {"jpg", "numbers", "jpg"}, {"ods"}}));
    EXPECT_EQ(EnrichmentState::costTiers({"xlsx"}), (QList<QStringList>{{"xlsx"}}));
    EXPECT_TRUE(EnrichmentState::costTiers({}).isEmpty());
    const QStringList exts = EnrichText::enrichableExts();
    EXPECT_EQ(exts.size(), 60);
    EXPECT_EQ(QSet<QString>(exts.cbegin(), exts.cend()).size(), 60);
}

TEST_F(AppStateEnrichment, EnrichingOneFileRefreshesItsDetails)
{
    const ScannedFile file = indexed("notes.md", "Meeting notes from Lisbon with Grace Hopper about the budget.");
    AppState& st = start();
    st.find()->setSelectedFileObj(file);
    st.detail()->enrichDetailFile(file);
    EXPECT_TRUE(st.detail()->detailEnriching());
    st.detail()->enrichDetailFile(file); // a second request while one runs is ignored
    ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailEnriching(); }));

    EXPECT_TRUE(st.facts()->analyzedIds().contains(file.id));
    EXPECT_TRUE(st.facts()->hasEmbeddings());
    ASSERT_EQ(st.enrichment()->enrichResults().size(), 1);
    EXPECT_EQ(st.enrichment()->enrichResults().first().method, "text");
    ASSERT_TRUE(st.detail()->selectedAnalysis());
    EXPECT_EQ(st.detail()->selectedAnalysis()->method, "text");
    EXPECT_TRUE(st.detail()->selectedAnalysis()->entities.contains("Grace Hopper"));
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("\u201Cnotes.md\u201D is now searchable"));
}

TEST_F(AppStateEnrichment, DeepDiveGatesAndBriefs)
{
    const ScannedFile doc = indexed("plan.txt", "A plan that is long enough to brief.");
    const ScannedFile photo = indexed("face.jpg", MediaFixtures::encode(MediaFixtures::drawnFace(), "JPEG"));
    AppState& st = start();

    // Without an on-device model a document cannot be briefed.
    st.detail()->deepDiveDetail(doc);
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("On-device AI isn\u2019t available right now."));
    EXPECT_FALSE(st.detail()->detailDeepDiving());

    // A photo needs no model: it is enriched first, then briefed from image analysis.
    st.detail()->setDetailFile(photo);
    st.detail()->deepDiveDetail(photo);
    EXPECT_TRUE(st.detail()->detailDeepDiving());
    EXPECT_EQ(st.detail()->detailDeepFileID(), photo.id);
    ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailDeepDiving(); }, 30000));
    ASSERT_TRUE(st.detail()->detailDeepText());
    EXPECT_TRUE(st.detail()->detailDeepText()->contains("This looks like a photo of one person"));
    EXPECT_TRUE(st.facts()->analyzedIds().contains(photo.id));
    EXPECT_EQ(st.detail()->selectedAnalysis()->method, QString::fromUtf8("Vision scene \u00B7 deep"));
    EXPECT_EQ(st.shell()->toastMsg(), "Deeper analysis ready");

    st.enrichment()->publishLowMemoryMode(true);
    st.detail()->deepDiveDetail(photo);
    EXPECT_EQ(st.shell()->toastMsg(), "Turn off Low-memory mode to dive deeper on photos.");
}

// With the on-device model installed, "Dive deeper" on a document is the
// model's briefing of its text, saved as its summary.
TEST_F(AppStateEnrichment, DeepDiveOnADocumentAsksTheOnDeviceModel)
{
    const ScannedFile doc = indexed("plan.txt", "A plan for the spring release: scope, budget and the team in Lisbon.");
    auto model = std::make_shared<ScriptedLocalModel>();
    model->answer = [](const QString&, const QString& prompt) {
        return prompt.endsWith("Write the briefing.") ? ScriptedReply::ok("## Overview\nThe spring release plan.")
                                                      : ScriptedReply::ok("{}");
    };
    adjustServices = [&](AppServices& s) { s.onDeviceLLM = std::make_shared<OnDeviceLLM>(model); };
    AppState& st = start();
    ASSERT_TRUE(st.llmAvailable());
    st.detail()->setDetailFile(doc);

    st.detail()->deepDiveDetail(doc);
    ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailDeepDiving(); }, 30000));
    EXPECT_EQ(st.detail()->detailDeepText(), QString("## Overview\nThe spring release plan."));
    bool asked = false;
    for (const QString& prompt : model->prompts())
        asked = asked || (prompt.startsWith("File name: plan.txt") && prompt.contains("spring release"));
    EXPECT_TRUE(asked) << model->prompts().join("\n---\n").toStdString();
    EXPECT_EQ(openStore().analysis(doc.path)->summary, "## Overview\nThe spring release plan.");
    EXPECT_EQ(st.shell()->toastMsg(), "Deeper analysis ready");
}

// With no on-device model a document's summary stays empty: a lease is found
// by the words inside it, through the enrichment and the search the app runs.
TEST_F(AppStateEnrichment, ALeaseIsFoundByTheWordsInsideItWithoutAModel)
{
    const ScannedFile lease = indexed(
        "scan-0042.pdf",
        MediaFixtures::pdf({"Residential tenancy agreement\nbetween the parties named below, for the flat at\n"
                            "4 Harbour Road, first floor, with its cellar and bicycle space.",
                            "The landlord lets the flat to the tenant for twelve months.\n"
                            "The monthly rent of 900 euros is due on the first day of each month."}));
    const ScannedFile other = indexed("notes.txt", "Shopping list: bread, milk, apples.");
    AppState& st = start();
    ASSERT_FALSE(st.llmAvailable());
    for (const ScannedFile& f : {lease, other}) {
        st.detail()->enrichDetailFile(f);
        ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailEnriching(); }, 30000));
    }
    const std::optional<SQLiteStore::Analysis> analysis = openStore().analysis(lease.path);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->summary, QString());

    auto exec = std::make_shared<ManualExecutor>();
    st.search()->executor = exec;
    st.find()->suppressFilterRefresh = true;
    auto found = [&](const QString& text) {
        st.find()->setSearchText(text);
        st.find()->refreshResults();
        exec->drain();
        return namesOf(st.find()->displayResults());
    };
    // The fused search with the meaning search, then the one without.
    for (const bool meaning : {true, false}) {
        st.facts()->setHasEmbeddings(meaning);
        EXPECT_TRUE(found("landlord").contains("scan-0042.pdf")) << meaning;
        EXPECT_TRUE(found("monthly rent").contains("scan-0042.pdf")) << meaning;
        EXPECT_TRUE(found("\"monthly rent\"").contains("scan-0042.pdf")) << meaning;
        EXPECT_FALSE(found("mortgage").contains("scan-0042.pdf")) << meaning;
        // A file too short for passages is found by its text.
        EXPECT_EQ(found("apples"), QStringList{"notes.txt"}) << meaning;
    }
    // Every word must be there (the meaning search, off here, may add
    // look-alikes to a query of several words).
    EXPECT_FALSE(found("landlord mortgage").contains("scan-0042.pdf"));
}
