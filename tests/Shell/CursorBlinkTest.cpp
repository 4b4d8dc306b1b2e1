// The text cursor's blinking at rest: a focused field on Find draws a frame
// at each blink while someone is at the window, and none once the quiet
// spell is over; a key press brings the blinking back, and a desktop that
// never blinks the cursor is left as it is.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Shell/CursorBlink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

namespace {

class CursorBlinkTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        ShellWindowTest::TearDown();
    }

    // The frames the window draws in the next `ms`.
    static int framesIn(QQuickWindow* w, int ms)
    {
        int frames = 0;
        const QMetaObject::Connection c = QObject::connect(w, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        settle(ms);
        QObject::disconnect(c);
        return frames;
    }

    const int m_flashTime = QGuiApplication::styleHints()->cursorFlashTime();
};

TEST_F(CursorBlinkTest, AFocusedFieldDrawsNothingOnceNobodyTypesAndAKeyWakesIt)
{
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->requestActivate();
    QQuickItem* field = item("searchField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    settle(300);
    ASSERT_TRUE(field->hasActiveFocus());

    CursorBlink blink(1500);
    // Blinking: a frame every half second.
    EXPECT_GE(framesIn(w, 1200), 2);
    ASSERT_TRUE(waitUntil([&] { return blink.resting(); }, 3000));
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    settle(200); // the frame that shows the cursor held
    EXPECT_EQ(framesIn(w, 2000), 0);
    EXPECT_TRUE(field->property("cursorVisible").toBool());

    // A key press: the field blinks again, and rests again after the spell.
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_FALSE(blink.resting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
    settle(100);
    EXPECT_GE(framesIn(w, 1200), 2);
    EXPECT_TRUE(waitUntil([&] { return blink.resting(); }, 3000));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CursorBlinkTest, TheDesktopsFlashTimeComesBackAndANonBlinkingDesktopIsLeftAlone)
{
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
    {
        CursorBlink blink(50);
        ASSERT_TRUE(waitUntil([&] { return blink.resting(); }, 3000));
    }
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 1000);

    QGuiApplication::styleHints()->setCursorFlashTime(0);
    CursorBlink still(50);
    settle(200);
    EXPECT_FALSE(still.resting());
    QWindow window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
}

} // namespace
