// A new user's first hour, as one journey: onboarding, two folders of their
// own added through the folder picker, the first scan, Find by a name and by
// a word that occurs only inside a PDF, a Word document and a text file (made
// searchable from "Prep for AI"), a result's detail drawer, a tag added there,
// and the file added to a new collection that is then opened.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/support/MediaFixtures.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class FirstRunJourney : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"); }
    void TearDown() override { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); }
};

// Picks `folder` (a folder of the home) in the open folder dialog, by its
// row as a screen reader finds it, and accepts it with its button `accept`.
void firstRunPick(JourneyDesktop& desktop, const QString& title, const QString& accept, const QString& folder)
{
    QString why;
    ASSERT_TRUE(waitForAtspi(kJourneyApp, "dialog", QRegularExpression("^" + title + "$"), 1, kHangMs, &why))
        << why.toStdString();
    // The picker's rows come after the screen under it (the sources
    // listed there carry the same names).
    const auto labels = waitForAtspi(kJourneyApp, "label", QRegularExpression("^" + folder + "$"), 1, kHangMs, &why);
    ASSERT_TRUE(labels) << why.toStdString();
    desktop.click(labels->last().box.center());
    desktop.shot("journey-firstrun-picked-" + folder);
    ASSERT_TRUE(clickControl(desktop, "push button", "^" + accept + "$", &why)) << why.toStdString();
    // The dialog goes, with its button.
    ASSERT_TRUE(waitForAtspi(kJourneyApp, "push button", QRegularExpression("^" + accept + "$"), 0, kHangMs, &why))
        << why.toStdString();
}

