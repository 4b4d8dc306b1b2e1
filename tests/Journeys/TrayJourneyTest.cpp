// Quick access as a person meets it on a desktop with a panel: Korvane's item
// docks in the panel's tray (a real XEmbed tray host, trayer), a click on it
// shows the floating quick-search panel and the next click hides it; the
// global shortcut (Ctrl+Alt+Space) shows it too, a typed query lists what
// matches, and Escape hides it.
#include "tests/Journeys/JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

QString trayJourneyOutput(const JourneyDesktop& desktop, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(desktop.environment());
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The tray host's window: trayer's panel (its class is "trayer").
std::optional<QString> trayHostWindow(const JourneyDesktop& desktop)
{
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "[^"]*": \("[^"]*" "trayer"\))re"),
                                         QRegularExpression::MultilineOption);
    const QString tree = trayJourneyOutput(desktop, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (trayJourneyOutput(desktop, QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable")))
            return id;
    }
    return std::nullopt;
}

// Where on the screen Korvane's icon lies once it is docked in the tray
// host: a window of Korvane's class among the host's window's descendants.
std::optional<QRect> dockedTrayIcon(const JourneyDesktop& desktop, const QString& host)
{
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "[^"]*": \("[^"]*" "Korvane"\))re"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QString tree = trayJourneyOutput(desktop, QStringLiteral("xwininfo"), {QStringLiteral("-id"), host, QStringLiteral("-tree")});
    const QRegularExpressionMatch m = line.match(tree);
    if (!m.hasMatch())
        return std::nullopt;
    const QString info = trayJourneyOutput(desktop, QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)});
    if (!info.contains(QStringLiteral("IsViewable")))
        return std::nullopt;
    const auto number = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return re.match(info).captured(1).toInt();
    };
    const QRect at(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    if (at.width() < 4 || at.height() < 4)
        return std::nullopt;
    return at;
}

const char* const kQuickPanel = "^Korvane Quick Search$";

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
    QProcess host;
    host.setProcessEnvironment(desktop.environment());
    host.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32"),
                        QStringLiteral("--tint"), QStringLiteral("0xffffff"), QStringLiteral("--transparent"), QStringLiteral("false")});
    ASSERT_TRUE(host.waitForStarted(10000));
    std::optional<QString> hostWindow;
    for (QDeadlineTimer deadline(kHangMs); !hostWindow && !deadline.hasExpired(); QThread::msleep(100))
        hostWindow = trayHostWindow(desktop);
    ASSERT_TRUE(hostWindow) << "the tray host did not show";

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    std::optional<QRect> icon;
    for (QDeadlineTimer deadline(kHangMs); !icon && !deadline.hasExpired(); QThread::msleep(200))
        icon = dockedTrayIcon(desktop, *hostWindow);
    ASSERT_TRUE(icon) << "no icon of Korvane docked in the tray\n"
                      << trayJourneyOutput(desktop, "xwininfo", {"-id", *hostWindow, "-tree"}).toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-1-docked"));

    // A click on the item shows the panel; the next one hides it.
    desktop.click(icon->center());
    ASSERT_TRUE(desktop.waitForWindow(kQuickPanel, kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-2-clicked"));
    desktop.click(icon->center());
    EXPECT_TRUE(desktop.waitForNoWindow(kQuickPanel, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(app.running()) << app.log().toStdString();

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
    // Shown again, it starts empty.
    desktop.key(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(desktop.waitForWindow(kQuickPanel, kHangMs)) << app.log().toStdString();
    EXPECT_TRUE(desktop.waitForText("files indexed", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot(QStringLiteral("journey-tray-4-again"));
    desktop.key(QStringLiteral("ctrl+alt+space"));
    EXPECT_TRUE(desktop.waitForNoWindow(kQuickPanel, kHangMs)) << desktop.mappedWindowNames().join(", ").toStdString();

    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
    host.terminate();
    if (!host.waitForFinished(5000)) {
        host.kill();
        host.waitForFinished(5000);
    }
}
