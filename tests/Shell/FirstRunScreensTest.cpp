// The launch splash and the two first-run screens as QML views over a real
// state object in a temporary home. Set KORVANE_SHOTS_DIR to keep screenshots.
#include "Model/Models/Vesperin.h"
#include "tests/support/HeardProgress.h"
#include "tests/support/QuickItems.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Shell/ShellKit.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"
#include "Model/Models/Format.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <set>

namespace {

// A message handler is a plain function with no object behind it, so what it gathers has to live
// outside the fixture. SetUp empties the list for each test.
QStringList g_warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // Warnings, critical and fatal messages are kept. They are not passed on to the previous
    // handler, so they show up only when a failing expectation prints them.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

void settle(int ms) { settleEvents(ms); }

class FirstRunScreensTest : public AppStateTest {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previous = qInstallMessageHandler(collect);
    }

    void TearDown() override
    {
        // The view was given a raw pointer to the state, so it goes before the base class tears
        // down. The handler is still installed here, so messages from the view's destruction are
        // collected too.
        view.reset();
        qInstallMessageHandler(m_previous);
        // The Vesperin instance outlives the test, and show() has changed its appearance.
        Vesperin::instance()->setAppearance("system");
        AppStateTest::TearDown();
    }

    // Shows the view <name> filling a window over the started state.
    QQuickItem* show(const QString& name, const QString& appearance = "light")
    {
        // Set before the view is built, so its first bindings already see the requested
        // appearance.
        Vesperin::instance()->setAppearance(appearance);
        view = showKorvaneView(name, state.get());
        if (!view)
            return nullptr;
        settle(50);
        return view->rootObject();
    }

    // Without kept screenshots a frame is still drawn, so problems that appear only while painting
    // reach g_warnings. A failed assertion in here leaves shot(), not the calling test.
    void shot(const QString& name)
    {
        if (!keepingShots()) {
            settleQuiet(300);
            drawFrame(view.get());
            return;
        }
        settle(300);
        const QImage img = view->grabWindow();
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        keepShot(img, name);
    }

    QStringList qmlProblems() const { return qmlProblemsIn(g_warnings); }

