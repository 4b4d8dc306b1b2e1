// Free Disk Space as a person uses it: a folder of large files is indexed
// from the top bar's refresh, the Files tab lists them largest first, the
// Directories tab shows the folder-size tree, and the Compress sheet opened
// for two ticked rows says so and closes every way a sheet closes: "Cancel",
// its close button, Escape and a click outside the card. Each is judged on
// the screen: the sheet's text is gone. Controls are found in the
// accessibility tree by their role and name.
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Bytes that no compressor shrinks, so a file's size is its size on disk.
QByteArray noiseOf(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (char& c : bytes)
        c = char(gen.generate() & 0xff);
    return bytes;
}

} // namespace

TEST(CleanupJourney, FilesDirectoriesAndTheCompressSheetThatClosesEveryWay)
{
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString media = desktop.home().home() + "/Media";
    ASSERT_TRUE(writeFile(media + "/holiday-video.mov", noiseOf(6'000'000)));
    ASSERT_TRUE(writeFile(media + "/backup-archive.zip", noiseOf(4'000'000)));
    ASSERT_TRUE(writeFile(media + "/Projects/raw-footage.mp4", noiseOf(3'000'000)));
    ASSERT_TRUE(writeFile(media + "/Projects/disk-image.iso", noiseOf(2'000'000)));
    // The folder is a chosen source, as the Sources screen stores it.
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app,
                            QStringLiteral(R"({"korvane.onboarded": true, "korvane.selectedRoots": ["%1"]})")
                              .arg(media)
                              .toUtf8()));
    // The bar's refresh (a round arrow without a label): its tooltip says
    // what it is when the pointer rests on it.
    QString why;
    const std::optional<AtspiNode> refresh = waitForControl("push button", "^Refresh$", &why);
    ASSERT_TRUE(refresh) << why.toStdString();
    desktop.hover(refresh->box.center());
    ASSERT_TRUE(desktop.waitForText("Refresh the index now", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(pressControl("push button", "^Refresh$", &why)) << why.toStdString();

    ASSERT_TRUE(goToScreen("^Free Disk Space$", &why)) << why.toStdString();
    // Files: the four files, largest first.
    ASSERT_TRUE(desktop.waitForText(
        R"(holiday-video\.mov[\s\S]*backup-archive\.zip[\s\S]*raw-footage\.mp4[\s\S]*disk-image\.iso)", kHangMs))
        << desktop.screenText().toStdString();
    desktop.shot("journey-cleanup-1-files");

    // Directories: the disk and the source as rows of the tree; Right on
    // the source opens it on its subfolder and files.
    ASSERT_TRUE(pressControl("page tab", "^Directories$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(waitForControl("tree item", "^System disk", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(focusControl("tree item", "^Media$", &why)) << why.toStdString() << treeNow();
    desktop.key("Right");
    EXPECT_TRUE(waitForControl("tree item", "^Projects$", &why)) << why.toStdString() << treeNow();
    EXPECT_TRUE(waitForControl("tree item", "^backup-archive\\.zip$", &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("(?s)Projects.*archive\\.zip", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-cleanup-2-directories");
    ASSERT_TRUE(pressControl("page tab", "^Files$", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("holiday-video", kHangMs)) << desktop.screenText().toStdString();

    // Two rows ticked: a click, then a Ctrl-click.
    ASSERT_TRUE(clickControl(desktop, "list item", "^holiday-video\\.mov$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(clickControl(desktop, "list item", "^backup-archive\\.zip$", &why, "ctrl")) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("2 selected", kHangMs)) << desktop.screenText().toStdString();

    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(window);
    const QString sheet = "^Compress 2 files";
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"cancel", [&] { EXPECT_TRUE(pressControl("push button", "^Cancel$", &why)) << why.toStdString() << treeNow(); }},
        {"close-button", [&] { EXPECT_TRUE(pressControl("push button", "^Close$", &why)) << why.toStdString() << treeNow(); }},
        {"escape", [&] { desktop.key("Escape"); }},
        // On the dim beside the card, level with its "Cancel".
        {"outside",
         [&] {
             const std::optional<AtspiNode> cancel = waitForControl("push button", "^Cancel$", &why);
             ASSERT_TRUE(cancel) << why.toStdString();
             desktop.click(QPoint(window->left() + 80, cancel->box.center().y()));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(pressControl("push button", "^Compress$", &why)) << why.toStdString() << treeNow();
        ASSERT_TRUE(waitForControl("dialog", sheet, &why)) << why.toStdString() << treeNow();
        ASSERT_TRUE(desktop.waitForText("Compress 2 files", kHangMs)) << desktop.screenText().toStdString();
        desktop.shot(QStringLiteral("journey-cleanup-3-sheet-%1").arg(QLatin1String(way.name)));
        way.close();
        EXPECT_TRUE(waitForNoControl("dialog", sheet, &why)) << why.toStdString();
        EXPECT_TRUE(desktop.waitForNoText("Compress 2 files|Leave compressed file in place", kHangMs))
            << desktop.screenText().toStdString();
        desktop.shot(QStringLiteral("journey-cleanup-4-closed-%1").arg(QLatin1String(way.name)));
        // Closing changes nothing else: both rows stay ticked.
        ASSERT_TRUE(desktop.waitForText("2 selected", kHangMs)) << desktop.screenText().toStdString();
    }

    EXPECT_TRUE(endsClean(desktop, app));
}
