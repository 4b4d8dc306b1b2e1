// Opening a Find entry and the detail drawer's state, on a real index in a
// temporary home: folders are browsed into, files fill the selection and the
// drawer, user tags are added and removed through the store, and a deep dive
// writes its text only while its file is still the one it belongs to.
#include "AppStateFixture.h"

#include "tests/support/MediaFixtures.h"

#include <QSignalSpy>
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
    state->detail()->openDetail(a);
    ASSERT_TRUE(state->detail()->detailFile());

    find().setRevealedPath(h + "/Docs/old.txt");
    state->detail()->openDetail(docs);
    EXPECT_EQ(find().browsePath(), h + "/Docs");
    EXPECT_TRUE(find().findBrowse());
    EXPECT_EQ(find().revealedPath(), std::nullopt) << "no reveal under way: the earlier highlight goes";
    EXPECT_EQ(state->detail()->detailFile()->id, a.id) << "the drawer stays as it was";
    EXPECT_EQ(find().selectedFileID(), a.id) << "so does the selection";

    find().setPendingRevealPath(h + "/Docs/b.txt");
    find().setRevealedPath(h + "/Docs/b.txt");
    state->detail()->openDetail(docs);
    EXPECT_EQ(find().revealedPath(), h + "/Docs/b.txt");
}

TEST_F(DetailStateTest, OpeningAFileFillsTheSelectionAndTheDrawer)
{
    state->store().saveAnalysis(a.path, "A summary", {"Paris"}, "text");
    state->store().saveEmbedding(a.path, std::vector<float>(8, 0.5f));
    state->store().addUserTag(a.path, "work");

    state->detail()->openDetail(a);
    ASSERT_TRUE(state->detail()->detailFile());
    EXPECT_EQ(state->detail()->detailFile()->path, a.path);
    EXPECT_EQ(find().selectedFileID(), a.id);
    ASSERT_TRUE(state->detail()->selectedAnalysis());
    EXPECT_EQ(state->detail()->selectedAnalysis()->summary, "A summary");
    EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"work"});

    // Another file: nothing of the first one stays.
    state->detail()->openDetail(b);
    EXPECT_EQ(state->detail()->detailFile()->id, b.id);
    EXPECT_EQ(state->detail()->selectedAnalysis(), std::nullopt);
    EXPECT_TRUE(state->detail()->detailUserTags().isEmpty());

    // Closing the drawer keeps the selection.
    state->detail()->closeDetail();
    EXPECT_EQ(state->detail()->detailFile(), std::nullopt);
    EXPECT_EQ(find().selectedFileID(), b.id);
}

TEST_F(DetailStateTest, TheDeepTextSurvivesOnlyReopeningItsOwnFile)
{
    state->detail()->openDetail(a);
    state->detail()->setDetailDeepText(QString("A's briefing"));
    state->detail()->setDetailDeepFileID(a.id);
    state->detail()->setDetailDeepDiving(true);

    state->detail()->openDetail(a);
    EXPECT_EQ(state->detail()->detailDeepText(), QString("A's briefing"));
    EXPECT_EQ(state->detail()->detailDeepFileID(), a.id);
    EXPECT_FALSE(state->detail()->detailDeepDiving()) << "opening always clears the running flag";

    state->detail()->openDetail(b);
    EXPECT_EQ(state->detail()->detailDeepText(), std::nullopt);
    EXPECT_EQ(state->detail()->detailDeepFileID(), std::nullopt);
    state->detail()->openDetail(a);
    EXPECT_EQ(state->detail()->detailDeepText(), std::nullopt) << "B cleared it";
}

TEST_F(DetailStateTest, ADeepDiveFinishingAfterAnotherFileWasOpenedWritesNothing)
{
    state->detail()->openDetail(photo);
    state->detail()->deepDiveDetail(photo);
    ASSERT_TRUE(state->detail()->detailDeepDiving());
    ASSERT_EQ(state->detail()->detailDeepFileID(), photo.id);

    // Opened before the dive's answer can reach the main thread.
    state->detail()->openDetail(b);
    settleWorkers();
    EXPECT_EQ(state->detail()->detailDeepText(), std::nullopt) << "the photo's text must not show on b";
    EXPECT_EQ(state->detail()->detailDeepFileID(), std::nullopt);
    EXPECT_FALSE(state->detail()->detailDeepDiving());

    // The same dive on the file still open does write its text.
    state->detail()->openDetail(photo);
    state->detail()->deepDiveDetail(photo);
    settleWorkers();
    EXPECT_EQ(state->detail()->detailDeepFileID(), photo.id);
    EXPECT_TRUE(state->detail()->detailDeepText().has_value());
    EXPECT_FALSE(state->detail()->detailDeepDiving());
}

