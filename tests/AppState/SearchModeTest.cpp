// The Find screen's search mode, the AI query's keywords and the recent
// searches that survive a restart.
#include "AppStateFixture.h"

TEST_F(AppStateTest, RecentSearchesKeepEightNewestFirstWithoutCaseRepeats)
{
    AppState& st = start();
    st.recordSearch(" a ");
    EXPECT_TRUE(st.recentSearches().isEmpty()); // one letter records nothing
    st.recordSearch("ab");
    EXPECT_EQ(st.recentSearches(), QStringList{"ab"});
    st.recordSearch("Budget 2024");
    for (const char* q : {"x1", "x2", "x3"})
        st.recordSearch(q);
    st.recordSearch("  budget 2024\n");
    EXPECT_EQ(st.recentSearches(), (QStringList{"budget 2024", "x3", "x2", "x1", "ab"}));
    for (int i = 0; i < 9; ++i)
        st.recordSearch(QString("query %1").arg(i));
    EXPECT_EQ(st.recentSearches().size(), 8);
    EXPECT_EQ(st.recentSearches().first(), "query 8");
    EXPECT_EQ(st.recentSearches().last(), "query 1");
    EXPECT_EQ(settings().textList(SettingsKeys::recentSearches), st.recentSearches());

    stop();
    AppState& again = start();
    EXPECT_EQ(again.recentSearches().first(), "query 8");
}

TEST_F(AppStateTest, ModeSwitchForgetsKeywordsOnlyWhenLeavingAiAndRerunsTheSearch)
{
    AppState& st = start();
    st.setAiKeywords({"tax"});
    qint64 seq = st.searchSeq;
    st.setMode(SearchMode::ai);
    EXPECT_EQ(st.aiKeywords(), QStringList{"tax"});
    EXPECT_GT(st.searchSeq, seq);
    seq = st.searchSeq;
    st.setMode(QStringLiteral("semantic"));
    EXPECT_EQ(st.searchMode(), SearchMode::semantic);
    EXPECT_TRUE(st.aiKeywords().isEmpty());
    EXPECT_GT(st.searchSeq, seq);
}

TEST_F(AppStateTest, AnAiQueryPublishesItsKeywordsAndClearsTheBusyState)
{
    AppState& st = start();
    QStringList asked;
    st.keywordSource = [&](const QString& q) {
        asked << q;
        return QStringList{"invoice", "2023"};
    };
    st.runAIQuery(); // not in ai mode
    st.setSearchMode(SearchMode::ai);
    st.runAIQuery(); // empty text
    EXPECT_FALSE(st.aiThinking());
    st.setSearchText("invoices from 2023");
    st.runAIQuery();
    EXPECT_TRUE(st.aiThinking());
    ASSERT_TRUE(waitUntil([&] { return !st.aiThinking(); }));
    EXPECT_EQ(st.aiKeywords(), (QStringList{"invoice", "2023"}));
    EXPECT_EQ(asked, QStringList{"invoices from 2023"});
}
