// A new user's first run from the keyboard alone, with no pointer event at
// all: on a fresh home, Tab to onboarding's "Choose a different folder…" and
// Return; in the folder dialog Ctrl+L, the folder's parent typed and Return,
// Tab to "Choose" and Space; Tab to the card's "Add" and Return; the tour
// walked with Right and Return to its end; Tab to the bar's "Menu", Return,
// Down to "Find", Return; a search typed into the field and Return; Tab to
// a result and Return opens its file. What has the focus is read over the
// AT-SPI bus, as a screen reader follows it; the screen is read only to
// judge what is drawn.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/Journeys/KeyboardFocus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("Korvane");

} // namespace

TEST(KeyboardFirstRunJourney, OnboardingAFolderTheFirstSearchAndAResultFromTheKeyboardAlone)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const auto unset = qScopeGuard([] { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); });
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString home = desktop.home().home();
    // The dialog opens on the home folder, a folder ("Archive") inside it;
    // the folder wanted is reached by typing where it is.
    ASSERT_TRUE(QDir().mkpath(home + "/Archive"));
    const QString projects = home + "/Work/Projects";
    ASSERT_TRUE(writeFile(projects + "/lighthouse invoice.txt", "paid in full"));
    ASSERT_TRUE(writeFile(projects + "/lighthouse plan.txt", "the lamp room first"));
    ASSERT_TRUE(writeFile(projects + "/groceries.txt", "bread and milk"));
    const QString opened = desktop.home().root() + "/opened.txt";
    desktop.recordOpener(opened);

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("keep findable", kHangMs)) << app.log().toStdString();
    QString why;
    ASSERT_TRUE(waitForAtspi(kApp, "push button", QRegularExpression("^Choose a different folder"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-keyboard-firstrun-1-onboarding");

    // Onboarding's second answer opens the folder dialog.
    QStringList path;
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Choose a different folder", 8, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(waitForAtspi(kApp, "push button", QRegularExpression("^Choose$"), 1, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-keyboard-firstrun-2-dialog");

    // Ctrl+L gives the dialog's path field; the folder typed there and
    // Return open it, and the dialog chooses the folder it shows.
    desktop.key("ctrl+l");
    path.clear();
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && focusedNode().role != "text"; QThread::msleep(200))
        ;
    ASSERT_EQ(focusedNode().role, "text") << printAtspi(readAtspiTree(kApp, &why).value_or(QList<AtspiNode>{})).toStdString();
    desktop.key("ctrl+a");
    desktop.type(home + "/Work/Projects");
    desktop.key("Return");
    ASSERT_TRUE(waitForAtspi(kApp, "list", QRegularExpression("^Folders in Projects$"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-keyboard-firstrun-3-typed");
    path.clear();
    // Through the path bar's buttons and the list of folders.
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Choose", 12, &path, "push button")) << path.join(" | ").toStdString();
    desktop.key("space");
    // The dialog goes; the folder waits on the card.
    ASSERT_TRUE(waitForAtspi(kApp, "list item", QRegularExpression("^~/Work/Projects$"), 1, kHangMs, &why))
        << why.toStdString() << printAtspi(readAtspiTree(kApp, &why).value_or(QList<AtspiNode>{})).toStdString();
    ASSERT_TRUE(waitForAtspi(kApp, "push button", QRegularExpression("^Choose$"), 0, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-keyboard-firstrun-4-chosen");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Add", 10, &path, "push button")) << path.join(" | ").toStdString();
    desktop.key("Return");

    // The tour: Right goes on from its welcome, Return to its end, and
    // Return on its last card closes it.
    ASSERT_TRUE(waitForAtspi(kApp, "push button", QRegularExpression("^Skip tour$"), 1, kHangMs, &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("Welcome to Korvane", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-keyboard-firstrun-5-tour");
    desktop.key("Right");
    ASSERT_TRUE(desktop.waitForNoText("Welcome to Korvane", kHangMs)) << desktop.screenText().toStdString();
    bool ended = false;
    for (int step = 0; step < 20 && !ended; ++step) {
        desktop.key("Return");
        ended = waitForAtspi(kApp, "push button", QRegularExpression("^Skip tour$"), 0, 1500, &why).has_value();
    }
    ASSERT_TRUE(ended) << why.toStdString() << desktop.screenText().toStdString();
    // Onboarding stored the folder as a source.
    const QJsonObject settings =
        QJsonDocument::fromJson(readAll(desktop.home().configHome() + "/Korvane/settings.json")).object();
    EXPECT_EQ(settings.value("korvane.selectedRoots").toArray().toVariantList(), QVariantList{projects})
        << QJsonDocument(settings).toJson().toStdString();

    // The bar's "Menu", then "Find" in it.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Menu", 30, &path, "button menu")) << path.join(" | ").toStdString();
    desktop.key("Return");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Down", "Find", 14, &path, "menu item")) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("Find anything on your computer", kHangMs)) << desktop.screenText().toStdString();
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Search", 30, &path, "text")) << path.join(" | ").toStdString();
    desktop.type("lighthouse");
    // Return searches; once the first scan is through it finds both files.
    std::optional<QList<AtspiNode>> rows;
    for (QDeadlineTimer deadline(2 * kHangMs); !deadline.hasExpired() && !rows;) {
        desktop.key("Return");
        rows = waitForAtspi(kApp, "list item", QRegularExpression("^lighthouse (invoice|plan)\\.txt$"), 2, 3000, &why);
    }
    ASSERT_TRUE(rows) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("(?s)lighthouse invoice.*lighthouse plan|lighthouse plan.*lighthouse invoice", kHangMs))
        << desktop.screenText().toStdString();
    EXPECT_FALSE(desktop.screenText().contains("groceries")) << desktop.screenText().toStdString();
    desktop.shot("journey-keyboard-firstrun-6-found");
    EXPECT_EQ(JourneyDesktop::openedFiles(opened), QStringList{}) << "Return in the field only searches";

    // A result opens on Return.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "lighthouse ", 30, &path, "list item")) << path.join(" | ").toStdString();
    const QString chosen = focusedNow();
    desktop.key("Return");
    QStringList asked;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && asked.isEmpty(); QThread::msleep(200))
        asked = JourneyDesktop::openedFiles(opened);
    EXPECT_EQ(asked, QStringList{projects + "/" + chosen});

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{}) << app.log().toStdString();
}
