// The waiting lines of the preview: one shuffle of all 22 per view, shown in
// turn from the first, and the caption above them.
#include "Model/Studio/StudioWaitingLines.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(StudioWaitingLines, ShowsEveryLineOnceBeforeTheCycleRepeats)
{
    // A fixed seed gives the same shuffle on each run.
    QRandomGenerator rng(47);
    StudioWaitingLines view(rng);
    const QStringList lines = view.lines();
    ASSERT_EQ(lines.size(), 22);
    // The size alone would accept one line repeated in place of another; comparing the sets rules
    // that out.
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
              QSet<QString>(StudioWaitingLines::allLines().begin(), StudioWaitingLines::allLines().end()));
    for (const QString& line : lines) {
        // The line must end in the single ellipsis character U+2026, not in three dots.
        EXPECT_TRUE(line.endsWith(QChar(0x2026))) << line.toStdString();
        EXPECT_FALSE(line.endsWith(QStringLiteral("..."))) << line.toStdString();
    }

    EXPECT_EQ(view.ix(), 0);
    EXPECT_EQ(view.line(), lines.first());
    QStringList shown{view.line()};
    // The first line shows without a tick, so 21 ticks reach the 22nd line and one more wraps back
    // to index 0.
    for (int i = 1; i < 22; ++i) {
        view.tick();
        shown << view.line();
    }
    EXPECT_EQ(shown, lines);
    view.tick();
    EXPECT_EQ(view.ix(), 0);
    EXPECT_EQ(view.line(), lines.first());
    EXPECT_EQ(view.tickMs(), 3200);
}

TEST(StudioWaitingLines, EachViewDrawsItsOwnOrder)
{
    QRandomGenerator a(1), b(2);
    EXPECT_NE(StudioWaitingLines(a).lines(), StudioWaitingLines(b).lines());
    // Fresh generators are needed here, since drawing the first order has already advanced a.
    // Equal seeds must then give equal orders.
    QRandomGenerator c(1);
    QRandomGenerator d(1);
    EXPECT_EQ(StudioWaitingLines(c).lines(), StudioWaitingLines(d).lines());
}

TEST(StudioWaitingLines, CaptionFallsBackWhileTheTurnHasNoProgressLine)
{
    StudioWaitingLines view;
    EXPECT_EQ(view.shownCaption(), QString::fromUtf8("Contacting the engine…"));
    view.setCaption(QString::fromUtf8("Reading 2 sources…"));
    EXPECT_EQ(view.shownCaption(), QString::fromUtf8("Reading 2 sources…"));
}
