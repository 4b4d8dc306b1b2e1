// A control's tool tip is drawn in the window's scheme: on the raised surface
// with the scheme's text colour, in light and in dark, and it follows a change
// of the scheme while the application runs; in the main window a tip shows
// dark in dark and light in light, its text readable on it.
#include "Model/Models/Vesperin.h"
#include "tests/Shell/ShellWindowFixture.h"
#include "tests/support/Contrast.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const kScene = R"(
import QtQuick
import Korvane.Theme
import Korvane.Shell
Rectangle {
    width: 400; height: 300
    color: Vesperin.pageBg
    CloseSquare { objectName: "close"; x: 180; y: 200; help: "Close this sheet" }
}
)";

// The popup frame of the tool tip that shows `text`.
QQuickItem* toolTipShowing(QQuickItem* from, const QString& text)
{
    if (!from)
        return nullptr;
    if (from->inherits("QQuickPopupItem") && from->isVisible())
        for (QQuickItem* c : from->childItems())
            if (c->property("text").toString() == text)
                return from;
    for (QQuickItem* c : from->childItems())
        if (QQuickItem* hit = toolTipShowing(c, text))
            return hit;
    return nullptr;
}

// The first shown item under `from` that a screen reader hears as `name`.
QQuickItem* firstHeardAs(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(from))
        if (iface->text(QAccessible::Name) == name)
            return from;
    for (QQuickItem* c : from->childItems())
        if (QQuickItem* hit = firstHeardAs(c, name))
            return hit;
    return nullptr;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

// What the tip shows is in the scheme: its surface beside the text, and the
// text's colour.
void expectInScheme(QQuickView& view, QQuickItem* tip, const QString& text)
{
    const Vesperin& scheme = *Vesperin::instance();
    const QRectF frame = tip->mapRectToScene(tip->boundingRect());
    ASSERT_GT(frame.width(), 20);
    const QImage shot = view.grabWindow();
    const qreal ratio = view.effectiveDevicePixelRatio();
    const QColor surface = shot.pixelColor(QPoint(int((frame.left() + 3) * ratio), int(frame.center().y() * ratio)));
    EXPECT_TRUE(near(surface, scheme.onyx())) << surface.name().toStdString() << " against "
                                              << scheme.onyx().name().toStdString();
    QQuickItem* label = nullptr;
    for (QQuickItem* c : tip->childItems())
        if (c->property("text").toString() == text)
            label = c;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("color").value<QColor>().name(), scheme.fg().name());
}

TEST(ToolTipScheme, AToolTipIsDrawnInTheWindowsScheme)
{
    const QString text = "Close this sheet";
    Vesperin& scheme = *Vesperin::instance();
    scheme.setAppearance("dark"); // as the saved setting is applied at start
    TempHome home;
    QQuickView view;
    ASSERT_TRUE(showKorvaneScene(view, home.root(), kScene));
    QQuickItem* close = findItem(&view, "close");
    ASSERT_TRUE(close);

    // The pointer rests on the button until its tip shows: in the scheme the
    // window started in.
    const QPoint on = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
    QTest::mouseMove(&view, on);
    QQuickItem* tip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tip = toolTipShowing(view.contentItem(), text)); }, 3000));
    settleEvents(100);
    {
        SCOPED_TRACE("at start");
        expectInScheme(view, tip, text);
    }

    for (const QString appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance.toStdString());
        // The scheme changes while the tip is hidden; then it shows again.
        QTest::mouseMove(&view, QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&] { return !toolTipShowing(view.contentItem(), text); }, 3000));
        scheme.setAppearance(appearance);
        settleEvents(50);
        QTest::mouseMove(&view, on);
        ASSERT_TRUE(waitUntil([&] { return (tip = toolTipShowing(view.contentItem(), text)); }, 3000));
        settleEvents(100);
        expectInScheme(view, tip, text);
    }
    // And while it shows.
    scheme.setAppearance("light");
    settleEvents(100);
    {
        SCOPED_TRACE("changed while shown");
        expectInScheme(view, tip, text);
    }
    scheme.setAppearance("system");
}

// The tip of the top bar's Refresh button as the main window draws it: in
// dark a dark surface, in light a light one, and the words on it as the user
// sees them readable (at least 4.5 to 1 against the surface), the window
// started in that appearance as the saved setting has it.
class ToolTipInWindowTest : public ShellWindowTest {};

TEST_F(ToolTipInWindowTest, TheTipFollowsTheAppsAppearanceAndItsWordsAreReadable)
{
    const QString text = "Refresh the index now (auto daily)";
    for (const QString& appearance : kSchemes) {
        SCOPED_TRACE(appearance.toStdString());
        const bool dark = appearance == "dark";
        QQuickWindow* w = openOnScreen("sources", appearance);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QQuickItem* refresh = firstHeardAs(findItem(w, "topNav"), "Refresh");
        ASSERT_TRUE(refresh);
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        settle(50);
        QTest::mouseMove(w, refresh->mapToScene(QPointF(refresh->width() / 2, refresh->height() / 2)).toPoint());
        QQuickItem* tip = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (tip = toolTipShowing(w->contentItem(), text)); }, 4000));
        settle(300);

        const QImage shot = w->grabWindow();
        ASSERT_FALSE(shot.isNull());
        keepShot(shot, "tooltip-refresh-" + appearance);
        const qreal ratio = w->effectiveDevicePixelRatio();
        auto at = [&](QPointF p) { return shot.pixelColor(QPoint(int(p.x() * ratio), int(p.y() * ratio))); };
        const QRectF frame = tip->mapRectToScene(tip->boundingRect());
        const QColor surface = at(QPointF(frame.left() + 3, frame.center().y()));
        if (dark)
            EXPECT_LT(relativeLuminance(surface), 0.1) << "a light tip in dark: " << surface.name().toStdString();
        else
            EXPECT_GT(relativeLuminance(surface), 0.6) << "a dark tip in light: " << surface.name().toStdString();

        QQuickItem* label = nullptr;
        for (QQuickItem* c : tip->childItems())
            if (c->property("text").toString() == text)
                label = c;
        ASSERT_TRUE(label);
        EXPECT_GE(contrastRatio(label->property("color").value<QColor>(), surface), 4.5);
        // What is drawn: the strongest ink inside the words against the surface.
        const QRectF words = label->mapRectToScene(label->boundingRect());
        double strongest = 1;
        for (int y = int(words.top()); y < int(words.bottom()); ++y)
            for (int x = int(words.left()); x < int(words.right()); ++x)
                strongest = std::max(strongest, contrastRatio(at(QPointF(x + 0.5, y + 0.5)), surface));
        EXPECT_GE(strongest, 4.5) << "the words are hard to read on the tip";
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
