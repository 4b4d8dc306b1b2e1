// A menu that picks one of several, as a screen reader hears it from the real
// Korvane over the accessibility bus: the File Collections sort. The ticked
// entry is the checked one; after another is pressed, that one is, and stays
// so when it is chosen again by the keys (a click of a checked entry would
// uncheck it).
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QStringList kSorts{"Recently updated", "Name", "Size"};

// The sort menu's entries heard checked, once all three are read (empty
// after the time allowed, with `why`).
QStringList checkedSorts(QString* why)
{
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired(); QThread::msleep(300)) {
        const std::optional<QList<AtspiNode>> tree = readAtspiTree(kJourneyApp, why);
        if (!tree)
            continue;
        QStringList shown, checked;
        for (const AtspiNode& n : *tree)
            if (n.showing && n.role == "menu item" && kSorts.contains(n.name)) {
                shown << n.name;
                if (n.checked)
                    checked << n.name;
            }
        if (shown.size() == kSorts.size())
            return checked;
        *why = printAtspi(*tree);
    }
    return {};
}

} // namespace

TEST(ChoiceMenuJourney, TheSortMenuSaysWhichSortIsPicked)
{
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app, R"({"korvane.onboarded": true, "korvane.appearance": "light"})"));
    QString why;
    ASSERT_TRUE(goToScreen("^File Collections$", &why)) << why.toStdString();
    const QString sort = "^Sort collections$";
    ASSERT_TRUE(pressControl("push button|button menu", sort, &why)) << why.toStdString();
    EXPECT_EQ(checkedSorts(&why), QStringList{"Recently updated"}) << why.toStdString();
    desktop.shot("journey-choice-menu-0-first");
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "another sort pressed" : "the picked sort chosen again by the keys");
        if (time == 0) {
            ASSERT_TRUE(pressControl("menu item", "^Name$", &why)) << why.toStdString();
        } else {
            desktop.key("Down");
            desktop.key("Down");
            desktop.key("Return");
        }
        ASSERT_TRUE(waitForNoControl("menu item", "^Size$", &why)) << why.toStdString();
        ASSERT_TRUE(pressControl("push button|button menu", sort, &why)) << why.toStdString();
        EXPECT_EQ(checkedSorts(&why), QStringList{"Name"}) << why.toStdString();
    }
    desktop.shot("journey-choice-menu-1-name");
    desktop.key("Escape");
    ASSERT_TRUE(waitForNoControl("menu item", "^Size$", &why)) << why.toStdString();
    EXPECT_TRUE(endsClean(desktop, app));
}
