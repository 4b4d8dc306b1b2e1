// A question asked from a sheet shows above that sheet and takes the input,
// in the dark scheme: Package & transfer's Import asks for the bundle; its
// prompt is read on the screen over the sheet, its "Cancel" takes the first
// click, Escape goes back a step at a time (prompt, then sheet), and the sheet
// opens again afterwards.
#include "tests/Journeys/JourneyDesktop.h"

#include <gtest/gtest.h>

TEST(PromptsJourney, ThePromptOfAnImportShowsAboveItsSheetAndTakesInput)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "dark"})"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs));
    ASSERT_TRUE(desktop.clickWords("Package", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("Import a package", kHangMs)) << desktop.screenText().toStdString();
    // The card's button ("Import a bundle…") stands under its heading.
    const std::optional<QPoint> heading = desktop.findWords("Import a package");
    ASSERT_TRUE(heading) << desktop.screenText().toStdString();
    const QPoint importButton = *heading + QPoint(0, 86);

    desktop.click(importButton);
    // The sheet's Import mode; its button (white on the accent, which text
    // recognition misses in the dark) stands below and right of its prose.
    const std::optional<QPoint> prose = desktop.waitForWords("Import a Korvane bundle", kHangMs);
    ASSERT_TRUE(prose) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-0-sheet");
    desktop.click(*prose + QPoint(260, 92));
    // The prompt is on the screen, over the sheet.
    EXPECT_TRUE(desktop.waitForText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-1-import-prompt");

    // Its "Cancel" takes the first click (the sheet's own is under the
    // prompt): the prompt goes, the sheet stays.
    ASSERT_TRUE(desktop.clickWords("Cancel", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForNoText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-2-cancelled");
    // Asked again, Escape goes back a step at a time: the prompt, then the sheet.
    desktop.click(*prose + QPoint(260, 92));
    EXPECT_TRUE(desktop.waitForText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-3-back-to-sheet");
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    // Closed by Escape, the sheet opens again from its button.
    desktop.click(importButton);
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-4-sheet-again");

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
