// The window's toast as a person sees and hears it, in light and dark: a note
// shows the accent's dot and goes after 2.3 seconds by the state's clock; a
// failure shows the warning symbol in the warning colour, is described to a
// screen reader as an error with the same words as its name, and stays until
// its close button, which a screen reader's press works too.
#include "tests/Shell/ShellWindowFixture.h"

#include <QAccessible>
#include <QImage>

namespace {

// How many pixels of the window's picture inside `item` are (nearly) `colour`.
int pixelsOf(const QImage& shot, QQuickItem* item, const QColor& colour)
{
    const qreal dpr = shot.devicePixelRatio();
    const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect area = QRectF(inScene.topLeft() * dpr, inScene.size() * dpr).toAlignedRect() & shot.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = shot.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green())
                    + std::abs(p.blue() - colour.blue())
                < 24)
                ++count;
        }
    return count;
}

class ToastScreenTest : public ShellWindowTest {
protected:
    // The shown object of `role` named `name` inside `parent` (or anywhere in
    // the window's tree), as a screen reader finds it, or null.
    QAccessibleInterface* inside(QAccessibleInterface* parent, QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* found = nullptr;
        forEachShownAccessible(parent, [&](QAccessibleInterface* i) {
            if (!found && i->role() == role && i->text(QAccessible::Name) == name)
                found = i;
        });
        return found;
    }
    QAccessibleInterface* heard(QAccessible::Role role, const QString& name)
    {
        return inside(QAccessible::queryAccessibleInterface(window()), role, name);
    }
    QQuickItem* pill() { return findItem(item("toast"), "toastPill"); }
};

} // namespace

TEST_F(ToastScreenTest, ANoteAndAFailureDifferAsDrawnAndAsHeard)
{
    const QString note = "Moved 3 files to Trash";
    const QString failure = QString::fromUtf8("Couldn’t move 3 files: the disk is full");
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("home", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        g_shellWarnings.clear();
        QAccessible::setActive(true);
        const QColor accent = Vesperin::instance()->aurora();
        const QColor warning = Vesperin::instance()->solar();

        state->shell()->flashToast(note);
        settle(200);
        QAccessibleInterface* alert = heard(QAccessible::AlertMessage, note);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(QAccessible::Description), QString());
        EXPECT_FALSE(inside(alert, QAccessible::Button, "Dismiss")) << "a note goes by itself";
        shot(w, "toast-note-" + scheme);
        QImage drawn = w->grabWindow();
        EXPECT_GT(pixelsOf(drawn, pill(), accent), 10) << "the accent's dot";
        EXPECT_EQ(pixelsOf(drawn, pill(), warning), 0);

        // A failure in its place: the warning symbol instead of the dot, and
        // the same words, described as an error.
        state->shell()->flashFailure(failure);
        settle(200);
        alert = heard(QAccessible::AlertMessage, failure);
        ASSERT_TRUE(alert) << "the name is the message as shown, nothing put before it";
        EXPECT_EQ(alert->text(QAccessible::Description), QString("Error"));
        EXPECT_TRUE(inside(alert, QAccessible::Button, "Dismiss"));
        shot(w, "toast-failure-" + scheme);
        drawn = w->grabWindow();
        EXPECT_GT(pixelsOf(drawn, pill(), warning), 10) << "the warning symbol";
        EXPECT_EQ(pixelsOf(drawn, pill(), accent), 0) << "no dot";

        // Long past a note's 2.3 seconds, the failure is still there; a note
        // goes on time.
        timers->advance(10 * 60 * 1000);
        settle(50);
        EXPECT_TRUE(item("toast")->isVisible());
        EXPECT_TRUE(heard(QAccessible::AlertMessage, failure));
        state->shell()->flashToast(note);
        timers->advance(2299);
        settle(50);
        EXPECT_TRUE(item("toast")->isVisible());
        timers->advance(1);
        settle(50);
        EXPECT_FALSE(item("toast")->isVisible());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(ToastScreenTest, AScreenReadersPressOnTheCloseButtonClosesTheFailure)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QAccessible::setActive(true);
    const QString failure = QString::fromUtf8("Couldn’t save “Document.html”");
    state->shell()->flashFailure(failure);
    settle(200);
    QAccessibleInterface* alert = heard(QAccessible::AlertMessage, failure);
    ASSERT_TRUE(alert);
    QAccessibleInterface* dismiss = inside(alert, QAccessible::Button, "Dismiss");
    ASSERT_TRUE(dismiss && dismiss->actionInterface());
    EXPECT_TRUE(dismiss->state().focusable);
    dismiss->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(100);
    EXPECT_FALSE(state->shell()->toastMsg().has_value());
    EXPECT_FALSE(item("toast")->isVisible());
    EXPECT_FALSE(heard(QAccessible::AlertMessage, failure));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
