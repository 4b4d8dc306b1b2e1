// A new user's first hour, as one journey: onboarding, two folders of their
// own added through the folder picker, the first scan, Find by a name and by
// a word that occurs only inside a PDF, a Word document and a text file (made
// searchable from "Prep for AI"), a result's detail drawer, a tag added there,
// and the file added to a new collection that is then opened.
#include "tests/Journeys/JourneySteps.h"
#include "tests/support/MediaFixtures.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class FirstRunJourney : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"); }
};

// Picks `folder` (a folder of the home) in the open folder picker, by its
// row as a screen reader finds it, and accepts it.
void firstRunPick(JourneyDesktop& desktop, const QString& title, const QString& accept, const QString& folder)
{
    // (The dialog is found by its role and name: its title, white on the
    // dark scheme's panel, does not read.)
    QString why;
    ASSERT_TRUE(journeyWaitControls("dialog", QRegularExpression("^" + title + "$"),
                                    [](const QList<JourneyControl>& cs) { return !cs.isEmpty(); }, kHangMs, &why))
        << why.toStdString();
    // The picker's rows come after the screen under it (the sources
    // listed there carry the same names).
    const auto labels = journeyWaitControls("label", QRegularExpression("^" + folder + "$"),
                                            [](const QList<JourneyControl>& cs) { return !cs.isEmpty(); }, kHangMs, &why);
    ASSERT_TRUE(labels) << why.toStdString();
    desktop.click(labels->last().box.center());
    desktop.shot("journey-firstrun-picked-" + folder);
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^" + accept + "$"), kHangMs, &why))
        << why.toStdString();
    ASSERT_TRUE(journeyWaitControls("dialog", QRegularExpression("^" + title + "$"),
                                    [](const QList<JourneyControl>& cs) { return cs.isEmpty(); }, kHangMs, &why))
        << why.toStdString();
}

void firstRunGo(JourneyDesktop& desktop, const QString& screen)
{
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords(screen, kHangMs)) << desktop.screenText().toStdString();
}

} // namespace

