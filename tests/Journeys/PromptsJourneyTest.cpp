// A question asked from a sheet shows above that sheet and takes the input.
// Package & transfer's Import (in the dark scheme) asks for the bundle: its
// prompt is read on the screen over the sheet, its "Cancel" takes the first
// click, Escape goes back a step at a time (prompt, then sheet), and the sheet
// opens again afterwards. Its Transfer (in the light scheme) asks what to add
// and where to build: each question is read over the sheet, its folder panel
// takes the first click, Escape steps back (panel, question, sheet), and the
// bundle is written where the panel said, holding the files added.
#include "tests/Journeys/JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One member of a zip, as unzip gives it.
QByteArray promptsJourneyZipMember(const QString& zip, const QString& member)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", zip, member});
    return unzip.waitForFinished(30000) && unzip.exitCode() == 0 ? unzip.readAllStandardOutput() : QByteArray();
}

} // namespace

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

TEST(PromptsJourney, TheQuestionsOfATransferShowAboveItsSheetAndTheBundleIsWritten)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString home = desktop.home().home();
    ASSERT_TRUE(writeFile(home + "/Harbour/minutes.txt", "the harbour minutes\n"));
    ASSERT_TRUE(writeFile(home + "/Harbour/plans/budget.txt", "the harbour budget\n"));
    ASSERT_TRUE(QDir().mkpath(home + "/Bundles"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(window);
    // Somewhere the pointer rests (a hovered button reads badly).
    const QPoint aside = window->topLeft() + QPoint(40, 200);
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs));
    ASSERT_TRUE(desktop.clickWords("Package", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Create a package...", kHangMs)) << desktop.screenText().toStdString();
    // The sheet's small labels are not read; its buttons stand at fixed
    // places from the line of the index's tick box, which is.
    const std::optional<QPoint> include = desktop.waitForWords("Include the enriched index", kHangMs);
    ASSERT_TRUE(include) << desktop.screenText().toStdString();
    desktop.shot("journey-package-0-sheet");

    // "Add files / folders…": its question over the sheet; the folder chosen
    // in its panel is added when the question's button confirms.
    desktop.click(*include + QPoint(31, -161));
    ASSERT_TRUE(desktop.waitForText(R"(Add to package[\s\S]*Choose Files)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-1-add-question");
    ASSERT_TRUE(desktop.clickAnyWords({"Choose Folder...", "Choose Folder"}, kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Harbour", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Open", kHangMs)) << desktop.screenText().toStdString();
    // The question's first button ("Add to package", white on the accent)
    // ends the row of its "Cancel" at the right of the 460-point card.
    const std::optional<QPoint> cancel = desktop.waitForWords("Cancel", kHangMs);
    ASSERT_TRUE(cancel) << desktop.screenText().toStdString();
    desktop.click(QPoint(window->center().x() + 166, cancel->y()));
    ASSERT_TRUE(desktop.waitForWords("budget.txt", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.findWords("minutes.txt")) << desktop.screenText().toStdString();
    desktop.shot("journey-package-2-added");

    // "Choose destination & build" (white on the accent), under the moved line.
    const std::optional<QPoint> included = desktop.waitForWords("Include the enriched index", kHangMs);
    ASSERT_TRUE(included) << desktop.screenText().toStdString();
    const QPoint build = *included + QPoint(287, 62);
    const QString question = R"(Build bundle here[\s\S]*Choose Folder)";
    desktop.click(build);
    ASSERT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-3-build-question");
    // Escape goes back a step: the question closes, the sheet stays.
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText("Build bundle here", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.findWords("budget.txt")) << desktop.screenText().toStdString();
    desktop.shot("journey-package-4-back-to-sheet");

    // Asked again: its button takes the first click, and Escape closes the
    // folder panel back to the question.
    desktop.click(build);
    ASSERT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickAnyWords({"Choose Folder...", "Choose Folder"}, kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForWords("Bundles", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-5-panel");
    desktop.key("Escape");
    desktop.hover(aside);
    EXPECT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();

    // The folder chosen is the answer: the bundle is built there and holds
    // both files.
    ASSERT_TRUE(desktop.clickAnyWords({"Choose Folder...", "Choose Folder"}, kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Bundles", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Open", kHangMs)) << desktop.screenText().toStdString();
    // (Its name holds the minute it was built.)
    QString bundle;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && bundle.isEmpty(); QThread::msleep(200))
        for (const QString& name : QDir(home + "/Bundles").entryList({"Korvane-*.korvane"}, QDir::Files))
            bundle = home + "/Bundles/" + name;
    ASSERT_FALSE(bundle.isEmpty()) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForWords("2 / 2 files", kHangMs)) << desktop.screenText().toStdString();
    for (QDeadlineTimer deadline(kHangMs);
         !deadline.hasExpired() && promptsJourneyZipMember(bundle, "files/Harbour/plans/budget.txt").isEmpty();)
        QThread::msleep(200);
    EXPECT_EQ(promptsJourneyZipMember(bundle, "files/Harbour/minutes.txt"), "the harbour minutes\n");
    EXPECT_EQ(promptsJourneyZipMember(bundle, "files/Harbour/plans/budget.txt"), "the harbour budget\n");
    desktop.shot("journey-package-6-built");

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