    // Owns the window and the item show() returns; pointers to that item or its children dangle
    // after a reset or another show().
    std::unique_ptr<QQuickView> view;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(FirstRunScreensTest, SplashLoopsTheLoaderAndTheTextBreathes)
{
    start();
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickItem* splash = show("LaunchSplash", scheme);
        ASSERT_TRUE(splash);
        QQuickItem* canvas = findItem(splash, "loaderCanvas");
        ASSERT_TRUE(canvas);
        // An undefined QML value arrives as an invalid QVariant, whereas a progress of 0 would be
        // valid and fail here.
        EXPECT_FALSE(canvas->property("progress").isValid()) << "looping: no progress";
        EXPECT_EQ(canvas->property("density").toInt(), 16);
        EXPECT_EQ(canvas->property("variation").toString(), "mesh");
        EXPECT_DOUBLE_EQ(canvas->property("buildSeconds").toDouble(), 2.4);
        EXPECT_EQ(canvas->width(), 280);
        EXPECT_EQ(canvas->property("accent").value<QColor>(), Vesperin::instance()->aurora());
        canvas->setProperty("reduceMotion", false);
        EXPECT_TRUE(canvas->property("animating").toBool());
        // Reduce motion: the finished picture, no timeline.
        canvas->setProperty("reduceMotion", true);
        EXPECT_FALSE(canvas->property("animating").toBool());
        canvas->setProperty("reduceMotion", false);

        // The text block breathes between 0.55 and 1.
        QQuickItem* text = findItem(splash, "splashText");
        ASSERT_TRUE(text);
        EXPECT_TRUE(splash->property("pulse").toBool());
        // Opacities in whole hundredths, so 0.734 counts as 73. Text that stands still would leave
        // one entry; the check below wants at least four from twelve samples.
        std::set<int> seen;
        for (int i = 0; i < 12; ++i) {
            settle(100);
            const double o = text->opacity();
            EXPECT_GE(o, 0.549);
            EXPECT_LE(o, 1.0);
            seen.insert(int(o * 100));
        }
        EXPECT_GT(seen.size(), 3u);
        shot("launch-splash-" + scheme);
        view.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FirstRunScreensTest, DesktopAndDocumentsChoiceStartsTheScanAndTheWalkthrough)
{
    ASSERT_TRUE(writeFile(home.home() + "/Desktop/todo.txt", "x"));
    ASSERT_TRUE(writeFile(home.home() + "/Documents/invoice.pdf", "x"));
    openStore();
    start();
    ASSERT_EQ(state->shell()->screen(), AppScreen::onboard);
    QQuickItem* screen = show("OnboardScreen");
    ASSERT_TRUE(screen);
    shot("onboarding-light");
    QQuickItem* choice = findItem(screen, "useDesktopDocuments");
    ASSERT_TRUE(choice);
    // Emits the signal by name, without a mouse event, so this covers the handler and not the
    // clickable area.
    QMetaObject::invokeMethod(choice, "clicked");

    EXPECT_TRUE(settings().boolValue("korvane.onboarded"));
    EXPECT_EQ(state->shell()->screen(), AppScreen::locations);
    EXPECT_TRUE(state->shell()->showWalkthrough());
    EXPECT_EQ(state->shell()->walkthroughStep(), 0);
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value_or(QStringList()),
              (QStringList{home.home() + "/Desktop", home.home() + "/Documents"}));
    EXPECT_TRUE(state->sources()->scanning());
    // Order matters: the scanner finishes its work, settle() lets the event loop deliver what is
    // queued, and only then does the test clock move on 500 ms for timers still pending.
    state->scanner().waitForIdle();
    settle(50);
    timers->advance(500);
    EXPECT_FALSE(state->sources()->scanning());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FirstRunScreensTest, ReadyScreenCountsUpToTheRealNumberOfIndexedFiles)
{
    for (const qint64 total : {qint64(120), qint64(20000)}) {
        // The first round ends with this flag set; left in place, it would end the sampling loop
        // below before its first pass.
        settings().remove("korvane.onboarded");
        start();
        state->facts()->setTotalIndexed(total);
        state->shell()->setScreen(AppScreen::ready);
        QQuickItem* screen = show("ReadyScreen", total == 120 ? "dark" : "light");
        ASSERT_TRUE(screen);

        // Every number shown is a step of the count-up to `total`, none beyond it.
        std::set<qint64> steps;
        // For 120 the steps are 0, 3, 6 up to 120; for 20000 they are 0, 500, 1000 and so on.
        // Values are truncated, so regrouping the arithmetic could move a step by one.
        for (int i = 0; i <= 40; ++i)
            steps.insert(qint64(double(i) / 40 * double(total)));
        std::set<qint64> shown;
        QString finalTitle;
        QString finalText;
        // The bar as a screen reader hears it on the way and at the end.
        QAccessible::setActive(true);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(findItem(screen, "readyProgress"));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(QAccessible::Name), "Getting your files ready");
        // Negative means not sampled yet, which also limits the loop to the first reading between
        // 0.4 and 0.6.
        double onTheWay = -1;
        QString heardOnTheWay;
        QString heardAtTheEnd;
        QDeadlineTimer deadline(8000);
        // Ends when the screen stores the flag or after eight seconds; the assertion on the flag
        // further down tells the two apart.
        while (!settings().boolValue("korvane.onboarded") && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            shown.insert(screen->property("count").toLongLong());
            const double progress = screen->property("progress").toDouble();
            if (progress > 0.4 && progress < 0.6 && onTheWay < 0) {
                onTheWay = progress;
                heardOnTheWay = heardProgress(bar);
            }
            // Read while the screen is still counting as unfinished in the settings; later passes
            // overwrite these, so the last reading stands.
            if (progress >= 1) {
                finalTitle = findItem(screen, "readyTitle")->property("text").toString();
                finalText = findItem(screen, "readyCount")->property("text").toString();
                heardAtTheEnd = heardProgress(bar);
            }
        }
        ASSERT_GT(onTheWay, 0) << "the count-up was not seen on its way";
        // A first reading of 0.425, for example, must be heard as "0.425 from 0 to 1".
        EXPECT_EQ(heardOnTheWay, QStringLiteral("%1 from 0 to 1").arg(onTheWay));
        EXPECT_EQ(heardAtTheEnd, "1 from 0 to 1");
        ASSERT_TRUE(settings().boolValue("korvane.onboarded")) << "the count-up ends by completing onboarding";
        // The set is sorted, so its last entry is the highest count seen. It cannot be empty here,
        // since onTheWay was filled in the same loop.
        EXPECT_EQ(*shown.rbegin(), total);
        for (qint64 n : shown)
            EXPECT_TRUE(steps.count(n)) << n << " is not a step of the count to " << total;
        // Sampling may miss some of the 41 steps, but a count that jumps straight to the end
        // fails.
        EXPECT_GT(shown.size(), 10u);
        EXPECT_EQ(finalTitle, "Your files are ready");
        EXPECT_EQ(finalText, groupedNumber(total));
        EXPECT_EQ(state->shell()->screen(), AppScreen::locations);
        EXPECT_TRUE(state->shell()->showWalkthrough());
        if (total == 120)
            shot("ready-dark");
        // Released before stop() for the same reason as in TearDown; the next round starts a state
        // again.
        view.reset();
        stop();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace
