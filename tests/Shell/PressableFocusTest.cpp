// A Korvane control that stops acting while it holds the keys (a button
// greyed out as its work starts) keeps them quietly, and leaves Tab order
// once they move on: Qt refuses to take the item with the keys out of Tab
// order, and says so in the log, which the screens must never make it do.
#include "Model/Models/Vesperin.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const kPressableScene = R"(
import QtQuick
import Korvane.Theme
Row {
    spacing: 10
    CTA { objectName: "before"; title: "Before" }
    CTA { objectName: "working"; title: "Test connection" }
    CTA { objectName: "after"; title: "After" }
}
)";

QStringList g_pressableWarnings;
void keepPressableWarning(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_pressableWarnings << msg;
}

} // namespace

TEST(PressableFocus, AControlThatStopsActingWithTheKeysKeepsThemQuietlyAndLeavesTabOrder)
{
    TempHome home;
    QQuickView view;
    ASSERT_TRUE(showKorvaneScene(view, home.root(), kPressableScene));
    QQuickItem* before = findItem(&view, "before");
    QQuickItem* working = findItem(&view, "working");
    QQuickItem* after = findItem(&view, "after");
    ASSERT_TRUE(before && working && after);

    working->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(view.activeFocusItem(), working);
    g_pressableWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepPressableWarning);
    working->setProperty("disabled", true);
    settleEvents(50);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_pressableWarnings.isEmpty()) << g_pressableWarnings.join("\n").toStdString();
    // The keys stay where they were; Return does nothing there.
    EXPECT_EQ(view.activeFocusItem(), working);

    // Tab moves on, and the control is passed over from then on, both ways.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.activeFocusItem(), after);
    QTest::keyClick(&view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(view.activeFocusItem(), before);
    // Acting again, it is a stop again.
    working->setProperty("disabled", false);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.activeFocusItem(), working);
}

namespace {

const char* const kCallsToActionScene = R"(
import QtQuick
import Korvane.Theme
Rectangle {
    color: Vesperin.vesperin
    width: 400; height: 120
    Row {
        x: 20; y: 20
        spacing: 20
        CTA { objectName: "filled"; title: "Encrypt vault"; icon: "lock.fill" }
        CTA { objectName: "outlined"; title: "Unlock"; ghost: true }
    }
}
)";

// How far apart two colours are, channel by channel.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

// A call to action that cannot act is drawn in the page's quiet colours, its
// words faint (as a chip that cannot be chosen), in both schemes: a filled one loses its accent
// (at half opacity the accent still read as a button to press), and shows
// it again once it can act.
TEST(PressableFocus, ACallToActionThatCannotActIsDrawnInTheQuietColours)
{
    TempHome home;
    Vesperin& scheme = *Vesperin::instance();
    QQuickView view;
    ASSERT_TRUE(showKorvaneScene(view, home.root(), kCallsToActionScene));
    QQuickItem* filled = findItem(&view, "filled");
    QQuickItem* outlined = findItem(&view, "outlined");
    ASSERT_TRUE(filled && outlined);
    // The fill just inside the left edge, level with the words: neither
    // the outline nor the symbol.
    const auto fillOf = [&](QQuickItem* cta) {
        const QPointF at = cta->mapToScene(QPointF(4, cta->height() / 2));
        const QImage shot = view.grabWindow();
        const qreal ratio = view.effectiveDevicePixelRatio();
        return shot.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
    };
    const auto wordsOf = [](QQuickItem* cta) {
        for (QQuickItem* row : cta->childItems())
            for (QQuickItem* c : row->childItems())
                if (c->inherits("QQuickText"))
                    return c->property("color").value<QColor>();
        return QColor();
    };
    for (const QString appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance.toStdString());
        scheme.setAppearance(appearance);
        filled->setProperty("disabled", false);
        outlined->setProperty("disabled", false);
        settleEvents(100);
        EXPECT_LE(colourDistance(fillOf(filled), scheme.aurora()), 10) << fillOf(filled).name().toStdString();
        EXPECT_EQ(wordsOf(filled).name(), scheme.onAccent().name());
        EXPECT_EQ(wordsOf(outlined).name(), scheme.fg().name());

        filled->setProperty("disabled", true);
        outlined->setProperty("disabled", true);
        settleEvents(100);
        EXPECT_GT(colourDistance(fillOf(filled), scheme.aurora()), 60) << fillOf(filled).name().toStdString();
        EXPECT_LE(colourDistance(fillOf(filled), scheme.onyx()), 10) << fillOf(filled).name().toStdString();
        for (QQuickItem* cta : {filled, outlined}) {
            const QColor words = wordsOf(cta);
            EXPECT_EQ(words.name(), scheme.fgFaint().name()) << cta->objectName().toStdString();
            EXPECT_LE(words.alphaF(), 0.6) << cta->objectName().toStdString();
        }
        EXPECT_DOUBLE_EQ(filled->opacity(), 1.0);
    }
    scheme.setAppearance("light");
}
