// The main window's life beside the tray, as a person meets it on a desktop
// with a panel: closing the window leaves Korvane in the tray, and the window
// comes back by a second launch, by the quick search's "Open in Korvane" and
// by a korvane:// link; a second launch while the window shows leaves it
// maximised; and "Quit Korvane" in the tray item's menu ends the application.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/Journeys/TrayHost.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kWindowApp = QStringLiteral("Korvane");
const char* const kWindowMain = "^Korvane$";
const char* const kWindowPanel = "^Korvane Quick Search$";

class WindowJourney : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"); }
    void TearDown() override { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); }
};

// Whether the main window shows: a viewable window named "Korvane" of a
// window's size (the tray item's own window carries the name too, but is
// an icon's size).
bool windowMainShows(const JourneyDesktop& desktop)
{
    const QStringList ids = desktop.run(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                       QString::fromLatin1(kWindowMain)})
                                .split('\n', Qt::SkipEmptyParts);
    static const QRegularExpression width(QStringLiteral("Width:\\s+(\\d+)"));
    static const QRegularExpression state(QStringLiteral("Map State:\\s+IsViewable"));
    for (const QString& id : ids) {
        const QString info = desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()});
        if (state.match(info).hasMatch() && width.match(info).captured(1).toInt() > 300)
            return true;
    }
    return false;
}

// Waits until the main window shows (or, with `shown` false, until it does not).
bool windowWaitMain(const JourneyDesktop& desktop, bool shown)
{
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired(); QThread::msleep(100))
        if (windowMainShows(desktop) == shown)
            return true;
    return false;
}

// The id of the shown main window (empty when none shows).
QString windowMainId(const JourneyDesktop& desktop)
{
    const QStringList ids = desktop.run(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                       QString::fromLatin1(kWindowMain)})
                                .split('\n', Qt::SkipEmptyParts);
    static const QRegularExpression width(QStringLiteral("Width:\\s+(\\d+)"));
    for (const QString& id : ids)
        if (width.match(desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()})).captured(1).toInt()
            > 300)
            return id.trimmed();
    return {};
}

// The window manager's state flags of the main window (_NET_WM_STATE).
QString windowStateOf(const JourneyDesktop& desktop)
{
    const QString id = windowMainId(desktop);
    if (id.isEmpty())
        return {};
    return desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
}

