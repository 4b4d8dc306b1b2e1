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

    // The control the focus moves to on the page scrolls into view.
    FocusReveal { flickable: page }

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
