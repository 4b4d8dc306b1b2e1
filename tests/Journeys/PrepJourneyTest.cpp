// Making files searchable as a new user does: the first folders from the
// welcome screen, the tour skipped, then Prep for AI from the menu. A
// button's tooltip goes when the sheet it opened covers it, though the
// pointer stays where it was.
#include "tests/Journeys/JourneyDesktop.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

TEST(PrepJourney, TheSheetAButtonOpensLeavesNoTooltipOverIt)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    for (const char* name : {"budget.txt", "minutes.txt", "plan.txt"})
        ASSERT_TRUE(writeFile(desktop.home().home() + "/Documents/" + name, "the harbour budget for next year\n"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    // "Use my Desktop & Documents" is white on the accent colour, which text
    // recognition does not read; it stands right above the other choice.
    ASSERT_TRUE(desktop.waitForText("Choose a different folder", kHangMs)) << app.log().toStdString();
    const std::optional<QPoint> other = desktop.findWords("Choose a different folder...");
    ASSERT_TRUE(other) << desktop.screenText().toStdString();
    desktop.click(*other - QPoint(0, 53));
    ASSERT_TRUE(desktop.clickWords("Skip tour", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs));
    ASSERT_TRUE(desktop.clickWords("Prep for", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("Do everything now", kHangMs)) << desktop.screenText().toStdString();

    desktop.shot("journey-prep-1-screen");
    // The source row's Enrich button, hovered until its tooltip shows.
    const std::optional<QPoint> enrich = desktop.waitForWords("Enrich", kHangMs, 3);
    ASSERT_TRUE(enrich) << desktop.screenText().toStdString();
    desktop.hover(*enrich);
    ASSERT_TRUE(desktop.waitForWords("Make all file types", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prep-2-tooltip");

    // A click where the pointer is: the sheet opens and the tooltip goes.
    QProcess pointer;
    pointer.setProcessEnvironment(desktop.environment());
    pointer.start("xdotool", {"click", "1"});
    ASSERT_TRUE(pointer.waitForFinished(10000));
    ASSERT_TRUE(desktop.waitForText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    // Read as the tooltip was found, so that a tooltip still there is seen.
    QThread::msleep(1500);
    EXPECT_FALSE(desktop.findWords("Make all file types")) << desktop.screenText().toStdString();
    desktop.shot("journey-prep-3-sheet");
    ASSERT_TRUE(desktop.clickWords("Cancel", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForNoText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
