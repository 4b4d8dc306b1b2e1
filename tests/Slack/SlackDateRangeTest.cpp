#include "Model/Slack/SlackDateRange.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

} // namespace

TEST(SlackDateRange, PeriodsRunFromLocalMidnightToLocalMidnight)
{
    PinnedTimeZone zone("Europe/Berlin");
    using P = SlackDatePrecision;
    struct Case {
        P precision;
        QDateTime start, end;
        QDateTime wantStart, wantEnd;
    };
    const Case cases[] = {
        // Dates in either order; the times of day never matter.
        {P::year, local(2023, 6, 15, 13, 5), local(2021, 2, 1, 8), local(2021, 1, 1), local(2024, 1, 1)},
        {P::month, local(2024, 1, 31, 23, 59), local(2024, 2, 10, 0, 1), local(2024, 1, 1), local(2024, 3, 1)},
        {P::month, local(2023, 12, 5), local(2023, 12, 5), local(2023, 12, 1), local(2024, 1, 1)},
        {P::day, local(2024, 5, 9, 18), local(2024, 5, 9, 7), local(2024, 5, 9), local(2024, 5, 10)},
        {P::day, local(2024, 5, 12), local(2024, 5, 9, 23, 59, 59), local(2024, 5, 9), local(2024, 5, 13)},
    };
    for (const Case& c : cases) {
        const auto range = SlackDateRange::make(c.precision, c.start, c.end);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->start, c.wantStart) << range->start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(range->end, c.wantEnd) << range->end.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(SlackDateRange::make(c.precision, c.end, c.start), range); // swapped: the same range
    }
    EXPECT_EQ(SlackDateRange::make(P::all, local(2020, 1, 1), local(2021, 1, 1)), std::nullopt);
}

TEST(SlackDateRange, DaysAcrossClockChangesLast23Or25Hours)
{
    PinnedTimeZone zone("America/New_York");
    const auto spring = SlackDateRange::make(SlackDatePrecision::day, local(2024, 3, 10, 12), local(2024, 3, 10, 12));
    const auto autumn = SlackDateRange::make(SlackDatePrecision::day, local(2024, 11, 3, 9), local(2024, 11, 3, 9));
    ASSERT_TRUE(spring && autumn);
    EXPECT_EQ(spring->start.secsTo(spring->end), 23 * 3600);
    EXPECT_EQ(autumn->start.secsTo(autumn->end), 25 * 3600);
    // An explicit zone wins over the process's.
    const QTimeZone tokyo("Asia/Tokyo");
    const auto there = SlackDateRange::make(SlackDatePrecision::day, local(2024, 3, 10, 12), local(2024, 3, 10, 12), tokyo);
    EXPECT_EQ(there->start, QDateTime(QDate(2024, 3, 11), QTime(0, 0), tokyo)); // 12:00 in New York is 01:00 the next day in Tokyo
    EXPECT_EQ(there->start.secsTo(there->end), 24 * 3600);
}

TEST(SlackDateRange, ListingBoundsCutTowardZeroAndEndBeforeTheEnd)
{
    const SlackDateRange r{QDateTime::fromMSecsSinceEpoch(100900, Qt::UTC), QDateTime::fromMSecsSinceEpoch(200000, Qt::UTC)};
    EXPECT_EQ(r.tsFrom(), 100);
    EXPECT_EQ(r.tsTo(), 199);

    PinnedTimeZone zone("Europe/Berlin");
    const auto year = SlackDateRange::make(SlackDatePrecision::year, local(2023, 6, 15), local(2021, 2, 1));
    // The last second of 31 December 2023 in Berlin.
    EXPECT_EQ(year->tsTo(), local(2023, 12, 31, 23, 59, 59).toSecsSinceEpoch());
    EXPECT_EQ(year->tsFrom(), local(2021, 1, 1).toSecsSinceEpoch());
}

TEST(SlackDateRange, PrecisionLabels)
{
    QStringList labels;
    for (SlackDatePrecision p : slackDatePrecisions()) {
        labels << slackDatePrecisionText(p);
        EXPECT_EQ(slackDatePrecisionFromText(slackDatePrecisionText(p)), p);
    }
    EXPECT_EQ(labels, (QStringList{"All", "Year", "Month", "Day"}));
    EXPECT_EQ(slackDatePrecisionFromText("all"), std::nullopt);
}
