// Lengths in user-perceived characters, and the running count of a text that
// grows a piece at a time.
#include "Model/Studio/StudioText.h"

#include "Model/Engines/TextPrefix.h"

#include <gtest/gtest.h>

using namespace StudioText;
using TextPrefix::length;
using TextPrefix::prefix;

namespace {

// Letters with combining marks, a family emoji joined by zero-width joiners,
// flags (pairs of regional indicators), CR LF (one character) and Hangul
// syllables written as jamo.
const QString kTricky = QStringLiteral("ae\u0301\u0302b 👨\u200D👩\u200D👧 🇺🇸🇬🇧🇫🇷 x\r\ny \u1100\u1161\u11A8 z");

} // namespace

TEST(StudioText, CountsAndCutsUserPerceivedCharacters)
{
    struct Case {
        QString text;
        qsizetype length;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},
        {QStringLiteral("👨\u200D👩\u200D👧"), 1},
        {QStringLiteral("🇺🇸🇬🇧"), 2},
        {QStringLiteral("\r\n"), 1},
        {kTricky, 17},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(length(c.text), c.length) << c.text.toStdString();
        EXPECT_TRUE(longerThan(c.text, c.length - 1) || c.length == 0);
        EXPECT_FALSE(longerThan(c.text, c.length));
    }
    EXPECT_EQ(prefix(QStringLiteral("e\u0301e\u0301e"), 2), QStringLiteral("e\u0301e\u0301"));
    EXPECT_EQ(prefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(prefix(QStringLiteral("ab"), 0), QString());
}

TEST(StudioText, GrowingLengthMatchesAFreshCountAtEveryStep)
{
    // Grow the text one code unit at a time, so pieces end inside every kind
    // of character, and by bigger steps too.
    for (int step : {1, 2, 3, 7}) {
        GrowingLength growing;
        for (qsizetype end = 0; end <= kTricky.size(); end += step) {
            const QString text = kTricky.left(end);
            ASSERT_EQ(growing(text), length(text)) << "step " << step << " end " << end;
        }
        EXPECT_EQ(growing(kTricky), length(kTricky));
    }

    // A text that does not continue the last one is counted afresh.
    GrowingLength growing;
    EXPECT_EQ(growing(QStringLiteral("hello world")), 11);
    EXPECT_EQ(growing(QStringLiteral("bye")), 3);
    EXPECT_EQ(growing(QStringLiteral("byeee\u0301")), 5);
    growing.reset();
    EXPECT_EQ(growing(QString()), 0);
}
