// Starting Korvane as a person does: on a desktop with a window manager, in
// light and dark, on a large and a small screen. The main window shows, alone
// (no stray windows of hidden pages), the log holds no fault of the screens,
// and it ends when the desktop asks; twenty starts of one home in a row
// never crash.
#include "tests/Journeys/JourneyDesktop.h"

#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Screen {
    const char* scheme;
    int width;
    int height;
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.scheme << ' ' << s.width << "x" << s.height; }

class StartupJourney : public ::testing::TestWithParam<Screen> {};

void writeSettings(TempHome& home, const QString& scheme)
{
    ASSERT_TRUE(writeFile(home.configHome() + "/Korvane/settings.json",
                          QStringLiteral(R"({"korvane.onboarded": true, "korvane.appearance": "%1"})").arg(scheme).toUtf8()));
}

} // namespace

TEST_P(StartupJourney, TheMainWindowShowsAloneAndTheLogIsClean)
{
    const Screen screen = GetParam();
    JourneyDesktop desktop(screen.width, screen.height);
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    writeSettings(desktop.home(), QString::fromLatin1(screen.scheme));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    // The home screen follows the splash once the index is open.
    EXPECT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"}) << app.log().toStdString();
    // All of it on the screen: on a laptop's 1366 × 768 the bottom of the
    // window (where toasts show) is not cut off.
    const std::optional<QRect> area = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(area);
    EXPECT_TRUE(QRect(0, 0, screen.width, screen.height).contains(*area))
        << area->x() << "," << area->y() << " " << area->width() << "×" << area->height();
    desktop.shot(QStringLiteral("journey-start-%1-%2x%3").arg(QLatin1String(screen.scheme)).arg(screen.width).arg(screen.height));
    EXPECT_TRUE(app.running()) << app.log().toStdString();
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Screens, StartupJourney,
                         ::testing::Values(Screen{"light", 1600, 1000}, Screen{"dark", 1600, 1000},
                                           Screen{"light", 1366, 768}, Screen{"dark", 1366, 768}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.scheme) + std::to_string(info.param.width);
                         });

TEST(StartupJourneys, TwentyStartsOfOneHomeNeverCrashAndShowTheWindowPromptly)
{
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    writeSettings(desktop.home(), QStringLiteral("light"));

    QList<qint64> times;
    for (int i = 0; i < 20; ++i) {
        KorvaneRun app(desktop);
        ASSERT_TRUE(app.start());
        const std::optional<qint64> shown = desktop.waitForWindow("^Korvane$", kHangMs);
        ASSERT_TRUE(shown) << "start " << i + 1 << ": no window\n" << app.log().toStdString();
        times << *shown;
        ASSERT_TRUE(app.quit()) << "start " << i + 1 << (app.crashed() ? ": crashed\n" : ": did not end\n")
                                << app.log().toStdString();
        EXPECT_EQ(app.qmlProblems(), QStringList{}) << "start " << i + 1;
        ASSERT_TRUE(desktop.waitForNoWindow("^Korvane", 10000));
    }
    // The window is there within five seconds of a start; the median keeps a
    // start slowed by the rest of the suite running beside it from counting.
    std::sort(times.begin(), times.end());
    EXPECT_LE(times.at(times.size() / 2), 5000) << "times to the window (ms): "
                                                 << QStringList([&] {
                                                        QStringList s;
                                                        for (qint64 t : times)
                                                            s << QString::number(t);
                                                        return s;
                                                    }())
                                                        .join(' ')
                                                        .toStdString();
}
