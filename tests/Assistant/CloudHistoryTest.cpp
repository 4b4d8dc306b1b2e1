// The conversation's memory for the cloud and agent engines keeps only the
// newest exchanges, within a number of exchanges and of characters.
#include "Model/Assistant/CloudHistory.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList contents(const CloudHistory& h)
{
    QStringList out;
    for (const CloudLLM::Message& m : h.messages())
        out << m.role + ":" + m.content;
    return out;
}

TEST(CloudHistoryTest, KeepsQuestionAndAnswerInOrder)
{
    CloudHistory h;
    EXPECT_TRUE(h.isEmpty());
    h.record("q1", "a1");
    h.record("q2", "");
    EXPECT_EQ(contents(h), (QStringList{"user:q1", "assistant:a1", "user:q2", "assistant:"}));
    for (const CloudLLM::Message& m : h.messages())
        EXPECT_TRUE(m.images.isEmpty());
    h.clear();
    EXPECT_TRUE(h.isEmpty());
}

TEST(CloudHistoryTest, OldestExchangesGoFirstPastEitherLimit)
{
    CloudHistory h;
    for (int i = 1; i <= CloudHistory::maxExchanges + 3; ++i)
        h.record(QString("q%1").arg(i), QString("a%1").arg(i));
    ASSERT_EQ(h.messages().size(), 2 * CloudHistory::maxExchanges);
    EXPECT_EQ(h.messages().first().content, "q4");
    EXPECT_EQ(h.messages().last().content, QString("a%1").arg(CloudHistory::maxExchanges + 3));

    // Characters: a long answer pushes the older exchanges out, whole.
    CloudHistory c;
    c.record("small", "answer");
    c.record("big", QString(CloudHistory::maxChars - 10, 'x'));
    EXPECT_EQ(c.messages().size(), 2);
    EXPECT_EQ(c.messages().first().content, "big");
}

TEST(CloudHistoryTest, OneOversizedExchangeIsKeptCutToFit)
{
    CloudHistory h;
    h.record(QString(CloudHistory::maxChars, 'q'), QString(CloudHistory::maxChars, 'a'));
    ASSERT_EQ(h.messages().size(), 2);
    const qsizetype total = h.messages()[0].content.size() + h.messages()[1].content.size();
    EXPECT_EQ(total, CloudHistory::maxChars);
    EXPECT_TRUE(h.messages()[0].content.endsWith(QChar(0x2026)));
    EXPECT_TRUE(h.messages()[1].content.startsWith("aaa"));
}

} // namespace
