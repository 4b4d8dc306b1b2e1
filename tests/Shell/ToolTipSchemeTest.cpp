// A control's tool tip is drawn in the window's scheme: on the raised surface
// with the scheme's text colour, in light and in dark, and it follows a change
// of the scheme while the application runs.
#include "Model/Models/Vesperin.h"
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
