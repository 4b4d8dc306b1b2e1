// Counts and byte sizes as every screen writes them: one word for one and
// another for many, and sizes rounded half up in the largest unit that keeps
// the figure under 1000.
#include "Model/Models/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NumberText, ByteSizesRoundHalfUpInTheirLargestUnit)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1.0 kB"},
        {1'949, "1.9 kB"},
        {1'950, "2.0 kB"}, // half up, not to the even tenth
        {127'900, "127.9 kB"},
        {999'949, "999.9 kB"},
        {999'950, "1.0 MB"}, // never "1,000.0 kB"
        {999'999, "1.0 MB"},
        {5'849'999, "5.8 MB"},
        {5'880'759, "5.9 MB"}, // rounded, not cut
        {2'500'000, "2.5 MB"},
        {1'234'567'890, "1.2 GB"},
        {999'960'000'000, "1.0 TB"},
        {std::numeric_limits<qint64>::max(), "9.2 EB"},
        {-1'500, "-1.5 kB"},
        {std::numeric_limits<qint64>::min(), "-9.2 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(NumberText, OneTakesTheSingularWord)
{
    struct Case {
        qint64 n;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 files"}, Case{1, "1 file"}, Case{2, "2 files"}, Case{12'345, "12,345 files"}})
        EXPECT_EQ(countText(c.n, QStringLiteral("file"), QStringLiteral("files")), QString::fromUtf8(c.text)) << c.n;
}
