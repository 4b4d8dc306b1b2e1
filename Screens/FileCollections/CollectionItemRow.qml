// One linked item in the list: tick, picture, name over its path, and its
// size with the details button, or "Locate…" while its file is unavailable;
// the cross takes the link out of the collection.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Collections
import Korvane.Search
import Korvane.Shell

Pressable {
    id: row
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

    objectName: "collectionRow:" + displayName
    // A row of the list to assistive technologies: its name over its path.
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    Accessible.description: available ? path : path + " (unavailable)"
    Accessible.selectable: true
    Accessible.selected: activePath === path
    // Its menu opens from the keyboard too (the Menu key, Shift+F10).
    hasMenu: true
    onMenuByKey: row.menuAsked(row, row.width / 2, row.height / 2)
    height: 52
    radius: 9
    color: Vesperin.onyx
    border.width: 1
    border.color: activePath === path ? Vesperin.aurora
                : !available ? Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.30) : Vesperin.char

    // A click anywhere makes the row the active one, on the tick box and the
    // details button too.
    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: m => {
            if (m.button === Qt.RightButton)
                row.menuAsked(mouse, m.x, m.y);
            else
                row.activated();
        }
    }

    Row {
        x: 11
        width: parent.width - 22
        height: parent.height
        spacing: 10
        CollectionTick {
            anchors.verticalCenter: parent.verticalCenter
            name: row.displayName
            ticked: row.ticked
            available: row.available
            onToggled: {
                row.collections.toggleCollectionSelection(row.path);
                row.activated();
            }
        }
        Item {
            width: 30; height: 30
            anchors.verticalCenter: parent.verticalCenter
            // (A row updated in place takes its roles one after the other:
            // for a moment it may be available without its file, or the
            // other way round.)
            V2Thumb { anchors.centerIn: parent; visible: row.available; file: row.available && row.file ? row.file : ({}); big: false }
            V2FileIcon { anchors.centerIn: parent; visible: !row.available; ext: row.ext; big: false }
        }
        Column {
            width: parent.width - 15 - 30 - trailing.width - 40
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Row {
                width: parent.width
                spacing: 7
                Text {
                    objectName: "collectionRowName"
                    width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.width + 7 : 0))
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: row.available ? Vesperin.fg : Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                }
                DotPill {
                    id: pill
                    objectName: "unavailablePill"
                    visible: !row.available
                    text: "Unavailable"; tint: Vesperin.solar; filled: true; dot: true
                }
            }
            Text {
                width: parent.width
                text: Format.abbreviated(row.path)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                visible: row.available
                anchors.verticalCenter: parent.verticalCenter
                text: Format.byteText(row.displaySize)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
            Symbol {
                objectName: "collectionDetails"
                visible: row.available
                anchors.verticalCenter: parent.verticalCenter
                name: "info.circle"; size: 12; color: Vesperin.fgMuted
                ToolTip.visible: infoMouse.containsMouse
                ToolTip.text: "File details"
                PressArea {
                    Accessible.name: "File details"
                    id: infoMouse
                    anchors.fill: parent; anchors.margins: -4
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: {
                        row.activated();
                        row.detail.openDetail(row.file.row);
                    }
                }
            }
            Text {
                objectName: "collectionLocate"
                visible: !row.available
                anchors.verticalCenter: parent.verticalCenter
                text: "Locate…"
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                PressArea {
                    Accessible.name: "Locate…"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: row.collections.locateCollectionItem(row.path)
                }
            }
            Symbol {
                objectName: "collectionRemove"
                anchors.verticalCenter: parent.verticalCenter
                name: "xmark"; size: 9; weight: 2; color: Vesperin.fgFaint
                ToolTip.visible: removeMouse.containsMouse
                ToolTip.text: "Remove from collection"
                PressArea {
                    Accessible.name: "Remove from collection"
                    id: removeMouse
                    anchors.fill: parent; anchors.margins: -5
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: row.collections.removeCollectionItem(row.path)
                }
            }
        }
    }
}
