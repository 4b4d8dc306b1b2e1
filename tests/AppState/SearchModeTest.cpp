// The Find screen's search mode, the AI query's keywords and the recent
// searches that survive a restart.
#include "AppStateFixture.h"

#include "tests/Search/SearchTestSupport.h"

// Drives the Find state through its calls and reads back the recent searches, the keywords and the
// results. Recent searches are also written to the settings, from which the next start restores
// them. A mode change issues a new search, which the test runs by draining an executor. The AI
// query works asynchronously, with aiThinking as its busy flag, and takes its keywords from
// keywordSource or, where none is set, from the search text.
TEST_F(AppStateTest, RecentSearchesKeepEightNewestFirstWithoutCaseRepeats)
{
    AppState& st = start();
    st.find()->recordSearch(" a ");
    EXPECT_TRUE(st.find()->recentSearches().isEmpty()); // one letter records nothing
    st.find()->recordSearch("ab");
    EXPECT_EQ(st.find()->recentSearches(), QStringList{"ab"});
    st.find()->recordSearch("Budget 2024");
    for (const char* q : {"x1", "x2", "x3"})
        st.find()->recordSearch(q);
    st.find()->recordSearch("  budget 2024\n");
    // The repeat is matched without regard to case or outer spaces; the old entry goes and the new
    // spelling moves to the front.
    EXPECT_EQ(st.find()->recentSearches(), (QStringList{"budget 2024", "x3", "x2", "x1", "ab"}));
    for (int i = 0; i < 9; ++i)
        st.find()->recordSearch(QString("query %1").arg(i));
    // Five entries and nine new ones make 14; keeping eight leaves query 8 down to query 1, so
    // query 0 has already dropped out.
    EXPECT_EQ(st.find()->recentSearches().size(), 8);
    EXPECT_EQ(st.find()->recentSearches().first(), "query 8");
    EXPECT_EQ(st.find()->recentSearches().last(), "query 1");
    EXPECT_EQ(settings().textList(SettingsKeys::recentSearches), st.find()->recentSearches());

    stop();
    AppState& again = start();
    EXPECT_EQ(again.find()->recentSearches().first(), "query 8");
}

TEST_F(AppStateTest, ModeSwitchForgetsKeywordsOnlyWhenLeavingAiAndRerunsTheSearch)
{
    addFiles({fileEntry("/a/tax.pdf"), fileEntry("/a/other.txt")});
    AppState& st = start();
    auto exec = std::make_shared<ManualExecutor>();
    st.search()->executor = exec;
    st.find()->setAiKeywords({"tax"});
    st.find()->setMode(SearchMode::ai);
    EXPECT_EQ(st.find()->aiKeywords(), QStringList{"tax"});
    exec->drain(); // the search ran again, on the keywords
    EXPECT_EQ(namesOf(st.find()->displayResults()), QStringList{"tax.pdf"});

    st.find()->setMode(QStringLiteral("semantic"));
    EXPECT_EQ(st.find()->searchMode(), SearchMode::semantic);
    EXPECT_TRUE(st.find()->aiKeywords().isEmpty());
    exec->drain(); // and again, without them
    // The search text is empty, so once the keyword is gone nothing narrows the results and both
    // files are back.
    EXPECT_EQ(st.find()->displayResults().size(), 2);
}

TEST_F(AppStateTest, AnAiQueryPublishesItsKeywordsAndClearsTheBusyState)
{
    AppState& st = start();
    QStringList asked;
    st.find()->keywordSource = [&](const QString& q) {
        asked << q;
        return QStringList{"invoice", "2023"};
    };
    st.find()->runAIQuery(); // not in ai mode
    st.find()->setSearchMode(SearchMode::ai);
    st.find()->runAIQuery(); // empty text
    EXPECT_FALSE(st.find()->aiThinking());
    st.find()->setSearchText("invoices from 2023");
    st.find()->runAIQuery();
    // The flag is already set when runAIQuery returns, while the keywords arrive later, which is
    // why the next step waits.
    EXPECT_TRUE(st.find()->aiThinking());
    ASSERT_TRUE(waitUntil([&] { return !st.find()->aiThinking(); }));
    EXPECT_EQ(st.find()->aiKeywords(), (QStringList{"invoice", "2023"}));
    // A single entry also proves that the two earlier calls, in the wrong mode and with empty
    // text, never asked the source.
    EXPECT_EQ(asked, QStringList{"invoices from 2023"});
}

TEST_F(AppStateTest, WithoutAModelTheAiQueryUsesTheRequestsOwnKeywords)
{
    AppState& st = start();
    st.find()->setSearchMode(SearchMode::ai);
    st.find()->setSearchText("Find my tax reports from 2023 pdf");
    st.find()->runAIQuery();
    ASSERT_TRUE(waitUntil([&] { return !st.find()->aiThinking(); }));
    // Find, my and reports are dropped, the other words keep the order of the request; note that
    // from is kept.
    EXPECT_EQ(st.find()->aiKeywords(), (QStringList{"tax", "from", "2023", "pdf"}));
}
