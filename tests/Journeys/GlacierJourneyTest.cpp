// Restoring one file from a cold archive as a person does: the Glacier screen
// lists the archive the application made earlier, "Browse…" opens its
// entries in a sheet, and an entry's "Restore" asks where to put it. The
// question is read on the screen above the sheet and takes the first click;
// Escape goes back a step at a time (the folder panel, then the question),
// and the file chosen comes back into the folder chosen, byte for byte.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyDesktop.h"

#include "Model/Drive/KorvaneArchive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

TEST(GlacierJourney, AnEntryRestoredFromTheBrowseSheetAsksAboveItAndComesBack)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString home = desktop.home().home();
    // A folder the application archived into its Glacier folder, and gone
    // from its place since.
    const QString source = home + "/Projects/harbour";
    ASSERT_TRUE(writeFile(source + "/notes.txt", "the harbour notes, restored\n"));
    ASSERT_TRUE(writeFile(source + "/plans/budget.txt", "the harbour budget\n"));
    const std::optional<QString> archive = KorvaneArchive::archiveDirectory(
        source, desktop.home().korvaneData() + "/Glacier", KorvaneArchive::Toolbox::system());
    ASSERT_TRUE(archive);
    ASSERT_TRUE(QDir(source).removeRecursively());
    // Where the file goes back to.
    ASSERT_TRUE(QDir().mkpath(home + "/Restored"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json", R"({"korvane.onboarded": true})"));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    QString why;
    ASSERT_TRUE(clickControl(desktop, "button menu", "^Menu$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "menu item", "^Glacier", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText(R"((?s)harbour.*Browse)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-0-screen");
    ASSERT_TRUE(clickControl(desktop, "push button", "^Browse", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText(R"(harbour/notes)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-1-sheet");
    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(window);
    // The filter narrows the entries to the one wanted.
    const auto filters = waitForAtspi(QStringLiteral("Korvane"), "text|entry", QRegularExpression("^Filter files"), 1,
                                      kHangMs, &why);
    ASSERT_TRUE(filters) << why.toStdString();
    desktop.click(filters->first().box.center());
    desktop.type("notes");
    ASSERT_TRUE(desktop.waitForNoText(R"(budget)", kHangMs)) << desktop.screenText().toStdString();
    // The entry's "Restore", named after the entry.
    const QString restore = R"(^Restore .*notes\.txt$)";
    // The question, read above the sheet (its faint message is not read;
    // its title, its button and its Cancel are).
    const QString question = R"(Restore[\s\S]*Choose Folder[\s\S]*Cancel)";
    ASSERT_TRUE(clickControl(desktop, "push button", restore, &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-2-question");
    // Escape goes back a step: the question closes, the sheet stays.
    desktop.key("Escape");
    EXPECT_TRUE(desktop.waitForNoText("Choose Folder", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.findWords("harbour/notes.txt")) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-3-back-to-sheet");

    // Asked again, its button takes the first click: the folder panel, which
    // starts at home (the archive lies in the application's own store) and
    // which Escape closes back to the question.
    ASSERT_TRUE(clickControl(desktop, "push button", restore, &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(clickControl(desktop, "push button", "^Choose Folder", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForWords("Restored", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-4-panel");
    desktop.key("Escape");
    // (The pointer leaves the button it clicked: hovered, it reads badly.)
    desktop.hover(window->topLeft() + QPoint(40, 200));
    EXPECT_TRUE(desktop.waitForText(question, kHangMs)) << desktop.screenText().toStdString();

    // The folder chosen in the panel is the answer: the file comes back there.
    ASSERT_TRUE(clickControl(desktop, "push button", "^Choose Folder", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, ".*", "^Restored$", &why))
        << why.toStdString() << printAtspi(readAtspiTree(QStringLiteral("Korvane"), &why).value_or(QList<AtspiNode>{})).toStdString();
    // The panel's button says the question's: choosing there answers it.
    ASSERT_TRUE(clickControl(desktop, "push button", "^Restore Here$", &why, {}, 1, -1)) << why.toStdString();
    const QString restored = home + "/Restored/harbour/notes.txt";
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && !QFileInfo::exists(restored);)
        QThread::msleep(200);
    EXPECT_EQ(readAll(restored), "the harbour notes, restored\n") << desktop.screenText().toStdString();
    // Only that file: the other entry stays in the archive.
    EXPECT_FALSE(QFileInfo::exists(home + "/Restored/harbour/plans/budget.txt"));
    EXPECT_TRUE(desktop.waitForText(R"(Restored .notes\.txt)", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-glacier-5-restored");

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
