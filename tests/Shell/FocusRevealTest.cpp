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

// A page taller than its view, with a filled button below the fold that Tab
// reaches before the page scrolls to it, and one that fills the page's width.
const char* const kRingScene = R"(
import QtQuick
import Korvane.Theme
Item {
    width: 300
    height: 200
    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        clip: true
        contentHeight: 800
        CTA {
            objectName: "wide"
            width: page.width
            title: "Wide"
        }
        CTA {
            objectName: "belowTheFold"
            x: 20
            y: 600
            title: "Encrypt"
        }
    }
    FocusReveal {
        flickable: page
        room: 8
    }
}
)";

// Shows `qml` (written into `home`) in `view`, as the application's modules load it.
void showScene(QQuickView& view, const TempHome& home, const char* qml)
{
    ASSERT_TRUE(showKorvaneScene(view, home.root(), qml));
    settleEvents(100);
}

} // namespace

TEST(FocusReveal, AListsFooterAndFirstRowComeIntoViewWithinItsMargins)
{
    TempHome home;
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showScene(view, home, kRevealScene));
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

// The ring of a button Tab reaches out of view is drawn outside its edges
// once the page has brought it into view (drawn inside, on a filled button
// of the accent's colour, it would not show at all); a button that fills
// the page's width has it inside, where the page's edges do not cut it.
TEST(FocusReveal, TheRingOfAControlReachedOutOfViewIsDrawnOutsideIt)
{
    TempHome home;
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showScene(view, home, kRingScene));
    QQuickItem* page = findItem(&view, "page");
    ASSERT_TRUE(page);
    const struct {
        const char* button;
        bool inside;
    } cases[] = {{"belowTheFold", false}, {"wide", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem* button = findItem(&view, c.button);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        settleEvents(100);
        QQuickItem* ring = findItem(button, "focusRing");
        ASSERT_TRUE(ring && ring->isVisible());
        EXPECT_EQ(ring->property("inside").toBool(), c.inside);
        const QRectF shown = ring->mapRectToItem(page, QRectF(0, 0, ring->width(), ring->height()));
        EXPECT_TRUE(QRectF(0, 0, page->width(), page->height()).contains(shown)) << "the ring is cut by the page";
        if (!c.inside)
            EXPECT_LT(shown.top(), button->mapRectToItem(page, QRectF(0, 0, 1, 1)).top()) << "the ring is not outside";
    }
}
