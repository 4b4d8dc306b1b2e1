// The Theme's FocusReveal over a list with margins, as a conversation's list
// has them: a control of the footer laid over the list (moving with its
// content, in its end margin) comes into view with the keys as the rows' do,
// the list scrolling into its margins and no further, and the first row
// brings back the start with the margin above it. A row's text that is no
// Tab stop (a click gives it the keys, to select in it) scrolls nothing, and
// the list hears of each scroll before it moves (to stop one of its own).
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const kRevealScene = R"(
import QtQuick
import Korvane.Theme
Item {
    width: 300
    height: 200
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        clip: true
        topMargin: 16
        bottomMargin: 16 + tail.height
        model: 6
        delegate: Rectangle {
            required property int index
            objectName: "row" + index
            width: ListView.view.width
            height: 40
            activeFocusOnTab: true
            Item {
                objectName: "text" + parent.index
                width: 100
                height: 20
            }
        }
    }
    // The footer: after the last row, over the list.
    Item {
        id: tailView
        anchors.fill: list
        clip: true
        Item {
            id: tail
            y: list.contentItem.y + list.originY + list.contentHeight
            width: parent.width
            height: 70
            Rectangle {
                objectName: "footerButton"
                y: 30
                width: 100
                height: 30
                activeFocusOnTab: true
            }
        }
    }
    property int scrolls: 0
    FocusReveal {
        flickable: list
        alsoIn: tailView
        room: 8
        tabStopsOnly: true
        onScrolling: parent.scrolls += 1
    }
}
)";

} // namespace

TEST(FocusReveal, AListsFooterAndFirstRowComeIntoViewWithinItsMargins)
{
    TempHome home;
    QQuickView view;
    const QString scene = home.root() + "/RevealScene.qml";
    ASSERT_TRUE(writeFile(scene, kRevealScene));
    useKorvaneModules(*view.engine());
    view.setSource(QUrl::fromLocalFile(scene));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settleEvents(100);
    QQuickItem* list = findItem(&view, "list");
    QQuickItem* button = findItem(&view, "footerButton");
    ASSERT_TRUE(list && button);
    // Where `item` lies in the list's view.
    const auto inView = [&](QQuickItem* item) { return item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height())); };
    const auto scrolls = [&] { return view.rootObject()->property("scrolls").toInt(); };

    QQuickItem* text = findItem(&view, "text5");
    ASSERT_TRUE(text);
    const qreal start = list->property("contentY").toReal();
    ASSERT_GT(inView(text).bottom(), list->height()) << "the text shows, the test shows nothing";
    text->forceActiveFocus(Qt::MouseFocusReason);
    settleEvents(100);
    EXPECT_EQ(list->property("contentY").toReal(), start) << "a text that is no Tab stop scrolled the list";
    EXPECT_EQ(scrolls(), 0);

    button->forceActiveFocus(Qt::TabFocusReason);
    settleEvents(100);
    const QRectF shown = inView(button);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), list->height() - 8) << "the footer's button is out of view at " << shown.top();
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
                      + list->property("bottomMargin").toReal() - list->height();
    EXPECT_LE(list->property("contentY").toReal(), end) << "the list scrolled past its end margin";
    EXPECT_EQ(scrolls(), 1);

    QQuickItem* first = findItem(&view, "row0");
    ASSERT_TRUE(first);
    first->forceActiveFocus(Qt::TabFocusReason);
    settleEvents(100);
    EXPECT_EQ(list->property("contentY").toReal(),
              list->property("originY").toReal() - list->property("topMargin").toReal());
    EXPECT_EQ(inView(first).top(), 16);
    EXPECT_EQ(scrolls(), 2);
}
