// The Slack state's derived values over what the keyring and settings hold.
#include "tests/Slack/SlackStateFixture.h"

TEST_F(SlackStateTest, WorkspacesWithAConnectionListByNameIgnoringCase)
{
    store({connection("T1", "beta"), connection("T2", "Acme"), connection("T3", "alpha")});
    SlackState& st = make();
    QStringList names;
    for (const SlackWorkspaceSettings& w : st.workspaceList())
        names << w.teamName;
    // Case-insensitive order: "acme" < "alpha" < "beta".
    EXPECT_EQ(names, (QStringList{"Acme", "alpha", "beta"}));
    EXPECT_EQ(st.workspaceCount(), 3);
    EXPECT_FALSE(st.hasEnabledSchedules());

    // Settings whose workspace has no connection are not listed.
    SlackState::Connections fewer = st.connections();
    fewer.remove("T2");
    st.setConnections(fewer);
    EXPECT_EQ(st.workspaceList().size(), 2);
}

TEST_F(SlackStateTest, TheCallbackResumesTheWaitingSignInOnce)
{
    SlackState& st = make();
    QList<std::optional<QUrl>> resumed;
    st.oauthWaiter = [&](std::optional<QUrl> link) { resumed << link; };
    EXPECT_TRUE(st.resumeSignIn(QUrl("korvane://slack-callback?code=c&state=s")));
    EXPECT_FALSE(st.resumeSignIn(QUrl("korvane://slack-callback?code=again")));
    ASSERT_EQ(resumed.size(), 1);
    EXPECT_EQ(resumed.first()->query(), "code=c&state=s");
}
