// A Korvane control that stops acting while it holds the keys (a button
// greyed out as its work starts) keeps them quietly, and leaves Tab order
// once they move on: Qt refuses to take the item with the keys out of Tab
// order, and says so in the log, which the screens must never make it do.
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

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
    const QString scene = home.root() + "/PressableScene.qml";
    ASSERT_TRUE(writeFile(scene, kPressableScene));
    useKorvaneModules(*view.engine());
    view.setSource(QUrl::fromLocalFile(scene));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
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
