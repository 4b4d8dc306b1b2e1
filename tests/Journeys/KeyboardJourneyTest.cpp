// Free Disk Space from the keyboard alone, as a person who uses no pointer
// gets there: Tab to the bar's "Menu", Return, Down to "Free Disk Space",
// Return; Tab to the Bin's card, Space; Tab to the Bin's empty button,
// Return; and in "Empty the Bin?" Tab to "Cancel" and Return. Nothing is
// deleted, the prompt is gone from the screen and the focus is back on the
// button that asked. What has the focus is read over the AT-SPI bus, as a
// screen reader follows it; on the way, every object to act on in the tree
// has a name, and no two siblings share a role and a name.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/Journeys/JourneyPreamble.h"
#include "tests/Journeys/KeyboardFocus.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

TEST(KeyboardJourney, TheBinsPromptFromTheKeyboardAloneGivesTheFocusBack)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString trash = desktop.home().dataHome() + "/Trash";
    ASSERT_TRUE(writeFile(trash + "/files/old-invoice-scan.pdf", QByteArray(180'000, 'p')));
    ASSERT_TRUE(writeFile(trash + "/info/old-invoice-scan.pdf.trashinfo",
                          "[Trash Info]\nPath=/home/u/old-invoice-scan.pdf\nDeletionDate=2026-11-02T10:15:00\n"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "dark"})"));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    QString last;
    std::optional<QList<AtspiNode>> tree = waitForAtspiTree(
        "Korvane", [](const QList<AtspiNode>& t) { return countAtspi(t, "push button", "Find a file") > 0; }, kHangMs,
        &last);
    ASSERT_TRUE(tree) << last.toStdString();
    EXPECT_EQ(listenerFaults(*tree), QStringList{}) << printAtspi(*tree).toStdString();

    // The bar's "Menu", then "Free Disk Space" in it.
    QStringList path;
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Menu", 6, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Down", "Free Disk Space", 14, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("Find space to reclaim", kHangMs)) << desktop.screenText().toStdString();
    tree = waitForAtspiTree(
        "Korvane", [](const QList<AtspiNode>& t) { return countAtspi(t, "toggle button", "Bin") + countAtspi(t, "push button", "Bin") > 0; },
        kHangMs, &last);
    ASSERT_TRUE(tree) << last.toStdString();
    EXPECT_EQ(listenerFaults(*tree), QStringList{}) << printAtspi(*tree).toStdString();

    // The Bin's card opens its list; its button asks.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Bin", 40, &path)) << path.join(" | ").toStdString();
    desktop.key("space");
    QString why;
    ASSERT_TRUE(waitForAtspi("Korvane", "push button", QRegularExpression("^Empty Bin"), 1, kHangMs, &why))
        << why.toStdString();
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Empty Bin", 10, &path)) << path.join(" | ").toStdString();
    const QString asker = focusedNow();
    desktop.key("Return");
    ASSERT_TRUE(waitForAtspi("Korvane", "dialog|alert", QRegularExpression("^Empty the Bin"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-keyboard-bin-prompt");

    // Tab goes round the prompt's two buttons only, both ways.
    AtspiNode on = focusedNode();
    for (const QString key : {"Tab", "Tab", "Tab", "shift+Tab", "shift+Tab"}) {
        on = pressAndFollow(desktop, key, on);
        const QString at = on.name;
        EXPECT_TRUE(at.startsWith("Empty Bin") || at == "Cancel") << key.toStdString() << ": " << at.toStdString();
    }
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Cancel", 2, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    EXPECT_TRUE(desktop.waitForNoText("Empty the Bin", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/old-invoice-scan.pdf"));
    QDeadlineTimer back(kHangMs);
    while (focusedNow() != asker && !back.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(focusedNow(), asker);
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}

// Find from the keyboard alone: the bar's refresh indexes the folder, the
// menu goes to Find, a search typed into the field finds the files, Tab
// reaches the results, Down moves the focus to the next file, Space on its
// tick box brings the selection panel, whose "Add to File Collection…"
// asks in a prompt that keeps Tab and goes on Escape; Return on a result
// opens its file.
TEST(KeyboardJourney, AFindSearchAndItsSelectionPanelFromTheKeyboardAlone)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString opened = desktop.home().root() + "/opened.txt";
    desktop.recordOpener(opened);
    const QString docs = desktop.home().home() + "/Documents";
    ASSERT_TRUE(writeFile(docs + "/quince jam.txt", "a recipe"));
    ASSERT_TRUE(writeFile(docs + "/quince tart.txt", "another recipe"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          QStringLiteral(R"({"korvane.onboarded": true, "korvane.appearance": "light",
                                             "korvane.selectedRoots": ["%1"], "korvane.lastAutoRefresh": %2})")
                              .arg(docs)
                              .arg(QDateTime::currentSecsSinceEpoch())
                              .toUtf8()));
    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    QString why;
    ASSERT_TRUE(waitForAtspi("Korvane", "push button", QRegularExpression("^Find a file$"), 1, kHangMs, &why))
        << why.toStdString();

    QStringList path;
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Refresh", 8, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "shift+Tab", "Menu", 4, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Down", "Find", 14, &path, "menu item")) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("Find anything on your computer", kHangMs)) << desktop.screenText().toStdString();
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Search", 30, &path, "text")) << path.join(" | ").toStdString();
    desktop.type("quince");
    // Return in the field searches; once the scan is through it finds both.
    std::optional<QList<AtspiNode>> rows;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && !rows;) {
        desktop.key("Return");
        rows = waitForAtspi("Korvane", "list item", QRegularExpression("^quince (jam|tart)\\.txt$"), 2, 3000, &why);
    }
    ASSERT_TRUE(rows) << why.toStdString();
    EXPECT_TRUE(QFile(opened).size() <= 0) << "Return in the field only searches";

    // The results are one stop: Tab hands the focus to a row, Down to the next.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "quince ", 30, &path, "list item")) << path.join(" | ").toStdString();
    const AtspiNode firstRow = focusedNode();
    const QString first = firstRow.name;
    const QString second = pressAndFollow(desktop, "Down", firstRow).name;
    EXPECT_TRUE(second.startsWith("quince ") && second != first) << first.toStdString() << " then " << second.toStdString();
    desktop.shot("journey-keyboard-find-row");

    // Its tick box, then the selection panel.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Select " + second, 6, &path, "check box")) << path.join(" | ").toStdString();
    desktop.key("space");
    ASSERT_TRUE(waitForAtspi("Korvane", "push button", QRegularExpression("^Share with AI$"), 1, kHangMs, &why))
        << why.toStdString();
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Add to File Collection", 40, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(waitForAtspi("Korvane", "dialog|alert", QRegularExpression("."), 1, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-keyboard-find-prompt");
    QString last;
    const std::optional<QList<AtspiNode>> prompt = waitForAtspiTree(
        "Korvane", [](const QList<AtspiNode>& t) { return countAtspi(t, "push button", "Cancel") > 0; }, kHangMs, &last);
    ASSERT_TRUE(prompt) << last.toStdString();
    QStringList inPrompt;
    bool inside = false;
    int dialogDepth = 0;
    for (const AtspiNode& n : *prompt) {
        if (inside && n.depth <= dialogDepth)
            inside = false;
        if (n.showing && (n.role == "dialog" || n.role == "alert")) {
            inside = true;
            dialogDepth = n.depth;
        } else if (inside && n.showing && kActedOn.contains(n.role)) {
            inPrompt << n.name;
        }
    }
    ASSERT_FALSE(inPrompt.isEmpty()) << printAtspi(*prompt).toStdString();
    AtspiNode on = focusedNode();
    for (int i = 0; i < 6; ++i) {
        on = pressAndFollow(desktop, "Tab", on);
        const QString at = on.name;
        EXPECT_TRUE(inPrompt.contains(at)) << at.toStdString() << " is not in the prompt's " << inPrompt.join(", ").toStdString();
    }
    desktop.key("Escape");
    EXPECT_TRUE(waitForAtspi("Korvane", "dialog|alert", QRegularExpression("."), 0, kHangMs, &why)) << why.toStdString();

    // On round to the results: Return on a row opens its file.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "quince ", 60, &path, "list item")) << path.join(" | ").toStdString();
    const QString chosen = focusedNow();
    desktop.key("Return");
    // (The opener is handed the file's address, a line a call.)
    QStringList asked;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && asked.isEmpty(); QThread::msleep(200))
        asked = JourneyDesktop::openedFiles(opened);
    EXPECT_EQ(asked, QStringList{docs + "/" + chosen});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}