TEST_P(FirstRunJourney, FromOnboardingToACollection)
{
    const QString scheme = QString::fromLatin1(GetParam());
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString home = desktop.home().home();
    // The word "quarterdeck" is in no file's name, only inside three files.
    ASSERT_TRUE(writeFile(home + "/Projects/lighthouse invoice.txt", "paid in full"));
    ASSERT_TRUE(writeFile(home + "/Projects/minutes.txt", "We met on the quarterdeck at noon."));
    ASSERT_TRUE(writeFile(home + "/Projects/survey.pdf", MediaFixtures::pdf({"Survey of the quarterdeck timbers"})));
    ASSERT_TRUE(writeFile(home + "/Receipts/letter.docx", MediaFixtures::docx({"Dear Ada,", "the quarterdeck is ready."})));
    ASSERT_TRUE(writeFile(home + "/Receipts/groceries.txt", "bread and milk"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          QString(R"({"korvane.appearance": "%1"})").arg(scheme).toUtf8()));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    QString why;
    ASSERT_TRUE(desktop.waitForText("keep findable", kHangMs)) << app.log().toStdString();
    desktop.shot("journey-firstrun-1-onboarding-" + scheme);

    // The first folder from onboarding, the second from Sources (the picker
    // takes one folder at a time).
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Choose a different folder"), kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-firstrun-2-picker-" + scheme);
    ASSERT_NO_FATAL_FAILURE(firstRunPick(desktop, "Choose folders for Korvane to index", "Add", "Projects"));
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Skip tour$"), kHangMs, &why))
        << why.toStdString() << desktop.screenText().toStdString();
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Add a folder"), kHangMs, &why))
        << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(firstRunPick(desktop, "Choose a folder for Korvane to index", "Index This Folder", "Receipts"));
    // Its scan reports its files; what is inside them is read later, for
    // both folders at once.
    ASSERT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-3-indexed-" + scheme);
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Maybe later$"), kHangMs, &why))
        << why.toStdString();
    // Both are sources.
    ASSERT_TRUE(desktop.waitForText("(?s)(Projects.*Receipts|Receipts.*Projects)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-4-sources-" + scheme);

    // What is inside the files becomes searchable when the user asks.
    // (Text recognition reads "AI" as "Al".)
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "Prep for"));
    // (It works in the background on its own, but only once the computer
    // has been left alone for five minutes.)
    ASSERT_TRUE(journeyClickControl(desktop, "check box|toggle button|switch", QRegularExpression("^Only work when your computer is idle$"),
                                    kHangMs, &why))
        << why.toStdString() << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-5-prep-" + scheme);

    // Find by name.
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "Find"));
    const auto fields = journeyWaitControls("text", QRegularExpression("^Search$"),
                                            [](const QList<JourneyControl>& cs) { return !cs.isEmpty(); }, kHangMs, &why);
    ASSERT_TRUE(fields) << why.toStdString();
    const QRect fieldBox = fields->first().box;
    const QPoint field = fieldBox.center();
    const auto search = [&](const QString& words) {
        desktop.click(field);
        desktop.key("ctrl+a");
        desktop.type(words);
        desktop.key("Return");
    };
    search("lighthouse");
    // The file, and the folder that holds it.
    const bool one = journeyWaitFound(desktop, fieldBox, 2, kHangMs, &why);
    desktop.shot("journey-firstrun-6-by-name-" + scheme);
    ASSERT_TRUE(one) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("(?s)lighthouse invoice.*Projects", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-6-by-name-" + scheme);

    // Find by a word inside: the three files, once their text is read.
    bool three = false;
    for (QDeadlineTimer deadline(2 * kHangMs); !deadline.hasExpired() && !three;) {
        search("quarterdeck");
        three = journeyWaitFound(desktop, fieldBox, 3, 5000, &why);
    }
    desktop.shot("journey-firstrun-7-by-content-" + scheme);
    ASSERT_TRUE(three) << why.toStdString() << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForText("(?s)(?=.*minutes\\.txt)(?=.*survey\\.pdf)(?=.*letter\\.docx)", kHangMs))
        << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-7-by-content-" + scheme);

    // The detail drawer of the PDF, and a tag added there.
    const std::optional<QPoint> pdfRow0 = desktop.findWords("survey.pdf");
    ASSERT_TRUE(pdfRow0) << desktop.screenText().toStdString();
    const QPoint pdfRow = *pdfRow0;
    journeyXdotool(desktop, {"mousemove", QString::number(pdfRow.x()), QString::number(pdfRow.y()), "click", "--repeat", "2",
                             "--delay", "80", "1"});
    ASSERT_TRUE(journeyClickControl(desktop, "text|entry", QRegularExpression("^Add a tag"), kHangMs, &why))
        << why.toStdString() << desktop.screenText().toStdString();
    desktop.type("shipwright");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("shipwright", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-8-tagged-" + scheme);
    desktop.key("Escape");
    ASSERT_TRUE(desktop.waitForNoText("shipwright", kHangMs)) << desktop.screenText().toStdString();

    // Into a new collection from the row's menu.
    journeyXdotool(desktop, {"mousemove", QString::number(pdfRow.x()), QString::number(pdfRow.y()), "click", "3"});
    ASSERT_TRUE(desktop.clickWords("Add to File Collection", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("New File Collection", kHangMs)) << desktop.screenText().toStdString();
    // The name field is not focused when the prompt opens (typing at once
    // goes nowhere): it is clicked first, under the prompt's message.
    const std::optional<QPoint> message = desktop.findWords("Create a collection");
    ASSERT_TRUE(message) << desktop.screenText().toStdString();
    desktop.click(*message + QPoint(0, 38));
    desktop.type("Ship papers");
    desktop.key("Return");
    const bool asked = desktop.waitForNoText("New File Collection", kHangMs);
    desktop.shot("journey-firstrun-9-collection-named-" + scheme);
    ASSERT_TRUE(asked) << desktop.screenText().toStdString();

    // The collection opens with the file in it.
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "File Collections"));
    ASSERT_TRUE(desktop.clickWords("Ship papers", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForText("survey", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-10-collection-" + scheme);

    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Schemes, FirstRunJourney, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
