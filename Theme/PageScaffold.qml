// The page frame of every screen: a title, an explanation under it, then the
// page's own content, in a centred column at most 860 wide that scrolls. The
// control the focus moves to on the page is scrolled into view.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Flickable {
    id: page
    property string title
    property string sub
    default property alias content: body.data

    Accessible.role: Accessible.Pane
    Accessible.name: title
    Accessible.description: sub

    contentWidth: width
    contentHeight: column.y + column.height + 60
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    readonly property Item focusItem: Window.window ? Window.window.activeFocusItem : null
    onFocusItemChanged: Qt.callLater(page.reveal)
    // Scrolls just far enough for the focused control, when it is on this
    // page, to show whole, with a little room at the edge it came in by.
    function reveal() {
        const item = page.focusItem;
        if (!item || !page.visible)
            return;
        let up = item;
        while (up && up !== page.contentItem)
            up = up.parent;
        if (!up)
            return;
        const box = item.mapToItem(page.contentItem, 0, 0, item.width, item.height);
        const room = 16;
        const most = Math.max(0, page.contentHeight - page.height);
        // (A control that shows with the page at its top brings the title back.)
        if (box.y <= page.contentY + room && box.y + box.height + room <= page.height)
            page.contentY = 0;
        else if (box.y < page.contentY + room)
            page.contentY = Math.max(0, Math.min(most, box.y - room));
        else if (box.y + box.height > page.contentY + page.height - room)
            page.contentY = Math.max(0, Math.min(most, box.y + box.height - page.height + room));
    }

    Column {
        id: column
        x: Math.max(0, (page.width - width) / 2)
        y: 30
        width: Math.max(0, Math.min(860, page.width) - 80)
        spacing: 0

        Text {
            width: parent.width
            text: page.title
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 24
            font.weight: Font.Bold
            font.letterSpacing: -0.36
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "pageSubtitle"
            width: parent.width
            text: page.sub
            visible: text !== ""
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 14
            lineHeightMode: Text.FixedHeight
            lineHeight: 17 + 3
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 24 }
        Column {
            id: body
            width: parent.width
            spacing: 0
        }
    }
}
