// The Insights conversation as the application holds it: reachable as
// `AppState.insights`, its engine read from the settings at start-up, the
// collections' hand-off landing in its picks, and unsharing a file through
// the application's shared set, allow-list and share groups.
#include "AppStateFixture.h"

#include "Model/Models/SettingsKeys.h"

#include <QJsonArray>
#include <QSignalSpy>

TEST_F(AppStateTest, InsightsAreReachableAndStartWithTheStoredEngine)
{
    Settings().setText(SettingsKeys::insightsEngine, "codex");
    AppState& st = start();
    ASSERT_NE(st.insights(), nullptr);
    EXPECT_EQ(st.property("insights").value<InsightsState*>(), st.insights());
    EXPECT_EQ(st.insights()->insightsEngine(), AppStateTypes::ChatEngine::codex);

    // Arriving on the screen prepares it: no engine is usable here, so the choice stays.
    st.shell()->goScreen(AppScreen::insights);
    EXPECT_EQ(steps.filter("prepareInsights").size(), 1);
    EXPECT_EQ(st.insights()->insightsEngine(), AppStateTypes::ChatEngine::codex);
    EXPECT_EQ(Settings().text(SettingsKeys::insightsEngine), QStringLiteral("codex"));
}

TEST_F(AppStateTest, TheCollectionsHandOffPicksTheFilesTheInsightsScreenThenShows)
{
    addFiles({fileEntry("/p/notes.txt"), fileEntry("/p/plan.md")});
    AppState& st = start();
    QList<CollectionItem> items;
    for (const QString& path : QStringList{"/p/notes.txt", "/p/plan.md"}) {
        CollectionItem i;
        i.path = path;
        i.file = *st.store().fileRow(path);
        items << i;
    }
    st.fileCollections()->setCollectionItems(items);
    st.fileCollections()->setCollectionSelectedPaths({"/p/notes.txt"});
    st.fileCollections()->sendCollectionToInsights();

    const qint64 notes = items[0].file->id;
    EXPECT_EQ(st.shell()->screen(), AppScreen::insights);
    EXPECT_EQ(st.access()->nominated(), QSet<qint64>{notes});
    EXPECT_EQ(st.insights()->insightsSelected(), QSet<qint64>{notes}) << "kept by the screen's preparation";
    ASSERT_EQ(st.insights()->insightsScope().size(), 1);
    EXPECT_EQ(st.insights()->insightsScope()[0].path, "/p/notes.txt");
}

TEST_F(AppStateTest, UnsharingFromInsightsUpdatesTheSharedSetTheAllowListAndTheGroups)
{
    addFiles({fileEntry("/p/a.txt"), fileEntry("/p/b.txt")});
    const QJsonValue groups = AppStateTypes::ShareGroup::listToJson({{"g1", "Only a", "files", "", {"/p/a.txt"}},
                                                       {"g2", "Both", "files", "", {"/p/a.txt", "/p/b.txt"}}});
    Settings().setValue(SettingsKeys::shareGroups, groups);
    AppState& st = start();
    const ScannedFile a = *st.store().fileRow("/p/a.txt");
    const ScannedFile b = *st.store().fileRow("/p/b.txt");
    st.access()->nominatePaths({"/p/a.txt", "/p/b.txt"});
    st.insights()->toggleInsightsSelect(a);
    QSignalSpy files(st.insights(), &InsightsState::filesChanged);

    st.insights()->removeSharedFile(a);
    EXPECT_EQ(st.access()->nominated(), QSet<qint64>{b.id});
    // (Read before the events run: the keyring's answer to the start, which
    // may come at any turn, prepares the screen too.)
    EXPECT_EQ(st.insights()->insightsSelected(), QSet<qint64>{a.id}) << "until the next preparation";
    // The allow-list row goes on the write queue, off the main thread.
    EXPECT_TRUE(waitUntil([&] { return dbText("SELECT group_concat(path) FROM mcp_exposure") == "/p/b.txt"; }));
    const auto kept = AppStateTypes::ShareGroup::listFromJson(Settings().object(SettingsKeys::shareGroups));
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1) << "the group that held only the file is gone";
    EXPECT_EQ(kept->at(0).id, "g2");
    EXPECT_EQ(kept->at(0).paths, QStringList{"/p/b.txt"});
    EXPECT_GE(files.count(), 1);

    st.insights()->prepareInsights();
    EXPECT_TRUE(st.insights()->insightsSelected().isEmpty());
    ASSERT_EQ(st.insights()->mcpEnabledFiles().size(), 1);
    EXPECT_EQ(st.insights()->mcpEnabledFiles()[0].path, "/p/b.txt");
}
