#include "tests/Journeys/JourneyPreamble.h"

AccessibleSession::AccessibleSession() { qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"); }

AccessibleSession::~AccessibleSession() { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); }

::testing::AssertionResult startOnHome(JourneyDesktop& desktop, KorvaneRun& app, const QByteArray& settings)
{
    if (!writeFile(desktop.home().configHome() + "/Korvane/settings.json", settings))
        return ::testing::AssertionFailure() << "the settings file could not be written";
    if (!app.start())
        return ::testing::AssertionFailure() << "Korvane did not start";
    if (!desktop.waitForText(QString::fromLatin1(kJourneyHomeText), kHangMs))
        return ::testing::AssertionFailure() << "no home screen\n"
                                             << desktop.screenText().toStdString() << app.log().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult endsClean(JourneyDesktop& desktop, KorvaneRun& app)
{
    const QStringList windows = desktop.mappedWindowNames();
    if (windows != QStringList{"Korvane"})
        return ::testing::AssertionFailure() << "windows on the screen: " << windows.join(", ").toStdString();
    if (!app.quit())
        return ::testing::AssertionFailure() << (app.crashed() ? "it had crashed\n" : "it did not end\n")
                                             << app.log().toStdString();
    const QStringList problems = app.qmlProblems();
    if (!problems.isEmpty())
        return ::testing::AssertionFailure() << "QML problems:\n" << problems.join('\n').toStdString();
    return ::testing::AssertionSuccess();
}