// Browse's grid by the pointer, then the keys: a click on a card gives that
// card the keys, so that Right moves the selection, and the keys with it, to
// the card beside it. What has the keys and what is selected are read over
// the AT-SPI bus, as a screen reader follows them.
TEST(KeyboardJourney, ACardClickedInBrowsesGridHoldsTheKeysAndRightMovesOn)
{
    AccessibleSession session;
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString docs = desktop.home().home() + "/Documents";
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writeFile(QString("%1/ledger-%2.txt").arg(docs).arg(i), "a ledger"));
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app,
                            QStringLiteral(R"({"korvane.onboarded": true, "korvane.appearance": "dark",
                                               "korvane.selectedRoots": ["%1"]})")
                                .arg(docs)
                                .toUtf8()));
    QString why;
    ASSERT_TRUE(pressControl("push button", "^Refresh$", &why)) << why.toStdString();
    ASSERT_TRUE(goToScreen("^Find$", &why)) << why.toStdString();
    ASSERT_TRUE(pressControl("radio button", "^Browse$", &why)) << why.toStdString();
    ASSERT_TRUE(pressControl("push button", "^Grid$", &why)) << why.toStdString();
    ASSERT_TRUE(waitForControl("list item", "^ledger-5\\.txt$", &why)) << why.toStdString();

    // The selected cards, as a screen reader hears them.
    const auto selected = [] {
        QStringList out;
        QString why;
        for (const AtspiNode& n : readAtspiTree(kJourneyApp, &why).value_or(QList<AtspiNode>{}))
            if (n.showing && n.selected && n.role == "list item" && n.name.startsWith("ledger-"))
                out << n.name;
        return out;
    };
    ASSERT_TRUE(clickControl(desktop, "list item", "^ledger-2\\.txt$", &why)) << why.toStdString();
    AtspiNode on = focusedNode();
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && on.name != "ledger-2.txt"; QThread::msleep(100))
        on = focusedNode();
    EXPECT_EQ(on.role + " " + on.name, "list item ledger-2.txt") << treeNow();
    EXPECT_EQ(selected(), QStringList{"ledger-2.txt"});
    desktop.shot("journey-keyboard-browse-card-clicked");

    on = pressAndFollow(desktop, "Right", on);
    EXPECT_EQ(on.role + " " + on.name, "list item ledger-3.txt") << treeNow();
    EXPECT_EQ(selected(), QStringList{"ledger-3.txt"});
    EXPECT_TRUE(endsClean(desktop, app));
}
