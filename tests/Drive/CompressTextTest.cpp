// The compress sheet's title and the progress card's figures, as functions of
// the published values.
#include "Model/Drive/CompressText.h"

#include "tests/support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Checks the wording and arithmetic of the compress sheet and progress card by calling the
// CompressText functions with plain numbers, without files or a run. Digit grouping and decimal
// marks depend on the default locale, so the fixture sets US English before each test and puts the
// earlier locale back afterwards.
class CompressTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be taken before setDefault, since a QLocale built without arguments copies the
        // current default.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale is shared by the whole process, so tests that run later would otherwise
    // inherit this one.
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
};

TEST_F(CompressTextTest, SheetTitleIsSingularOnlyForOneAndGroupsDigits)
{
    EXPECT_EQ(CompressText::sheetTitle(0), "Compress 0 files");
    EXPECT_EQ(CompressText::sheetTitle(1), "Compress 1 file");
    EXPECT_EQ(CompressText::sheetTitle(2), "Compress 2 files");
    EXPECT_EQ(CompressText::sheetTitle(1234), "Compress 1,234 files");
}

TEST_F(CompressTextTest, CounterShowsTheFileInProgressAndNeverPassesTheTotal)
{
    // The number shown is done + 1, held at the total: 2 of 3 done shows 3, and 3 of 3 done still
    // shows 3 rather than 4.
    const struct {
        qint64 done, total;
        const char* text;
    } cases[] = {
        {0, 3, "Compressing 1 of 3"}, {2, 3, "Compressing 3 of 3"}, {3, 3, "Compressing 3 of 3"},
        {0, 1, "Compressing 1 of 1"}, {999, 1500, "Compressing 1,000 of 1,500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompressText::counter(c.done, c.total), c.text) << c.done << "/" << c.total;
}

TEST_F(CompressTextTest, FileEstimateExpectsThirteenPercentAndWaitsAtNinetySevenHundredths)
{
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(0, 1000), 0.0);
    // A 1000-byte file is expected to give 130 bytes, so 65 written is 65 / 130 = 0.5. At 130 the
    // ratio would be 1, but it is held at 0.97, as it is for 900.
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(65, 1000), 0.5);
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(130, 1000), 0.97);
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(900, 1000), 0.97);
    // A file of 0 bytes never moves the bar within its share.
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(500, 0), 0.0);
    EXPECT_DOUBLE_EQ(CompressText::fileEstimate(500, -1), 0.0);
}

TEST_F(CompressTextTest, BarAdvancesOneSharePerFileAndMovesWithinTheCurrentOne)
{
    // The fraction is (done + estimate) / total, held at 1: (1 + 0.97) / 4 = 0.4925, while (1 +
    // 0.97) / 1 is cut to 1.
    const struct {
        qint64 done, total;
        double estimate, fraction;
    } cases[] = {
        {0, 0, 0.5, 0.5},      // no total: the estimate over a divisor of 1
        {0, 4, 0.0, 0.0},
        {1, 4, 0.0, 0.25},     // a 0-byte file: the earlier shares only
        {1, 4, 0.97, 0.25 + 0.97 / 4},
        {1, 1, 0.97, 1.0},     // one file counted: the whole track, no more
        {0, 1, 0.97, 0.97},
        {4, 4, 0.97, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CompressText::barFraction(c.done, c.total, c.estimate), c.fraction)
            << c.done << "/" << c.total << " p=" << c.estimate;
}

TEST_F(CompressTextTest, StatsLineReadsReadingAndDashUntilThereIsSomethingToShow)
{
    EXPECT_EQ(CompressText::statsLine(0, 0, 0), "reading… · — saved · 0s");
    EXPECT_EQ(CompressText::statsLine(1'200'000, 340'000, 12), "1.2 MB written · 340.0 kB saved · 12s");
    EXPECT_EQ(CompressText::statsLine(1, 0, 3), "1 byte written · — saved · 3s");
    // Written and saved are judged separately, so earlier savings show while the current file has
    // no output yet. Negative elapsed time reads as 0s.
    EXPECT_EQ(CompressText::statsLine(0, 5'000, -2), "reading… · 5.0 kB saved · 0s");
}

TEST_F(CompressTextTest, ResultLineIsTheStatusOrTheFallbackCount)
{
    EXPECT_EQ(CompressText::resultLine("Compressed 2 files · saved 3 kB", 2), "Compressed 2 files · saved 3 kB");
    // Only an empty status falls back to the count, which is grouped (2,500); any other status is
    // shown unchanged.
    EXPECT_EQ(CompressText::resultLine("", 1), "Compressed 1 file");
    EXPECT_EQ(CompressText::resultLine("", 0), "Compressed 0 files");
    EXPECT_EQ(CompressText::resultLine("", 2500), "Compressed 2,500 files");
    EXPECT_EQ(CompressText::headline(0), "Saved —");
    EXPECT_EQ(CompressText::headline(2'000'000), "Saved 2.0 MB");
}

TEST_F(CompressTextTest, RunStatusNamesGlacierAndSkippedOnlyWhenThereAreAny)
{
    struct Case {
        qint64 compressed, saved, sent, skipped;
        const char* status;
    };
    // The count here is not grouped: 1200 stays 1200, unlike in resultLine's fallback. A saving of
    // 0 shows as a dash, and the Glacier part comes before the skipped part.
    const Case cases[] = {
        {1, 0, 0, 0, "Compressed 1 file · saved —"},
        {2, 3000, 2, 0, "Compressed 2 files · saved 3.0 kB · 2 sent to Glacier"},
        {1200, 3000, 0, 1, "Compressed 1200 files · saved 3.0 kB · 1 skipped"},
        {1, 3000, 1, 2, "Compressed 1 file · saved 3.0 kB · 1 sent to Glacier · 2 skipped"},
        // Nothing got smaller: the run still says what it did with each file.
        {0, 0, 0, 1, "Compressed 0 files · saved — · 1 skipped"},
        {0, 0, 0, 3, "Compressed 0 files · saved — · 3 skipped"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompressText::runStatus(c.compressed, c.saved, c.sent, c.skipped), c.status) << c.status;
}

} // namespace
