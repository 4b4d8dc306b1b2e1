// Opening a Find entry and the detail drawer's state, on a real index in a
// temporary home: folders are browsed into, files fill the selection and the
// drawer, user tags are added and removed through the store, and a deep dive
// writes its text only while its file is still the one it belongs to.
#include "AppStateFixture.h"

#include "tests/support/MediaFixtures.h"

#include <QThreadPool>

namespace {

class DetailStateTest : public AppStateTest {
protected:
    void SetUp() override
    {
        h = home.home();
        ASSERT_TRUE(writeFile(h + "/Docs/a.txt", "alpha"));
        ASSERT_TRUE(writeFile(h + "/Docs/b.txt", "beta"));
        ASSERT_TRUE(writeFile(h + "/Docs/blank.jpg", MediaFixtures::encode(MediaFixtures::blank(64, 48), "JPG")));
        addFiles({fileEntry(h + "/Docs", 0, true), fileEntry(h + "/Docs/a.txt"), fileEntry(h + "/Docs/b.txt"),
                  fileEntry(h + "/Docs/blank.jpg")});
        start();
        a = row(h + "/Docs/a.txt");
        b = row(h + "/Docs/b.txt");
        photo = row(h + "/Docs/blank.jpg");
        docs = row(h + "/Docs");
    }

    ScannedFile row(const QString& path)
    {
        const auto r = state->store().fileRow(path);
        EXPECT_TRUE(r.has_value()) << path.toStdString();
        return r.value_or(ScannedFile{});
    }

    FindState& find() { return *state->find(); }

