// A question asked from a sheet shows above that sheet and takes the input.
// Package & transfer's Import (in the dark scheme) asks for the bundle: its
// prompt is read on the screen over the sheet, its "Cancel" takes the first
// click, Escape goes back a step at a time (prompt, then sheet), and the sheet
// opens again afterwards. Its Transfer (in the light scheme) asks what to add
// and where to build: each question is read over the sheet, its folder panel
// takes the first click, Escape steps back (panel, question, sheet), and the
// bundle is written where the panel said, holding the files added. Controls
// are found in the accessibility tree by their role and name; the screen is
// read to judge what is drawn.
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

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
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app, R"({"korvane.onboarded": true, "korvane.appearance": "dark"})"));
    QString why;
    ASSERT_TRUE(goToScreen("^Package & transfer$", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("Import a package", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(pressControl("push button", "^Import a bundle…$", &why)) << why.toStdString() << treeNow();
    // The sheet's Import mode.
    ASSERT_TRUE(waitForControl("push button", "^Choose bundle & import…$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForText("Import a Korvane bundle", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-0-sheet");
    // (The prompt is named by its title; what it asks is its description.)
    const QString prompt = "^Import$";
    ASSERT_TRUE(pressControl("push button", "^Choose bundle & import…$", &why)) << why.toStdString();
    // The prompt is on the screen, over the sheet.
    ASSERT_TRUE(waitForControl("dialog", prompt, &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(desktop.waitForText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-1-import-prompt");

    // Its "Cancel" (after the sheet's own in the tree) takes the first
    // click: the prompt goes, the sheet stays.
    ASSERT_TRUE(clickControl(desktop, "push button", "^Cancel$", &why, {}, 1, -1)) << why.toStdString();
    EXPECT_TRUE(waitForNoControl("dialog", prompt, &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForNoText(R"(Choose a \.korvane bundle)", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-2-cancelled");
    // Asked again, Escape goes back a step at a time: the prompt, then the sheet.
    ASSERT_TRUE(pressControl("push button", "^Choose bundle & import…$", &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("dialog", prompt, &why)) << why.toStdString();
    desktop.key("Escape");
    EXPECT_TRUE(waitForNoControl("dialog", prompt, &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-3-back-to-sheet");
    desktop.key("Escape");
    EXPECT_TRUE(waitForNoControl("push button", "^Choose bundle & import…$", &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForNoText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    // Closed by Escape, the sheet opens again from its button.
    ASSERT_TRUE(pressControl("push button", "^Import a bundle…$", &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("rebases their paths", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-prompts-4-sheet-again");

    EXPECT_TRUE(endsClean(desktop, app));
}

TEST(PromptsJourney, TheQuestionsOfATransferShowAboveItsSheetAndTheBundleIsWritten)
{
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString home = desktop.home().home();
    ASSERT_TRUE(writeFile(home + "/Harbour/minutes.txt", "the harbour minutes\n"));
    ASSERT_TRUE(writeFile(home + "/Harbour/plans/budget.txt", "the harbour budget\n"));
    ASSERT_TRUE(QDir().mkpath(home + "/Bundles"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app, R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    QString why;
    ASSERT_TRUE(goToScreen("^Package & transfer$", &why)) << why.toStdString();
    ASSERT_TRUE(pressControl("push button", "^Create a package…$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(waitForControl("push button", "^Add files / folders…$", &why)) << why.toStdString() << treeNow();
    desktop.shot("journey-package-0-sheet");

    // "Add files / folders…": its question over the sheet; the folder chosen
    // in its panel is added when the question's button confirms.
    const QString addQuestion = "^Add to package";
    ASSERT_TRUE(pressControl("push button", "^Add files / folders…$", &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("dialog", addQuestion, &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForText(R"(Add to package[\s\S]*Choose Files)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-1-add-question");
    ASSERT_TRUE(pressControl("push button", "^Choose Folder…$", &why)) << why.toStdString() << treeNow();
    // The folder panel's rows come after the screen under it in the tree.
    ASSERT_TRUE(clickControl(desktop, "label", "^Harbour$", &why, {}, 1, -1)) << why.toStdString() << treeNow();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Open$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(pressControl("push button", "^Add to package$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(waitForNoControl("dialog", addQuestion, &why)) << why.toStdString();
    for (const QString file : {"^budget\\.txt$", "^minutes\\.txt$"})
        ASSERT_TRUE(waitForControl("list item", file, &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(desktop.waitForText("budget\\.txt", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-2-added");

    // "Choose destination & build" asks where.
    const QString build = "^Choose destination & build$";
    const QString buildQuestion = "^Build bundle here";
    const QString question = R"(Build bundle here[\s\S]*Choose Folder)";
    ASSERT_TRUE(pressControl("push button", build, &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(waitForControl("dialog", buildQuestion, &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-package-3-build-question");
    // Escape goes back a step: the question closes, the sheet stays.
    desktop.key("Escape");
    EXPECT_TRUE(waitForNoControl("dialog", buildQuestion, &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForNoText("Build bundle here", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(waitForControl("list item", "^budget\\.txt$", &why)) << why.toStdString();
    desktop.shot("journey-package-4-back-to-sheet");

    // Asked again: its button takes the first click, and Escape closes the
    // folder panel back to the question.
    ASSERT_TRUE(pressControl("push button", build, &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("dialog", buildQuestion, &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Choose Folder…$", &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("label", "^Bundles$", &why, kHangMs, -1)) << why.toStdString() << treeNow();
    desktop.shot("journey-package-5-panel");
    desktop.key("Escape");
    EXPECT_TRUE(waitForNoControl("label", "^Bundles$", &why)) << why.toStdString();
    EXPECT_TRUE(waitForControl("dialog", buildQuestion, &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("Build bundle here", kHangMs)) << desktop.screenText().toStdString();

    // The folder chosen is the answer: the bundle is built there and holds
    // both files.
    ASSERT_TRUE(pressControl("push button", "^Choose Folder…$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "label", "^Bundles$", &why, {}, 1, -1)) << why.toStdString() << treeNow();
    // The panel's button says the question's (the last of that name in the
    // tree: the panel's rows come after the question).
    ASSERT_TRUE(clickControl(desktop, "push button", "^Build bundle here$", &why, {}, 1, -1)) << why.toStdString();
    // (Its name holds the minute it was built.)
    QString bundle;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && bundle.isEmpty(); QThread::msleep(200))
        for (const QString& name : QDir(home + "/Bundles").entryList({"Korvane-*.korvane"}, QDir::Files))
            bundle = home + "/Bundles/" + name;
    ASSERT_FALSE(bundle.isEmpty()) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.showsWords("2 / 2 files", kHangMs)) << desktop.screenText().toStdString();
    for (QDeadlineTimer deadline(kHangMs);
         !deadline.hasExpired() && promptsJourneyZipMember(bundle, "files/Harbour/plans/budget.txt").isEmpty();)
        QThread::msleep(200);
    EXPECT_EQ(promptsJourneyZipMember(bundle, "files/Harbour/minutes.txt"), "the harbour minutes\n");
    EXPECT_EQ(promptsJourneyZipMember(bundle, "files/Harbour/plans/budget.txt"), "the harbour budget\n");
    desktop.shot("journey-package-6-built");

    EXPECT_TRUE(endsClean(desktop, app));
}
