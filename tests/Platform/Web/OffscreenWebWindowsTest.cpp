// The offscreen pages on a real X server (the test display, an Xvfb): while a
// page loads, draws, is grabbed and printed, no window of it is mapped, so
// nothing covers the main window, takes its clicks or hides its dialogs.
#include "Platform/Web/OffscreenWeb.h"

#include "tests/support/TestDisplayChild.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The ids of the mapped windows on the display; none when xdotool did not
// answer in time or failed (a busy test display), so that a lost answer is
// never read as a display without windows.
std::optional<QSet<QString>> mappedWindows()
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--name", ""});
    if (!xdotool.waitForFinished(5000) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return std::nullopt;
    QSet<QString> ids;
    for (const QByteArray& line : xdotool.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            ids.insert(QString::fromLatin1(line.trimmed()));
    return ids;
}

// The id of the display's root window as xdotool prints ids (in decimal),
// which is always mapped and never a page's.
QString rootWindow()
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root"});
    xwininfo.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("Window id: "));
    bool ok = false;
    const qulonglong id = at < 0 ? 0 : out.mid(at + 11).section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 0);
    return ok ? QString::number(id) : QString();
}

// What xwininfo tells of a window (its name and geometry), for the report.
QString describeWindow(const QString& id)
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", id});
    xwininfo.waitForFinished(5000);
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).simplified();
}

} // namespace

TEST(OffscreenWebOnX11, PagesMapNoWindow)
{
    const QByteArray display = qgetenv("KORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "KORVANE_TEST_DISPLAY is not set (start an Xvfb and export it)";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    if (!isTestDisplayChild("KORVANE_OFFSCREEN_X11_CHILD")) {
        runOnTestDisplay(display, "KORVANE_OFFSCREEN_X11_CHILD", "OffscreenWebOnX11.PagesMapNoWindow");
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    qputenv("DISPLAY", display);

    std::optional<QSet<QString>> before;
    ASSERT_TRUE(waitUntil([&] { return (before = mappedWindows()).has_value(); }, 30000));
    const QString root = rootWindow();
    QSet<QString> appeared;
    QTimer watch;
    QStringList described;
    auto look = [&] {
        const std::optional<QSet<QString>> now = mappedWindows();
        if (!now)
            return;
        for (const QString& id : *now - *before)
            if (id != root && !appeared.contains(id)) {
                appeared.insert(id);
                described << describeWindow(id);
            }
    };
    QObject::connect(&watch, &QTimer::timeout, look);
    watch.start(50);

    {
        OffscreenWeb::Page page({});
        std::optional<bool> loaded;
        page.load("<!doctype html><html><head><style>body{margin:0}.p{width:794px;height:1123px}</style></head>"
                  "<body><div class=p style='background:#ff0000'></div>"
                  "<div class=p style='background:#0000ff'></div></body></html>",
                  [&](bool ok) { loaded = ok; });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 30000));
        EXPECT_TRUE(*loaded);

        // It still draws: the grab shows the second (blue) block.
        QImage image;
        bool got = false;
        page.grab(QRectF(0, 1123, 794, 1123), 1.0, [&](QImage i) {
            image = std::move(i);
            got = true;
        });
        ASSERT_TRUE(waitUntil([&] { return got; }, 20000));
        ASSERT_FALSE(image.isNull());
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_GT(centre.blue(), 200) << centre.name().toStdString();
        EXPECT_LT(centre.red(), 60) << centre.name().toStdString();

        QTemporaryDir dir;
        std::optional<bool> printed;
        page.printToPdf(dir.filePath("out.pdf"), QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
                        [&](bool ok) { printed = ok; });
        ASSERT_TRUE(waitUntil([&] { return printed.has_value(); }, 30000));
        EXPECT_TRUE(*printed);
        look();
    }
    watch.stop();
    EXPECT_TRUE(appeared.isEmpty()) << described.join('\n').toStdString();
}