void firstRunGo(JourneyDesktop& desktop, const QString& screen)
{
    QString why;
    ASSERT_TRUE(clickControl(desktop, "button menu", "^Menu$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "menu item", "^" + screen, &why)) << why.toStdString();
}

// Find's count ("12 found") as a screen reader reads it.
bool firstRunWaitFound(int count, int timeoutMs, QString* why)
{
    return waitForAtspi(kJourneyApp, "label", QRegularExpression(QStringLiteral("^%1 found$").arg(count)), 1, timeoutMs, why)
        .has_value();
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

    // What the application asks the desktop to open (a file opened in an
    // outside program) is written down instead.
    const QString opened = desktop.home().root() + "/opened.txt";
    desktop.recordOpener(opened);

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    QString why;
    ASSERT_TRUE(desktop.waitForText("keep findable", kHangMs)) << app.log().toStdString();
    desktop.shot("journey-firstrun-1-onboarding-" + scheme);

    // The first folder from onboarding, the second from Sources (the picker
    // takes one folder at a time).
    ASSERT_TRUE(clickControl(desktop, "push button", "^Choose a different folder", &why))
        << why.toStdString();
    desktop.shot("journey-firstrun-2-picker-" + scheme);
    ASSERT_NO_FATAL_FAILURE(firstRunPick(desktop, "Choose folders for Korvane to index", "Choose", "Projects"));
    // The chosen folder waits on onboarding's card, which adds it.
    ASSERT_TRUE(waitForAtspi(kJourneyApp, "list item", QRegularExpression("^~/Projects$"), 1, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-firstrun-2-chosen-" + scheme);
    ASSERT_TRUE(clickControl(desktop, "push button", "^Add$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Skip tour$", &why))
        << why.toStdString() << desktop.screenText().toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Add a folder", &why))
        << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(firstRunPick(desktop, "Choose a folder for Korvane to index", "Index This Folder", "Receipts"));
    // Its scan reports its files; what is inside them is read later, for
    // both folders at once.
    ASSERT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-3-indexed-" + scheme);
    // Escape puts the card away, as it does every sheet.
    desktop.key("Escape");
    ASSERT_TRUE(waitForAtspi(kJourneyApp, "push button", QRegularExpression("^Maybe later$"), 0, kHangMs, &why))
        << why.toStdString();
    // Both are sources.
    ASSERT_TRUE(desktop.waitForText("(?s)(Projects.*Receipts|Receipts.*Projects)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-4-sources-" + scheme);

    // What is inside the files becomes searchable when the user asks.
    // (Text recognition reads "AI" as "Al".)
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "Prep for"));
    // (It works in the background on its own, but only once the computer
    // has been left alone for five minutes.)
    ASSERT_TRUE(clickControl(desktop, "check box|toggle button|switch", "^Only work when your computer is idle$", &why))
        << why.toStdString() << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-5-prep-" + scheme);

    // Find by name.
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "Find"));
    const auto fields = waitForAtspi(kJourneyApp, "text|entry", QRegularExpression("^Search$"), 1, kHangMs, &why);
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
    // The file (not the folder that holds it: its own name lacks the word).
    const bool one = firstRunWaitFound(1, kHangMs, &why);
    desktop.shot("journey-firstrun-6-by-name-" + scheme);
    ASSERT_TRUE(one) << why.toStdString();
    // The row is drawn, and a screen reader hears where the file is (the
    // folder line under a highlighted row does not read back off the screen).
    EXPECT_TRUE(desktop.waitForText("lighthouse invoice", kHangMs)) << desktop.screenText().toStdString();
    const QString where = home + "/Projects/lighthouse invoice.txt";
    EXPECT_TRUE(waitForAtspiTree(
        kJourneyApp,
        [&](const QList<AtspiNode>& tree) {
            return std::any_of(tree.begin(), tree.end(), [&](const AtspiNode& n) {
                return n.role == QLatin1String("list item") && n.name == QLatin1String("lighthouse invoice.txt")
                    && n.description == where;
            });
        },
        kHangMs, &why))
        << why.toStdString();

    // Find by a word inside: the three files, once their text is read.
    bool three = false;
    for (QDeadlineTimer deadline(2 * kHangMs); !deadline.hasExpired() && !three;) {
        search("quarterdeck");
        three = firstRunWaitFound(3, 5000, &why);
    }
    desktop.shot("journey-firstrun-7-by-content-" + scheme);
    ASSERT_TRUE(three) << why.toStdString() << desktop.screenText().toStdString();
    // The three rows, as a screen reader lists them (the highlighted first
    // row does not read back off the screen in every scheme), and drawn.
    const auto listed = [](const QList<AtspiNode>& tree, const QString& name) {
        return std::any_of(tree.begin(), tree.end(), [&](const AtspiNode& n) {
            return n.role == QLatin1String("list item") && n.name == name && n.showing;
        });
    };
    const auto rows = waitForAtspiTree(
        kJourneyApp,
        [&](const QList<AtspiNode>& tree) {
            return listed(tree, "minutes.txt") && listed(tree, "survey.pdf") && listed(tree, "letter.docx");
        },
        kHangMs, &why);
    ASSERT_TRUE(rows) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("letter\\.docx", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-7-by-content-" + scheme);

    // The detail drawer of the PDF, and a tag added there.
    const auto pdfRows = waitForAtspi(kJourneyApp, "list item", QRegularExpression("^survey\\.pdf$"), 1, kHangMs, &why);
    ASSERT_TRUE(pdfRows) << why.toStdString();
    const QPoint pdfRow = pdfRows->first().box.center();
    desktop.doubleClick(pdfRow);
    ASSERT_TRUE(clickControl(desktop, "text|entry", "^Add a tag", &why))
        << why.toStdString() << desktop.screenText().toStdString();
    desktop.type("shipwright");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("shipwright", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-firstrun-8-tagged-" + scheme);
    // Return in the tag field only adds the tag: the file does not open in
    // an outside program as well.
    EXPECT_EQ(QString::fromUtf8(readAll(opened)), QString()) << "opened on Return in the tag field";
    desktop.key("Escape");
    ASSERT_TRUE(desktop.waitForNoText("shipwright", kHangMs)) << desktop.screenText().toStdString();

    // Into a new collection from the row's menu.
    desktop.click(pdfRow, QString(), 3);
    ASSERT_TRUE(clickControl(desktop, "menu item", "^Add to File Collection", &why))
        << why.toStdString() << printAtspi(readAtspiTree(kJourneyApp, &why).value_or(QList<AtspiNode>{})).toStdString();
    // (Its title, white on the dark panel, does not read; a screen reader
    // has it.)
    ASSERT_TRUE(waitForAtspi(kJourneyApp, "dialog", QRegularExpression("^New File Collection$"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-firstrun-9-collection-prompt-" + scheme);
    // The name field has the keys as soon as the prompt shows.
    desktop.type("Ship papers");
    desktop.key("Return");
    const bool asked = waitForAtspi(kJourneyApp, "dialog", QRegularExpression("^New File Collection$"), 0, kHangMs, &why).has_value();
    desktop.shot("journey-firstrun-9-collection-named-" + scheme);
    ASSERT_TRUE(asked) << desktop.screenText().toStdString();

    // The collection opens with the file in it.
    ASSERT_NO_FATAL_FAILURE(firstRunGo(desktop, "File Collections"));
    ASSERT_TRUE(clickControl(desktop, "list item", "^Ship papers$", &why)) << why.toStdString();
    EXPECT_TRUE(waitForAtspi(kJourneyApp, "list item", QRegularExpression("^survey\\.pdf$"), 1, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-firstrun-10-collection-" + scheme);

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_EQ(QString::fromUtf8(readAll(opened)), QString());
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{}) << app.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, FirstRunJourney, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
