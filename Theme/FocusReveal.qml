// Keeps the control the keys move to in view in a scrolling area: when the
// window's focused control lies in `flickable`'s content, the content scrolls
// just far enough for it to show whole, with a little room at the edge it
// came in by, down and across. (A control that shows with the area at its
// start brings the start back: a page's title above its first control.)
//     Flickable { id: scroller; FocusReveal { flickable: scroller } ... }
import QtQuick

Item {
    id: reveal
    required property Flickable flickable
    property real room: 16
    visible: false

    readonly property Item focusItem: Window.window ? Window.window.activeFocusItem : null
    onFocusItemChanged: Qt.callLater(reveal.show)

    // The new offset along one direction: `at` and `size` are the control's
    // place and extent in the content, `offset` and `view` the shown part's.
    function fitted(at: real, size: real, offset: real, view: real, content: real): real {
        const most = Math.max(0, content - view);
        if (at <= offset + room && at + size + room <= view)
            return 0;
        if (at < offset + room)
            return Math.max(0, Math.min(most, at - room));
        if (at + size > offset + view - room)
            return Math.max(0, Math.min(most, at + size - view + room));
        return offset;
    }

    function show() {
        const item = reveal.focusItem;
        const f = reveal.flickable;
        if (!item || !f || !f.visible)
            return;
        let up = item;
        while (up && up !== f.contentItem)
            up = up.parent;
        if (!up)
            return;
        const box = item.mapToItem(f.contentItem, 0, 0, item.width, item.height);
        if (f.contentHeight > f.height)
            f.contentY = fitted(box.y, box.height, f.contentY, f.height, f.contentHeight);
        if (f.contentWidth > f.width)
            f.contentX = fitted(box.x, box.width, f.contentX, f.width, f.contentWidth);
    }
}
