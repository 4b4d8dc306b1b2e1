// The bulk bar's actions over Find's browse selection, one table: what each
// does, whether the ticks (and the range anchor) go, and what it says.
#include "AppStateFixture.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Drive/CompressState.h"

#include <QDir>
#include <QFileInfo>

TEST_F(AppStateTest, BulkBarActionsActOnTheTickedFilesAndClearOnlyWhenDone)
{
    struct Case {
        const char* name;
        QSet<qint64> ticked;
        std::function<void(AppState&)> act;
        bool cleared;
        std::function<void(AppState&)> check;
    };
    const QString docs = home.root() + "/docs";
    const std::vector<Case> cases{
        {"share", {1, 2, 3}, [](AppState& st) { st.fileActions()->bulkShareWithAI(); }, true,
         [](AppState& st) {
             EXPECT_EQ(st.access()->nominated(), (QSet<qint64>{1, 2, 3}));
             EXPECT_EQ(st.shell()->toastMsg(), QString("Shared with AI"));
         }},
        {"collection cancelled",
         {1, 2},
         [](AppState& st) {
             st.fileActions()->bulkAddToCollection();
             ASSERT_TRUE(waitUntil([&] { return st.prompts()->pending(); }));
             EXPECT_EQ(st.prompts()->message(), QString("Create a collection for 2 selected items."));
             st.prompts()->dismiss();
         },
         false, [](AppState& st) { EXPECT_FALSE(st.prompts()->pending()); }},
        {"collection made",
         {1, 2},
         [](AppState& st) {
             st.fileActions()->bulkAddToCollection();
             ASSERT_TRUE(waitUntil([&] { return st.prompts()->pending(); }));
             st.prompts()->answer(0, "Trip");
         },
         true, [](AppState& st) { EXPECT_EQ(st.shell()->toastMsg(), QString("Added 2 items")); }},
        {"prep", {1, 3}, [](AppState& st) { st.fileActions()->bulkPrepForAI(); }, true,
         [](AppState& st) {
             EXPECT_EQ(st.shell()->screen(), AppScreen::enrich);
             EXPECT_FALSE(st.shell()->moreMenuOpen());
         }},
        {"prep with only a folder", {3}, [](AppState& st) { st.fileActions()->bulkPrepForAI(); }, false,
         [](AppState& st) { EXPECT_EQ(st.shell()->screen(), AppScreen::enrich); }},
        {"compress", {1, 2}, [](AppState& st) { st.fileActions()->bulkCompress(); }, false,
         [](AppState& st) {
             EXPECT_TRUE(st.compression()->compressSheetOpen());
             EXPECT_EQ(st.compression()->compressSheetCount(), 2);
         }},
        {"zip asks first", {1, 2}, [](AppState& st) { st.fileActions()->zipSearchSelection(); }, false,
         [](AppState& st) {
             EXPECT_TRUE(st.fileActions()->packagePromptOpen());
             EXPECT_EQ(st.fileActions()->packageItemCount(), 2);
             st.fileActions()->cancelPackage();
         }},
        {"zip made", {1, 3},
         [docs](AppState& st) {
             st.fileActions()->zipSearchSelection();
             EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(docs + "/out.zip")), QString());
             EXPECT_TRUE(waitUntil([&] { return st.find()->searchSelected().isEmpty(); }));
         },
         true, [docs](AppState& st) {
             EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created."));
             EXPECT_TRUE(QFileInfo::exists(docs + "/out.zip"));
         }},
        {"trash", {1, 2},
         [](AppState& st) {
             st.find()->bulkTrash();
             EXPECT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
         },
         true,
         [docs](AppState& st) {
             EXPECT_EQ(st.shell()->toastMsg(), QString("Moved 2 to Trash"));
             EXPECT_FALSE(QFileInfo::exists(docs + "/a.txt"));
         }},
        {"close", {1, 2, 3}, [](AppState& st) { st.find()->clearSearchSelection(); }, true, [](AppState&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
        ASSERT_TRUE(writeFile(docs + "/b.txt", "b"));
        ASSERT_TRUE(writeFile(docs + "/proj/inner.txt", "i"));
        AppState& st = start();
        st.fileActions()->revealInFiles = [](const QString&) {};
        st.find()->setDisplayResults({withId(fileEntry(docs + "/a.txt"), 1), withId(fileEntry(docs + "/b.txt"), 2),
                                      withId(fileEntry(docs + "/proj", 0, true), 3)});
        st.find()->setSearchSelected(c.ticked);
        st.find()->browseAnchorIndex = 1;
        c.act(st);
        EXPECT_EQ(st.find()->searchSelected().isEmpty(), c.cleared);
        if (c.cleared)
            EXPECT_FALSE(st.find()->browseAnchorIndex.has_value());
        else
            EXPECT_EQ(st.find()->searchSelected(), c.ticked);
        c.check(st);
        stop();
        QDir(docs).removeRecursively();
    }
}
