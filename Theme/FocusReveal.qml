// Keeps the control the keys move to in view in a scrolling area: when the
// window's focused control lies in `flickable`'s content, the content scrolls
// just far enough for it to show whole, with a little room at the edge it
// came in by, down and across. (A control that shows with the area at its
// start brings the start back: a page's title above its first control.)
// What the control sits in is laid out first, so that a row that came or went
// just now (or the room made for a bar) counts.
//     Flickable { id: scroller; FocusReveal { flickable: scroller } ... }
// `endMargin` keeps more room at the foot, for a bar that floats over it; the
// area fits again as that changes. `alsoIn` is a second item whose controls
// are kept in view too: one laid over the area that moves with its content
// (a list's footer drawn outside it). The area's own margins and origin (a
// list's) bound the scroll. With `tabStopsOnly` only controls in Tab order
// are followed (a text a click gives the keys to, to select in it, scrolls
// nothing under the pointer). `scrolling` comes just before the area moves:
// an area that animates a scroll of its own stops it there. The control stays
// in view as the content changes size around it, unless it had been scrolled
// out of view already.
import QtQuick

Item {
    id: reveal
    required property Flickable flickable
    property real room: 16
    property real endMargin: 0
    property Item alsoIn: null
    property bool tabStopsOnly: false
    signal scrolling()
    visible: false

    readonly property Item focusItem: Window.window ? Window.window.activeFocusItem : null
    onFocusItemChanged: Qt.callLater(reveal.show)
    onEndMarginChanged: Qt.callLater(reveal.show)

    // The control with the keys stays in view as the content grows or shrinks
    // above it (a block that comes in over it as the control acts), as long
    // as it was whole in view before: scrolled away by the pointer or the
    // wheel, it is left where it is.
    property bool keptInView: false
    function wholeInView(): bool {
        const item = reveal.focusItem;
        const f = reveal.flickable;
        if (!item || !f || !reveal.holds(item))
            return false;
        const box = item.mapToItem(f.contentItem, 0, 0, item.width, item.height);
        return box.y >= f.contentY && box.y + box.height <= f.contentY + f.height;
    }
    function follow() {
        if (reveal.keptInView && !reveal.wholeInView())
            reveal.show();
        reveal.keptInView = reveal.wholeInView();
    }
    Connections {
        target: reveal.flickable
        function onContentYChanged() { reveal.keptInView = reveal.wholeInView(); }
        function onContentHeightChanged() { Qt.callLater(reveal.follow); }
    }

    // The new offset along one direction: `at` and `size` are the control's
    // place and extent in the content, `offset` and `view` the shown part's,
    // `least` and `most` the offsets the area scrolls between, `foot` the
    // room kept at the far edge.
    function fitted(at: real, size: real, offset: real, view: real, least: real, most: real, foot: real): real {
        if (at <= offset + room && at + size + foot <= least + view)
            return least;
        if (at < offset + room)
            return Math.max(least, Math.min(most, at - room));
        if (at + size > offset + view - foot)
            return Math.max(least, Math.min(most, at + size - view + foot));
        return offset;
    }

    // Whether `item` is in the area: in its content, or in `alsoIn`.
    function holds(item: Item): bool {
        for (let up = item; up; up = up.parent)
            if (up === reveal.flickable.contentItem || (reveal.alsoIn !== null && up === reveal.alsoIn))
                return true;
        return false;
    }

    function show() {
        const item = reveal.focusItem;
        const f = reveal.flickable;
        if (!item || !f || !f.visible || (reveal.tabStopsOnly && !item.activeFocusOnTab) || !reveal.holds(item))
            return;
        // (Laid out now, not with the next frame: the positioners and
        // layouts the control is in, innermost first.)
        for (let up = item.parent; up && up !== f.contentItem && up !== reveal.alsoIn; up = up.parent)
            if (typeof up.forceLayout === "function")
                up.forceLayout();
        const box = item.mapToItem(f.contentItem, 0, 0, item.width, item.height);
        const top = f.originY - f.topMargin;
        const bottom = Math.max(top, f.originY + f.contentHeight + f.bottomMargin - f.height);
        const y = bottom > top ? fitted(box.y, box.height, f.contentY, f.height, top, bottom, room + endMargin) : f.contentY;
        const left = f.originX - f.leftMargin;
        const right = Math.max(left, f.originX + f.contentWidth + f.rightMargin - f.width);
        const x = right > left ? fitted(box.x, box.width, f.contentX, f.width, left, right, room) : f.contentX;
        if (y !== f.contentY || x !== f.contentX)
            reveal.scrolling();
        if (bottom > top)
            f.contentY = y;
        if (right > left)
            f.contentX = x;
        reveal.keptInView = reveal.wholeInView();
    }
}
