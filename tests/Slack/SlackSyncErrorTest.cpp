#include "Model/Slack/SlackResult.h"
#include "Model/Slack/SlackSyncError.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SlackSyncError, EveryCaseHasItsSentence)
{
    const std::pair<SlackSyncError, QString> cases[] = {
        {SlackSyncError::api("file_has_no_download"), "Slack: file has no download"},
        {SlackSyncError::api("ratelimited"), "Slack: ratelimited"},
        {SlackSyncError::api("request_failed_429"), "Slack: request failed 429"},
        {SlackSyncError::oauth("Slack sign-in was cancelled."), "Slack sign-in was cancelled."},
        {SlackSyncError::invalidResponse(), "Slack returned an invalid response."},
        {SlackSyncError::notConnected(), "Connect Slack before syncing files."},
        {SlackSyncError::noChannels(), "Choose at least one Slack channel to sync."},
        {SlackSyncError::reconnectRequired(), "Your Slack session expired. Reconnect Slack to continue syncing."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), text);
        // A failure shows the same sentence.
        EXPECT_EQ(SlackFailure(error).description(), text);
    }
}

TEST(SlackSyncError, PlatformErrorsPassThroughWithTheirOwnWords)
{
    const SlackFailure network = SlackFailure::network("Connection refused");
    EXPECT_EQ(network.description(), "Connection refused");
    EXPECT_EQ(network.slack(), nullptr);
    EXPECT_TRUE(SlackFailure::cancelled().isCancellation());
    EXPECT_FALSE(SlackFailure(SlackSyncError::noChannels()).isCancellation());
    ASSERT_NE(SlackFailure(SlackSyncError::reconnectRequired()).slack(), nullptr);
    EXPECT_EQ(SlackFailure(SlackSyncError::reconnectRequired()).slack()->kind(),
              SlackSyncError::Kind::reconnectRequired);
}
