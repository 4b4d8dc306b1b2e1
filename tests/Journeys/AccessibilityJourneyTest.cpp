// The first screen as a screen reader gets it: the real Korvane on a desktop
// with the AT-SPI bus, read over that bus. The top bar's tabs and buttons and
// the home page's buttons are there with their roles and names.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

TEST(AccessibilityJourney, TheHomeScreenReadsOutItsTabsAndButtons)
{
    // What a screen reader's session sets: Qt's bridge joins the bus.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();

    QString why;
    std::optional<QList<AtspiNode>> tree;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired(); QThread::msleep(500)) {
        tree = readAtspiTree(QStringLiteral("Korvane"), &why);
        if (tree && countAtspi(*tree, "push button", "Find a file") > 0)
            break;
    }
    ASSERT_TRUE(tree) << why.toStdString();
    desktop.shot(QStringLiteral("journey-accessibility-home"));
    // (At this width the bar folds its tabs into the "Menu" button.)
    const std::vector<std::pair<const char*, const char*>> wanted{
        {"tool bar", "Navigation"},   {"push button", "Home"},        {"button menu", "Menu"},
        {"push button", "Refresh"},   {"push button", "Ask Korvane"}, {"button menu", "More"},
        {"push button", "Find a file"}, {"page tab list", "Features"},
    };
    for (const auto& [role, name] : wanted)
        EXPECT_GE(countAtspi(*tree, role, name), 1) << role << " \"" << name << "\"\n" << printAtspi(*tree).toStdString();
    for (const AtspiNode& n : *tree)
        if (n.showing && (n.role == "push button" || n.role == "page tab"))
            EXPECT_FALSE(n.name.isEmpty()) << "a nameless " << n.role.toStdString() << "\n" << printAtspi(*tree).toStdString();
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
