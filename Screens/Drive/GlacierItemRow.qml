// One file of the Glacier register: where it came from, its size before and
// after, "Uncompress" (back to its folder) and the remove button (which asks
// first: the compressed copy is the only one left).
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property var itemId
    required property string name
    required property string origPath
    required property var origSize
    required property var compSize
    required property bool busy
    signal uncompress()
    signal remove()
    // Gives the keys to "Uncompress", or to the remove button while a run
    // holds it.
    function takeKeys() {
        (row.busy ? removeMouse : uncompressButton).forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 600
    implicitHeight: layout.implicitHeight + 26
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 13

        GlacierIconTile { soft: true }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 3
            Text {
                objectName: "glacierItemName"
                width: parent.width
                text: row.name
                elide: Text.ElideMiddle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                width: parent.width
                text: GlacierKit.itemFolder(row.origPath)
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Row {
            objectName: "glacierItemSizes"
            readonly property string text: before.text + arrow.text + after.text
            Text {
                id: before
                text: GlacierKit.bytes(row.origSize)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Text {
                id: arrow
                text: " → "
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Text {
                id: after
                text: GlacierKit.bytes(row.compSize)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
        }
        CTA {
            id: uncompressButton
            objectName: "uncompressButton"
            title: "Uncompress"
            Accessible.name: "Uncompress " + row.name
            icon: "arrow.up.bin"
            ghost: true
            small: true
            disabled: row.busy
            onClicked: if (!row.busy) row.uncompress()
        }
        Rectangle {
            objectName: "removeGlacierButton"
            width: 28
            height: 28
            radius: 7
            color: removeMouse.containsMouse ? Vesperin.vesperin : "transparent"
            border.width: 1
            border.color: Vesperin.char
            Symbol {
                anchors.centerIn: parent
                name: "trash"
                size: 11
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Remove " + row.name
                id: removeMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: row.remove()
            }
        }
    }
}
