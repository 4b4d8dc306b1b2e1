// Free Disk Space as a person uses it: a folder of large files is indexed
// from the top bar's refresh, the Files tab lists them largest first, the
// Directories tab shows the folder-size tree, and the Compress sheet opened
// for two ticked rows says so and closes every way a sheet closes: "Cancel",
// its close button, Escape and a click outside the card. Each is judged on
// the screen: the sheet's text is gone.
#include "tests/Journeys/JourneyDesktop.h"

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

// The top bar's refresh button (a round arrow without a label) stands at a
// fixed place from the window's right edge; its tooltip says what it is.
bool clickRefresh(JourneyDesktop& desktop)
{
    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    if (!window)
        return false;
    const QPoint refresh(window->right() - 205, window->top() + 27);
    desktop.hover(refresh);
    if (!desktop.waitForText("Refresh the index now", kHangMs))
        return false;
    desktop.click(refresh);
    return true;
}

} // namespace

TEST(CleanupJourney, FilesDirectoriesAndTheCompressSheetThatClosesEveryWay)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString media = desktop.home().home() + "/Media";
    ASSERT_TRUE(writeFile(media + "/holiday-video.mov", noiseOf(6'000'000)));
    ASSERT_TRUE(writeFile(media + "/backup-archive.zip", noiseOf(4'000'000)));
    ASSERT_TRUE(writeFile(media + "/Projects/raw-footage.mp4", noiseOf(3'000'000)));
    ASSERT_TRUE(writeFile(media + "/Projects/disk-image.iso", noiseOf(2'000'000)));
    // The folder is a chosen source, as the Sources screen stores it.
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          QStringLiteral(R"({"korvane.onboarded": true, "korvane.selectedRoots": ["%1"]})")
                              .arg(media)
                              .toUtf8()));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(clickRefresh(desktop)) << desktop.screenText().toStdString();

    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs));
    ASSERT_TRUE(desktop.clickWords("Free Disk Space", kHangMs)) << desktop.screenText().toStdString();
    // Files: the four files, largest first.
    ASSERT_TRUE(desktop.waitForText(
        R"(holiday-video\.mov[\s\S]*backup-archive\.zip[\s\S]*raw-footage\.mp4[\s\S]*disk-image\.iso)", kHangMs))
        << desktop.screenText().toStdString();
    desktop.shot("journey-cleanup-1-files");

    // Directories: the disk and the source as rows of the tree; the source's
    // chevron opens it on its subfolder and files.
    ASSERT_TRUE(desktop.clickWords("Directories", kHangMs));
    EXPECT_TRUE(desktop.waitForWords("System disk", kHangMs)) << desktop.screenText().toStdString();
    const std::optional<QPoint> source = desktop.waitForWords("Media", kHangMs);
    ASSERT_TRUE(source) << desktop.screenText().toStdString();
    desktop.click(*source - QPoint(30, -5));
    EXPECT_TRUE(desktop.waitForWords("Projects", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.findWords("backup-archive.zip")) << desktop.screenText().toStdString();
    desktop.shot("journey-cleanup-2-directories");
    ASSERT_TRUE(desktop.clickWords("Files", kHangMs));
    ASSERT_TRUE(desktop.waitForText("holiday-video", kHangMs)) << desktop.screenText().toStdString();

    // Two rows ticked: a click, then a Ctrl-click.
    const std::optional<QPoint> first = desktop.findWords("holiday-video.mov");
    const std::optional<QPoint> second = desktop.findWords("backup-archive.zip");
    ASSERT_TRUE(first && second) << desktop.screenText().toStdString();
    desktop.click(*first);
    desktop.click(*second, "ctrl");
    ASSERT_TRUE(desktop.waitForText("2 selected", kHangMs)) << desktop.screenText().toStdString();

    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(window);
    // The action bar's button, found once (a hovered button reads badly).
    const std::optional<QPoint> compress = desktop.findWords("Compress");
    ASSERT_TRUE(compress) << desktop.screenText().toStdString();
    std::optional<QPoint> title;
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"cancel", [&] { desktop.clickWords("Cancel", 5000); }},
        // The close button sits at the card's top right, on the title's row;
        // the 440-point card is centred in the window.
        {"close-button", [&] { desktop.click(QPoint(window->center().x() + 186, title->y())); }},
        {"escape", [&] { desktop.key("Escape"); }},
        {"outside", [&] { desktop.click(QPoint(window->left() + 80, title->y())); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        desktop.click(*compress);
        ASSERT_TRUE(desktop.waitForText("Compress 2 files", kHangMs)) << desktop.screenText().toStdString();
        if (!title)
            title = desktop.findWords("Compress 2 files");
        ASSERT_TRUE(title) << desktop.screenText().toStdString();
        desktop.shot(QStringLiteral("journey-cleanup-3-sheet-%1").arg(QLatin1String(way.name)));
        way.close();
        EXPECT_TRUE(desktop.waitForNoText("Compress 2 files|Leave compressed file in place", kHangMs))
            << desktop.screenText().toStdString();
        desktop.shot(QStringLiteral("journey-cleanup-4-closed-%1").arg(QLatin1String(way.name)));
        // Closing changes nothing else: both rows stay ticked.
        ASSERT_TRUE(desktop.waitForText("2 selected", kHangMs)) << desktop.screenText().toStdString();
    }

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
