// Quick access as a person meets it on a desktop with a panel: Korvane's item
// docks in the panel's tray (a real XEmbed tray host, trayer), a click on it
// shows the floating quick-search panel and the next click hides it; the
// global shortcut (Ctrl+Alt+Space) shows it too, a typed query lists what
// matches, and Escape hides it.
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/Journeys/TrayHost.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

const char* const kQuickPanel = "^Korvane Quick Search$";

// Waits until the window manager has handed the focus back to the main
// window after the panel went, as it does a moment later; a panel shown
// before that would have the focus taken from it.
void trayJourneyFocusBack(const JourneyDesktop& desktop)
{
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(100))
        if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                .trimmed()
            == QLatin1String("Korvane"))
            return;
}

// The colour of the screen just inside the quick-search panel's top-left
// corner, as the X server shows it.
std::optional<QColor> quickPanelCorner(JourneyDesktop& desktop)
{
    const QString id = desktop.run(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                          QString::fromLatin1(kQuickPanel)})
                           .section('\n', 0, 0)
                           .trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const QString info = desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return re.match(info).captured(1).toInt();
    };
    const QString file = desktop.home().root() + QStringLiteral("/panel-corner.png");
    QProcess grab;
    grab.setProcessEnvironment(desktop.environment());
    grab.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                          QStringLiteral("x11grab"), QStringLiteral("-i"), desktop.display(),
                                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), file});
    if (!grab.waitForFinished(20000))
        return std::nullopt;
    const QImage screen(file);
    const QPoint corner(number("Absolute upper-left X") + 2, number("Absolute upper-left Y") + 2);
    if (screen.isNull() || !screen.rect().contains(corner))
        return std::nullopt;
    return screen.pixelColor(corner);
}

} // namespace

TEST(TrayJourney, TheTrayItemDocksAndTheShortcutAndItsClickToggleTheQuickSearchPanel)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "trayer is not installed (scripts/setup.sh installs it)";
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    // A program installed for this user, which the quick search finds by name.
    ASSERT_TRUE(writeFile(desktop.home().dataHome() + "/applications/harbour-atlas.desktop",
                          "[Desktop Entry]\nType=Application\nName=Harbour Atlas\nExec=true\nIcon=folder\n"));

    // A panel with a tray along the top edge, there before Korvane starts,
    // as a desktop session has it.
    TrayHost host(desktop);
    QString hostWhy;
    ASSERT_TRUE(host.start(&hostWhy)) << hostWhy.toStdString();
    const std::optional<QString> hostWindow = host.window();
    ASSERT_TRUE(hostWindow) << "the tray host went";

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    std::optional<QRect> icon;
    for (QDeadlineTimer deadline(kHangMs); !icon && !deadline.hasExpired(); QThread::msleep(200))
        icon = host.dockedIcon(*hostWindow);
    ASSERT_TRUE(icon) << "no icon of Korvane docked in the tray\n"
                      << desktop.run("xwininfo", {"-id", *hostWindow, "-tree"}).toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-1-docked"));

    // A click on the item shows the panel; the next one hides it.
    desktop.click(icon->center());
    ASSERT_TRUE(desktop.waitForWindow(kQuickPanel, kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-2-clicked"));
    // This desktop has no compositing manager: the panel's corners are its
    // own colour, not the black of pixels left transparent.
    const std::optional<QColor> corner = quickPanelCorner(desktop);
    ASSERT_TRUE(corner);
    EXPECT_GT(corner->lightness(), 128) << corner->name().toStdString();
    desktop.click(icon->center());
    EXPECT_TRUE(desktop.waitForNoWindow(kQuickPanel, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(app.running()) << app.log().toStdString();
    trayJourneyFocusBack(desktop);

    // The global shortcut shows it from anywhere; what is typed is searched
    // at once (an installed program is found by its name), and Escape
    // hides it.
    desktop.key(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(desktop.waitForWindow(kQuickPanel, kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.type(QStringLiteral("harbour"));
    EXPECT_TRUE(desktop.waitForText("Harbour Atlas", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForNoText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-3-typed"));
    desktop.key(QStringLiteral("Escape"));
    EXPECT_TRUE(desktop.waitForNoWindow(kQuickPanel, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();
    trayJourneyFocusBack(desktop);
    // Shown again, it starts empty.
    desktop.key(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(desktop.waitForWindow(kQuickPanel, kHangMs)) << app.log().toStdString();
    EXPECT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-4-again"));
    desktop.key(QStringLiteral("ctrl+alt+space"));
    EXPECT_TRUE(desktop.waitForNoWindow(kQuickPanel, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();

    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