// Closes the main window as its title bar's close does (the window
// manager's close key, on the focused window), and waits until it is gone.
::testing::AssertionResult windowClose(JourneyDesktop& desktop, KorvaneRun& app)
{
    // (The window just brought back may take a moment to show at its size.)
    QString id;
    for (QDeadlineTimer deadline(kHangMs); id.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        id = windowMainId(desktop);
    if (id.isEmpty())
        return ::testing::AssertionFailure() << "no main window to close";
    // A second launch just before hands its request over to the running
    // Korvane, which shows the window; on a loaded machine that may land
    // after the close and show it again. A window still there after a while
    // gets the close once more, as a user would give it.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        desktop.key(QStringLiteral("alt+F4"));
        for (QDeadlineTimer deadline(kHangMs / 3); !closed && !deadline.hasExpired(); QThread::msleep(100))
            closed = !windowMainShows(desktop);
        if (!closed)
            id = windowMainId(desktop);
    }
    if (!closed) {
        desktop.shot(QStringLiteral("journey-window-close-failed"));
        return ::testing::AssertionFailure()
            << "the window stayed: " << desktop.mappedWindowNames().join(", ").toStdString() << "; focused: "
            << desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                   .toStdString();
    }
    QThread::msleep(500);
    if (!app.running())
        return ::testing::AssertionFailure() << "Korvane ended with its window\n" << app.log().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(WindowJourney, AClosedWindowComesBackByLaunchQuickSearchAndLinkAndTheTrayMenuQuits)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "trayer is not installed (scripts/setup.sh installs it)";
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    TrayHost host(desktop);
    QString hostWhy;
    ASSERT_TRUE(host.start(&hostWhy)) << hostWhy.toStdString();
    const std::optional<QString> hostWindow = host.window();
    ASSERT_TRUE(hostWindow) << "the tray host went";

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(windowWaitMain(desktop, true)) << app.log().toStdString();
    std::optional<QRect> icon;
    for (QDeadlineTimer deadline(kHangMs); !icon && !deadline.hasExpired(); QThread::msleep(200))
        icon = host.dockedIcon(*hostWindow);
    ASSERT_TRUE(icon) << "no icon of Korvane docked in the tray";
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();

    // Maximised from its title bar, the window stays so when Korvane is
    // launched again while it shows.
    const QString main = windowMainId(desktop);
    ASSERT_FALSE(main.isEmpty());
    const QString info = desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), main});
    const auto number = [&](const char* label) {
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label))).match(info).captured(1).toInt();
    };
    // The middle of its title bar, just above the window's inside.
    desktop.doubleClick(QPoint(number("Absolute upper-left X") + number("Width") / 2, number("Absolute upper-left Y") - 8));
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && !windowStateOf(desktop).contains("MAXIMIZED_VERT");)
        QThread::msleep(100);
    ASSERT_TRUE(windowStateOf(desktop).contains("MAXIMIZED_VERT")) << windowStateOf(desktop).toStdString();
    {
        KorvaneRun again(desktop);
        ASSERT_TRUE(again.start());
        EXPECT_TRUE(again.waitForExit(kHangMs)) << "the second launch hands over and ends\n" << again.log().toStdString();
    }
    QThread::msleep(800);
    EXPECT_TRUE(windowStateOf(desktop).contains("MAXIMIZED_VERT")) << windowStateOf(desktop).toStdString();

    // Closed, it comes back by a second launch.
    ASSERT_TRUE(windowClose(desktop, app));
    {
        KorvaneRun again(desktop);
        ASSERT_TRUE(again.start());
        EXPECT_TRUE(again.waitForExit(kHangMs)) << again.log().toStdString();
    }
    ASSERT_TRUE(windowWaitMain(desktop, true)) << "a second launch left the window closed\n"
                                                             << app.log().toStdString();
    desktop.shot(QStringLiteral("journey-window-1-relaunched"));

    // Closed, it comes back by the quick search's "Open in Korvane".
    ASSERT_TRUE(windowClose(desktop, app));
    desktop.click(icon->center());
    ASSERT_TRUE(desktop.waitForWindow(kWindowPanel, kHangMs)) << app.log().toStdString();
    QString why;
    ASSERT_TRUE(clickControl(desktop, "push button", "^Open in Korvane$", &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForNoWindow(kWindowPanel, kHangMs));
    ASSERT_TRUE(windowWaitMain(desktop, true)) << "Open in Korvane left the window closed\n"
                                                             << app.log().toStdString();
    desktop.shot(QStringLiteral("journey-window-2-quick-search"));

    // Closed, it comes back by a link, at the link's search.
    ASSERT_TRUE(windowClose(desktop, app));
    {
        KorvaneRun link(desktop);
        ASSERT_TRUE(link.start({QStringLiteral("korvane://search?q=harbour")}));
        EXPECT_TRUE(link.waitForExit(kHangMs)) << link.log().toStdString();
    }
    ASSERT_TRUE(windowWaitMain(desktop, true)) << "a link left the window closed\n"
                                                             << app.log().toStdString();
    EXPECT_TRUE(waitForAtspi(kWindowApp, "label", QRegularExpression("^\\d+ found$"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot(QStringLiteral("journey-window-3-link"));

    // The tray item's menu quits: the application ends by itself. (The
    // menu is a widget popup, which the accessibility tree does not list:
    // it is judged on the screen and worked from the keyboard, as its
    // keys allow: Up takes its last entry.)
    desktop.click(icon->center(), QString(), 3);
    ASSERT_TRUE(desktop.waitForText("Open Korvane", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.waitForText("Quit Korvane", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-window-4-tray-menu"));
    desktop.key(QStringLiteral("Up"));
    desktop.key(QStringLiteral("Return"));
    EXPECT_TRUE(app.waitForExit(kHangMs)) << "Quit Korvane left it running\n" << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
