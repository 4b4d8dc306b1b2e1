// The studio as a new user meets it: from the home screen through the menu to
// a new document, a cover page from the page templates, its preview, and
// "Export PDF" through the save dialog, once with a typed file name and once
// with the proposed one: each writes a PDF whose pages render. The
// application shows no window but its main window all along: the studio's
// hidden pages (layout, page pictures) are never windows on the screen, and
// the save dialog is drawn in the main window.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

TEST(StudioJourney, ANewDocumentShowsItsPreviewAndNoStrayWindow)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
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
    ASSERT_TRUE(desktop.waitForText("Added a Cover page", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-5-cover");
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});

    // "Export PDF", as a screen reader finds it; its tooltip says what it does.
    QString why;
    const auto exportPills = waitForAtspi(QStringLiteral("Korvane"), QStringLiteral("push button"),
                                          QRegularExpression(QStringLiteral("^Export PDF$")), 1, kHangMs, &why);
    ASSERT_TRUE(exportPills) << why.toStdString();
    const QPoint exportPdf = exportPills->first().box.center();
    const QString home = desktop.home().home();
    // First with a typed file name, then with the proposed one.
    const struct {
        const char* typed;
        const char* file;
    } exports[] = {{"Typed report", "Typed report.pdf"}, {nullptr, "Harbour report.pdf"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        desktop.hover(exportPdf);
        ASSERT_TRUE(desktop.waitForText("print-ready PDF", kHangMs)) << desktop.screenText().toStdString();
        desktop.click(exportPdf);
        ASSERT_TRUE(desktop.clickWords("Choose", kHangMs)) << desktop.screenText().toStdString();
        // The save dialog, starting in the home folder on the proposed name.
        const std::optional<QPoint> nameLabel = desktop.waitForWords("File name", kHangMs);
        ASSERT_TRUE(nameLabel) << desktop.screenText().toStdString();
        EXPECT_TRUE(desktop.findWords("Harbour report.pdf")) << desktop.screenText().toStdString();
        EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
        if (e.typed) {
            desktop.click(*nameLabel + QPoint(205, 0));
            desktop.key("ctrl+a");
            desktop.type(QString::fromLatin1(e.typed));
        }
        desktop.shot(QStringLiteral("journey-studio-6-save-%1").arg(e.typed ? "typed" : "proposed"));
        ASSERT_TRUE(desktop.clickWords("Save", kHangMs)) << desktop.screenText().toStdString();

        // The PDF is written where the dialog said, and its pages render.
        const QString pdf = home + QLatin1Char('/') + QLatin1String(e.file);
        QDeadlineTimer deadline(kHangMs);
        while (!deadline.hasExpired() && QFileInfo(pdf).size() == 0)
            QThread::msleep(200);
        ASSERT_GT(QFileInfo(pdf).size(), 0) << pdf.toStdString() << "\n" << desktop.screenText().toStdString();
        QThread::msleep(500); // the writer closes the file
        QProcess render;
        render.start("pdftoppm", {"-r", "20", "-png", pdf, desktop.home().root() + "/page"});
        ASSERT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        EXPECT_FALSE(QDir(desktop.home().root()).entryList({"page*.png"}).isEmpty()) << pdf.toStdString();
        for (const QString& page : QDir(desktop.home().root()).entryList({"page*.png"}))
            QFile::remove(desktop.home().root() + QLatin1Char('/') + page);
        desktop.shot(QStringLiteral("journey-studio-7-exported-%1").arg(e.typed ? "typed" : "proposed"));
    }
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
