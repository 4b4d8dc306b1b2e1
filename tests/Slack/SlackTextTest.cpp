#include "Model/Slack/SlackText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SlackText, NilIfEmptyTrimsAndDropsBlanks)
{
    EXPECT_EQ(nilIfEmpty(" \n\t "), std::nullopt);
    EXPECT_EQ(nilIfEmpty(""), std::nullopt);
    EXPECT_EQ(nilIfEmpty("  word \n"), "word");
}
