// One linked item in the grid: its picture (or its type badge while the file
// is unavailable) with the tick box, the name, the size and the details
// button or "Locate…". Removing goes through the tile's menu.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Collections
import Korvane.Search
import Korvane.Shell

Pressable {
    id: tile
    required property string path
    required property bool available
    required property string displayName
    required property var displaySize
    required property bool ticked
    required property var file
    required property string activePath
    readonly property CollectionsState collections: AppState.fileCollections
    readonly property DetailState detail: AppState.detail
    readonly property string ext: { const i = path.lastIndexOf("."); const s = path.lastIndexOf("/"); return i > s ? path.substring(i + 1) : ""; }
    signal menuAsked(Item item, real x, real y)

    objectName: "collectionTile:" + displayName
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    Accessible.description: available ? path : path + " (unavailable)"
    Accessible.selectable: true
    Accessible.selected: activePath === path
    // Its menu opens from the keyboard too (the Menu key, Shift+F10).
    hasMenu: true
    onMenuByKey: tile.menuAsked(tile, tile.width / 2, tile.height / 2)
    radius: 11
    color: Vesperin.onyx
    border.width: 1
    border.color: activePath === path ? Vesperin.aurora
                : !available ? Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.30) : Vesperin.char

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: m => {
            if (m.button === Qt.RightButton)
                tile.menuAsked(mouse, m.x, m.y);
            else
                tile.activated();
        }
    }

    Column {
        x: 10; y: 10
        width: parent.width - 20
        spacing: 9
        Rectangle {
            width: parent.width
            height: 94
            radius: 10
            color: Vesperin.vesperin
            clip: true
            V2Thumb {
                anchors.centerIn: parent
                visible: tile.available
                file: tile.available && tile.file ? tile.file : ({})
                big: true
                scale: 1.45
            }
            V2FileIcon { anchors.centerIn: parent; visible: !tile.available; ext: tile.ext; big: true }
            CollectionTick {
                x: 8; y: 8
                name: tile.displayName
                ticked: tile.ticked
                available: tile.available
                onToggled: tile.collections.toggleCollectionSelection(tile.path)
            }
            DotPill {
                anchors.right: parent.right; anchors.top: parent.top
                anchors.margins: 7
                visible: !tile.available
                text: "Unavailable"; tint: Vesperin.solar; filled: true; dot: true
            }
        }
        Text {
            width: parent.width
            height: Math.min(implicitHeight, 2 * fontMetrics.height)
            text: tile.displayName
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideMiddle
            color: tile.available ? Vesperin.fg : Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
            FontMetrics { id: fontMetrics; font.family: Vesperin.sans; font.pixelSize: 12 }
        }
        Item {
            width: parent.width
            height: 16
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Format.byteText(tile.displaySize)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            }
            Symbol {
                visible: tile.available
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                name: "info.circle"; size: 12; color: Vesperin.fgMuted
                ToolTip.visible: infoMouse.containsMouse
                ToolTip.text: "File details"
                PressArea {
                    Accessible.name: "File details"
                    id: infoMouse
                    anchors.fill: parent; anchors.margins: -4
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: tile.detail.openDetail(tile.file.row)
                }
            }
            Text {
                visible: !tile.available
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                text: "Locate…"
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                PressArea {
                    Accessible.name: "Locate…"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: tile.collections.locateCollectionItem(tile.path)
                }
            }
        }
    }
}
