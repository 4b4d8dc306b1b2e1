// The "make searchable" sheet as a person leaves it: opened from a source's
// "Enrich" on the Prep for AI screen (the pointer resting on the button until
// its tooltip shows, then clicking), it closes on Escape as every sheet does,
// and opens again from the same button afterwards.
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(EnrichSheetJourney, EscapeClosesTheMakeSearchableSheet)
{
    // The application speaks to the accessibility bus, where the journey
    // finds the button it presses.
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString documents = desktop.home().home() + "/Documents";
    for (const char* name : {"budget.txt", "minutes.txt", "plan.txt"})
        ASSERT_TRUE(writeFile(documents + "/" + name, "the harbour budget for next year\n"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app,
                            QStringLiteral(R"({"korvane.onboarded": true, "korvane.selectedRoots": ["%1"]})")
                              .arg(documents)
                              .toUtf8()));
    QString why;
    ASSERT_TRUE(goToScreen("^Prep for AI$", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("Do everything now", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-enrich-sheet-0-screen");
    // The source's "Enrich", as a screen reader finds it; as a person does,
    // the pointer rests on it (its tooltip shows), then clicks.
    const QString enrich = "^Enrich Documents$";
    const std::optional<AtspiNode> button = waitForControl("push button", enrich, &why);
    ASSERT_TRUE(button) << why.toStdString();
    desktop.hover(button->box.center());
    EXPECT_TRUE(desktop.waitForText("Make all file types", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", enrich, &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-enrich-sheet-1-sheet");
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-enrich-sheet-2-closed");
    ASSERT_TRUE(clickControl(desktop, "push button", enrich, &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText("What should Korvane make searchable", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(endsClean(desktop, app));
}
