// The studio as a new user meets it: from the home screen through the menu to
// a new document (its orientation and page size read as choices, the chosen
// ones checked), a cover page from the page templates, its preview, and
// "Export PDF" through the save dialog, once with a typed file name and once
// with the proposed one: each writes a PDF whose pages render; a third to
// that name again asks before it writes over the file. The
// application shows no window but its main window all along: the studio's
// hidden pages (layout, page pictures) are never windows on the screen, and
// the save dialog is drawn in the main window. The web engine is loaded
// only once the studio is opened, and says nothing about its set-up when it
// is. Controls are found in the accessibility tree by their role and name.
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

TEST(StudioJourney, ANewDocumentShowsItsPreviewAndNoStrayWindow)
{
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app, R"({"korvane.onboarded": true})"));
    // The web engine comes with the studio's pages: Home is up without it.
    EXPECT_FALSE(app.mapsFile(QStringLiteral("libQt6WebEngineCore")));
    QString why;
    ASSERT_TRUE(goToScreen("^Studio$", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("Build documents in your brand", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-1-studio");
    ASSERT_TRUE(pressControl("push button", "^New document…$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForText("Presentation", kHangMs)) << desktop.screenText().toStdString();
    // A screen reader hears the sheet's choices as such, the proposed
    // orientation and page size the chosen ones.
    EXPECT_TRUE(waitForChoices({"Portrait", "A4"}, {"Landscape", "A3", "US Letter"}, &why)) << why.toStdString();
    // A screen reader's press chooses another size as a click does (the
    // size line under the cards, as heard, follows), and pressed back, A4
    // again.
    ASSERT_TRUE(pressControl("radio button", "^A3$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(waitForControl("label", "^A3 · portrait · 1123 × 1587 px$", &why)) << why.toStdString();
    EXPECT_TRUE(waitForChoices({"Portrait", "A3"}, {"A4"}, &why)) << why.toStdString();
    ASSERT_TRUE(pressControl("radio button", "^A4$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(waitForControl("label", "^A4 · portrait · 794 × 1123 px$", &why)) << why.toStdString();
    EXPECT_TRUE(waitForChoices({"Portrait", "A4"}, {"A3"}, &why)) << why.toStdString();
    desktop.shot("journey-studio-2-new");
    desktop.type("Harbour report");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForNoText("Presentation", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-3-document");
    // The navigator's add button, beside its small "PAGES" heading.
    ASSERT_TRUE(pressControl("push button", "^Add a page$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(waitForControl("push button", "^Section divider$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(desktop.waitForText("Section divider", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-4-templates");
    ASSERT_TRUE(pressControl("push button", "^Cover$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForNoText("Section divider", kHangMs)) << desktop.screenText().toStdString();
    // The page is drawn, and pictured for the navigator, by hidden pages.
    ASSERT_TRUE(desktop.waitForText("Added a Cover page", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-studio-5-cover");
    // The page on show, not its HTML.
    EXPECT_TRUE(waitForChoices({"Preview"}, {"HTML"}, &why)) << why.toStdString();
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.mapsFile(QStringLiteral("libQt6WebEngineCore")));

    // "Export PDF"; its tooltip says what it does.
    const std::optional<AtspiNode> exportPdf = waitForControl("push button", "^Export PDF$", &why);
    ASSERT_TRUE(exportPdf) << why.toStdString() << treeNow();
    const QString home = desktop.home().home();
    // First with a typed file name, then with the proposed one.
    const struct {
        const char* typed;
        const char* file;
    } exports[] = {{"Typed report", "Typed report.pdf"}, {nullptr, "Harbour report.pdf"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        desktop.hover(exportPdf->box.center());
        ASSERT_TRUE(desktop.waitForText("print-ready PDF", kHangMs)) << desktop.screenText().toStdString();
        ASSERT_TRUE(pressControl("push button", "^Export PDF$", &why)) << why.toStdString();
        // The save dialog, starting in the home folder on the proposed name,
        // the keys on it with the name marked (drawn marked, it is read as a
        // screen reader reads it).
        ASSERT_TRUE(waitForControl("push button", "^Save$", &why)) << why.toStdString() << treeNow();
        EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
        EXPECT_EQ(keysOnFileName(), "Harbour report.pdf");
        // Typed over the marked name, the extension stays.
        if (e.typed)
            desktop.type(QString::fromLatin1(e.typed));
        desktop.shot(QStringLiteral("journey-studio-6-save-%1").arg(e.typed ? "typed" : "proposed"));
        // (Qt's own dialog buttons do not take a screen reader's press:
        // the box the tree gives is clicked.)
        ASSERT_TRUE(clickControl(desktop, "push button", "^Save$", &why)) << why.toStdString();

        // The PDF is written where the dialog said, and its pages render.
        const QString pdf = home + QLatin1Char('/') + QLatin1String(e.file);
        QDeadlineTimer deadline(kHangMs);
        while (!deadline.hasExpired() && QFileInfo(pdf).size() == 0)
            QThread::msleep(200);
        ASSERT_GT(QFileInfo(pdf).size(), 0) << pdf.toStdString() << "\n" << desktop.screenText().toStdString();
        // (Until the writer has closed it, the file does not render yet.)
        QProcess render;
        for (QDeadlineTimer rendered(kHangMs); !rendered.hasExpired(); QThread::msleep(200)) {
            render.start("pdftoppm", {"-r", "20", "-png", pdf, desktop.home().root() + "/page"});
            ASSERT_TRUE(render.waitForFinished(60000));
            if (render.exitCode() == 0)
                break;
        }
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        EXPECT_FALSE(QDir(desktop.home().root()).entryList({"page*.png"}).isEmpty()) << pdf.toStdString();
        for (const QString& page : QDir(desktop.home().root()).entryList({"page*.png"}))
            QFile::remove(desktop.home().root() + QLatin1Char('/') + page);
        desktop.shot(QStringLiteral("journey-studio-7-exported-%1").arg(e.typed ? "typed" : "proposed"));
    }
    // Once more to the proposed name, which is taken now: the person is
    // asked first, and the file is written over only on "Replace".
    const QString taken = home + QStringLiteral("/Harbour report.pdf");
    {
        QFile old(taken);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
    }
    ASSERT_TRUE(pressControl("push button", "^Export PDF$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Save$", &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("dialog", "already exists", &why)) << why.toStdString() << treeNow();
    desktop.shot("journey-studio-8-replace");
    QThread::msleep(500);
    EXPECT_EQ(QFileInfo(taken).size(), 3) << "written over before the answer";
    ASSERT_TRUE(pressControl("push button", "^Replace$", &why)) << why.toStdString() << treeNow();
    QDeadlineTimer replaced(kHangMs);
    while (!replaced.hasExpired() && QFileInfo(taken).size() <= 3)
        QThread::msleep(200);
    EXPECT_GT(QFileInfo(taken).size(), 3) << desktop.screenText().toStdString();
    EXPECT_TRUE(endsClean(desktop, app));
    // Nothing of the engine's own complaints about its set-up: it was loaded
    // after the application yet found what it needs (a shared GL context, the
    // scene graph on OpenGL, its scheme registered before its first profile).
    const QRegularExpression setup(
        QStringLiteral("initialized from a plugin|ShareOpenGLContexts|setGraphicsApi|register(ed)? .*scheme|"
                       "scheme.*(not registered|unknown)|Web pages are unavailable"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : app.log().split('\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(setup.match(line).hasMatch()) << line.toStdString();
}
