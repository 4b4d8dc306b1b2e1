// The floating bar over Find's browse view while files are ticked: how many,
// and what can be done with all of them at once (share with assistants, add
// to a collection, prepare for AI, compress, zip, move to the Trash), and a
// close button that unticks them. It slides up from the bottom edge as it
// fades in, and leaves the same way.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Item {
    id: host
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "bulkBarHost"
    readonly property FindState find: AppState.find
    readonly property int count: find.searchSelected ? find.searchSelected.length : 0
    readonly property bool shown: count > 0
    // The titles go where the bar with them (about 695 wide) would not fit;
    // the tooltips still say what each button does.
    readonly property bool compact: width < 725

    // The host sets the width (the rows' column); the height is the view's.
    anchors.left: parent.left
    anchors.top: parent.top
    anchors.bottom: parent.bottom

    component Action: Rectangle {
        id: button
        property string symbol
        property string title
        property bool primary: false
        signal activated()
        objectName: "bulkAction:" + title
        implicitWidth: content.implicitWidth + 18
        implicitHeight: 32
        radius: 8
        color: primary ? (hover.hovered ? Qt.lighter(Vesperin.aurora, 1.08) : Vesperin.aurora)
                       : (hover.hovered ? Vesperin.char : "transparent")
        border.width: primary ? 0 : 1
        border.color: Vesperin.char
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        ToolTip.visible: host.compact && hover.hovered
        ToolTip.text: button.title
        ToolTip.delay: 400
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 13
                color: button.primary ? Vesperin.vesperin : Vesperin.fgMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !host.compact
                text: button.title
                color: button.primary ? Vesperin.vesperin : Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        TapHandler { onTapped: button.activated() }
    }

    SoftShadow {
        anchors.fill: bar
        radius: bar.radius
        blur: 28
        offsetY: 10
        opacity: bar.opacity
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.24)
    }

    Rectangle {
        id: bar
        objectName: "bulkBar"
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 20
        height: row.implicitHeight + 18
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        visible: opacity > 0
        opacity: host.shown ? 1 : 0
        y: host.height - (host.shown ? height + 18 : 0)
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                objectName: "bulkCount"
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 6
                text: Format.groupedText(host.count) + " selected"
                color: Vesperin.fg
                font.family: Vesperin.mono
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Action {
                symbol: "point.3.connected.trianglepath.dotted"
                title: "Share with AI"
                primary: true
                onActivated: host.fileActions.bulkShareWithAI()
            }
            Action {
                symbol: "folder.badge.plus"
                title: "Collection"
                onActivated: host.fileActions.bulkAddToCollection()
            }
            Action {
                symbol: "sparkles"
                title: "Prep for AI"
                onActivated: host.fileActions.bulkPrepForAI()
            }
            Action {
                symbol: "arrow.down.right.and.arrow.up.left"
                title: "Compress"
                onActivated: host.fileActions.bulkCompress()
            }
            Action {
                symbol: "doc.zipper"
                title: "Zip"
                onActivated: host.fileActions.zipSearchSelection()
            }
            Action {
                symbol: "trash"
                title: "Trash"
                onActivated: host.find.bulkTrash()
            }
            Rectangle {
                objectName: "bulkClose"
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 8
                color: closeHover.hovered ? Vesperin.char : "transparent"
                border.width: 1
                border.color: Vesperin.char
                HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                ToolTip.visible: closeHover.hovered
                ToolTip.text: "Clear the selection"
                ToolTip.delay: 400
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 13
                    color: Vesperin.fgFaint
                }
                TapHandler { onTapped: host.find.clearSearchSelection() }
            }
        }
    }
}
