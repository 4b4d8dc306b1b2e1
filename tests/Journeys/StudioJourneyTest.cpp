// The studio as a new user meets it: from the home screen through the menu to
// a new document, a cover page from the page templates, and its preview. The
// application shows no window but its main window all along: the studio's
// hidden pages (layout, page pictures) are never windows on the screen.
#include "tests/Journeys/JourneyDesktop.h"

#include <QThread>
#include <gtest/gtest.h>

TEST(StudioJourney, ANewDocumentShowsItsPreviewAndNoStrayWindow)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json", R"({"korvane.onboarded": true})"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs));
    ASSERT_TRUE(desktop.clickWords("Studio", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("Build documents in your brand", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-1-studio");
    ASSERT_TRUE(desktop.clickWords("New document...", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("Presentation", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-2-new");
    desktop.type("Harbour report");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForNoText("Presentation", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-3-document");
    // The navigator's add button stands under the "Projects" pill, right of
    // the small "PAGES" heading (too small to be read).
    const std::optional<QPoint> projects = desktop.findWords("Projects");
    ASSERT_TRUE(projects) << desktop.screenText().toStdString();
    desktop.click(*projects + QPoint(6, 42));
    ASSERT_TRUE(desktop.waitForText("Section divider", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-4-templates");
    ASSERT_TRUE(desktop.clickWords("Cover", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForNoText("Section divider", kHangMs)) << desktop.screenText().toStdString();
    // The page is drawn, and pictured for the navigator, by hidden pages.
    QThread::msleep(4000);
    desktop.shot("journey-studio-5-cover");
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