    // Lets every worker finish and delivers what they posted back.
    static void settleWorkers()
    {
        QThreadPool::globalInstance()->waitForDone(60000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString h;
    ScannedFile a, b, photo, docs;
};

} // namespace

TEST_F(DetailStateTest, AFolderIsBrowsedIntoAndKeepsTheHighlightOnlyWhileARevealIsPending)
{
    state->openDetail(a);
    ASSERT_TRUE(state->detailFile());

    find().setRevealedPath(h + "/Docs/old.txt");
    state->openDetail(docs);
    EXPECT_EQ(find().browsePath(), h + "/Docs");
    EXPECT_TRUE(find().findBrowse());
    EXPECT_EQ(find().revealedPath(), std::nullopt) << "no reveal under way: the earlier highlight goes";
    EXPECT_EQ(state->detailFile()->id, a.id) << "the drawer stays as it was";
    EXPECT_EQ(find().selectedFileID(), a.id) << "so does the selection";

    find().setPendingRevealPath(h + "/Docs/b.txt");
    find().setRevealedPath(h + "/Docs/b.txt");
    state->openDetail(docs);
    EXPECT_EQ(find().revealedPath(), h + "/Docs/b.txt");
}

TEST_F(DetailStateTest, OpeningAFileFillsTheSelectionAndTheDrawer)
{
    state->store().saveAnalysis(a.path, "A summary", {"Paris"}, "text");
    state->store().saveEmbedding(a.path, std::vector<float>(8, 0.5f));
    state->store().addUserTag(a.path, "work");

    state->openDetail(a);
    ASSERT_TRUE(state->detailFile());
    EXPECT_EQ(state->detailFile()->path, a.path);
    EXPECT_EQ(find().selectedFileID(), a.id);
    ASSERT_TRUE(state->selectedAnalysis());
    EXPECT_EQ(state->selectedAnalysis()->summary, "A summary");
    EXPECT_TRUE(state->selectedEmbedded());
    EXPECT_EQ(state->detailUserTags(), QStringList{"work"});

    // Another file: nothing of the first one stays.
    state->openDetail(b);
    EXPECT_EQ(state->detailFile()->id, b.id);
    EXPECT_EQ(state->selectedAnalysis(), std::nullopt);
    EXPECT_FALSE(state->selectedEmbedded());
    EXPECT_TRUE(state->detailUserTags().isEmpty());

    // Closing the drawer keeps the selection.
    state->closeDetail();
    EXPECT_EQ(state->detailFile(), std::nullopt);
    EXPECT_EQ(find().selectedFileID(), b.id);
}

TEST_F(DetailStateTest, TheDeepTextSurvivesOnlyReopeningItsOwnFile)
{
    state->openDetail(a);
    state->setDetailDeepText(QString("A's briefing"));
    state->setDetailDeepFileID(a.id);
    state->setDetailDeepDiving(true);

    state->openDetail(a);
    EXPECT_EQ(state->detailDeepText(), QString("A's briefing"));
    EXPECT_EQ(state->detailDeepFileID(), a.id);
    EXPECT_FALSE(state->detailDeepDiving()) << "opening always clears the running flag";

    state->openDetail(b);
    EXPECT_EQ(state->detailDeepText(), std::nullopt);
    EXPECT_EQ(state->detailDeepFileID(), std::nullopt);
    state->openDetail(a);
    EXPECT_EQ(state->detailDeepText(), std::nullopt) << "B cleared it";
}

TEST_F(DetailStateTest, ADeepDiveFinishingAfterAnotherFileWasOpenedWritesNothing)
{
    state->openDetail(photo);
    state->deepDiveDetail(photo);
    ASSERT_TRUE(state->detailDeepDiving());
    ASSERT_EQ(state->detailDeepFileID(), photo.id);

    // Opened before the dive's answer can reach the main thread.
    state->openDetail(b);
    settleWorkers();
    EXPECT_EQ(state->detailDeepText(), std::nullopt) << "the photo's text must not show on b";
    EXPECT_EQ(state->detailDeepFileID(), std::nullopt);
    EXPECT_FALSE(state->detailDeepDiving());

    // The same dive on the file still open does write its text.
    state->openDetail(photo);
    state->deepDiveDetail(photo);
    settleWorkers();
    EXPECT_EQ(state->detailDeepFileID(), photo.id);
    EXPECT_TRUE(state->detailDeepText().has_value());
    EXPECT_FALSE(state->detailDeepDiving());
}

TEST_F(DetailStateTest, TagsAreTrimmedAndAddedOnceInAnyLetterCase)
{
    state->openDetail(a);
    state->setToastMsg(std::nullopt);

    state->addDetailTag(a, "  Holiday \n");
    EXPECT_EQ(state->detailUserTags(), QStringList{"Holiday"});
    EXPECT_EQ(state->store().userTags(a.path), QStringList{"Holiday"});
    EXPECT_EQ(state->toastMsg(), QString("Added tag \u201CHoliday\u201D"));
    EXPECT_TRUE(state->analyzedIds().contains(a.id));
    ASSERT_TRUE(state->selectedAnalysis()) << "the store merges the tag into the entities";
    EXPECT_TRUE(state->selectedAnalysis()->entities.contains("Holiday"));

    state->setToastMsg(std::nullopt);
    state->addDetailTag(a, "holiday");
    state->addDetailTag(a, " \t\n");
    EXPECT_EQ(state->detailUserTags(), QStringList{"Holiday"});
    EXPECT_EQ(state->toastMsg(), std::nullopt) << "a repeat or an empty tag says nothing";

    state->addDetailTag(a, "Rome");
    EXPECT_EQ(state->detailUserTags(), (QStringList{"Holiday", "Rome"}));

    // The chip's remove mark: out of the index, and both lists read again.
    state->removeDetailTag(a, "Holiday");
    EXPECT_EQ(state->detailUserTags(), QStringList{"Rome"});
    EXPECT_EQ(state->store().userTags(a.path), QStringList{"Rome"});
    ASSERT_TRUE(state->selectedAnalysis());
    EXPECT_FALSE(state->selectedAnalysis()->entities.contains("Holiday"));
}

TEST_F(DetailStateTest, SelectingAFolderLeavesItsUserTagsEmpty)
{
    state->store().addUserTag(docs.path, "projects");
    state->select(docs);
    EXPECT_EQ(find().selectedFileID(), docs.id);
    EXPECT_TRUE(state->detailUserTags().isEmpty());
    EXPECT_EQ(state->detailFile(), std::nullopt) << "selecting opens no drawer";
}

TEST_F(DetailStateTest, TheFindSelectionFillsTheSameFields)
{
    state->store().addUserTag(a.path, "work");
    ImageMeta meta;
    meta.make = "Acme";
    meta.lat = 48.8584;
    meta.lon = 2.2945;
    state->store().saveImageMeta(photo.path, meta);

    find().selectResult(a);
    EXPECT_EQ(state->detailUserTags(), QStringList{"work"});
    EXPECT_EQ(state->selectedImageMeta(), std::nullopt);

    find().selectResult(photo);
    EXPECT_TRUE(state->detailUserTags().isEmpty());
    ASSERT_TRUE(state->selectedImageMeta());
    EXPECT_EQ(state->selectedImageMeta()->make, QString("Acme"));
}