TEST_F(DetailStateTest, TagsAreTrimmedAndAddedOnceInAnyLetterCase)
{
    state->detail()->openDetail(a);
    state->shell()->setToastMsg(std::nullopt);

    state->detail()->addDetailTag(a, "  Holiday \n");
    EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"Holiday"});
    EXPECT_EQ(state->store().userTags(a.path), QStringList{"Holiday"});
    EXPECT_EQ(state->shell()->toastMsg(), QString("Added tag \u201CHoliday\u201D"));
    EXPECT_TRUE(state->facts()->analyzedIds().contains(a.id));
    ASSERT_TRUE(state->detail()->selectedAnalysis()) << "the store merges the tag into the entities";
    EXPECT_TRUE(state->detail()->selectedAnalysis()->entities.contains("Holiday"));

    state->shell()->setToastMsg(std::nullopt);
    state->detail()->addDetailTag(a, "holiday");
    state->detail()->addDetailTag(a, " \t\n");
    EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"Holiday"});
    EXPECT_EQ(state->shell()->toastMsg(), std::nullopt) << "a repeat or an empty tag says nothing";

    state->detail()->addDetailTag(a, "Rome");
    EXPECT_EQ(state->detail()->detailUserTags(), (QStringList{"Holiday", "Rome"}));

    // The chip's remove mark: out of the index, and both lists read again.
    state->detail()->removeDetailTag(a, "Holiday");
    EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"Rome"});
    EXPECT_EQ(state->store().userTags(a.path), QStringList{"Rome"});
    ASSERT_TRUE(state->detail()->selectedAnalysis());
    EXPECT_FALSE(state->detail()->selectedAnalysis()->entities.contains("Holiday"));
}

TEST_F(DetailStateTest, SelectingAFolderLeavesItsUserTagsEmpty)
{
    state->store().addUserTag(docs.path, "projects");
    state->detail()->select(docs);
    EXPECT_EQ(find().selectedFileID(), docs.id);
    EXPECT_TRUE(state->detail()->detailUserTags().isEmpty());
    EXPECT_EQ(state->detail()->detailFile(), std::nullopt) << "selecting opens no drawer";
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
    EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"work"});
    EXPECT_EQ(state->detail()->selectedImageMeta(), std::nullopt);

    find().selectResult(photo);
    EXPECT_TRUE(state->detail()->detailUserTags().isEmpty());
    ASSERT_TRUE(state->detail()->selectedImageMeta());
    EXPECT_EQ(state->detail()->selectedImageMeta()->make, QString("Acme"));
}

// The pane's views follow everything they derive from: the drawer's view is
// the detail file's, the inline view the Find selection's, and each changes
// (with its signal) when the library's sets or the file's details change.
TEST_F(DetailStateTest, TheViewsFollowTheLibraryAndTheFileShown)
{
    DetailState& detail = *state->detail();
    EXPECT_TRUE(detail.view().isNull());
    EXPECT_TRUE(detail.selectionView().isNull());

    find().selectResult(b);
    ASSERT_FALSE(detail.selectionView().isNull());
    EXPECT_TRUE(detail.view().isNull()) << "selecting opens no drawer";
    detail.openDetail(a);
    ASSERT_FALSE(detail.view().isNull());
    const auto viewField = [&](const char* key) { return detail.view().toMap().value(key); };
    const auto inlineField = [&](const char* key) { return detail.selectionView().toMap().value(key); };

    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* key;
        QVariant expected;
    };
    const QList<Case> cases = {
        {"shared with assistants", [&] { state->access()->setNominated({a.id}); }, "shared", true},
        {"archived in Glacier", [&] { state->search()->setArchivedPaths({a.path}); }, "archived", true},
        {"analysed", [&] { state->facts()->setAnalyzedIds({a.id}); }, "analysed", true},
        {"tagged", [&] { detail.addDetailTag(a, "Budget"); }, "userTags", QStringList{"Budget"}},
        {"deep dive running", [&] { detail.setDetailDeepDiving(true); }, "deep", "running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        QSignalSpy changed(&detail, &DetailState::viewChanged);
        EXPECT_NE(viewField(c.key), c.expected);
        c.apply();
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(viewField(c.key), c.expected);
    }

    // Opening the drawer selected its file; another selection changes only
    // the inline view.
    EXPECT_EQ(inlineField("shared"), true);
    QSignalSpy selectionChanged(&detail, &DetailState::selectionViewChanged);
    find().selectResult(b);
    EXPECT_GE(selectionChanged.count(), 1);
    EXPECT_EQ(inlineField("shared"), false) << "b is not shared";
    EXPECT_EQ(inlineField("archived"), false);
    EXPECT_EQ(viewField("shared"), true) << "the drawer keeps its file";

    detail.closeDetail();
    EXPECT_TRUE(detail.view().isNull());
}
