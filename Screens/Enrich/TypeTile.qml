// One type group in a source's chooser: ticked or not (a check box to a
// screen reader), its file count and, once counted, how much of it is
// searchable.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: tile
    required property string group
    required property bool picked
    required property bool loaded
    required property int count
    required property string countText
    required property int percent
    signal toggled(string group)

    objectName: "typeTile:" + group
    implicitHeight: column.implicitHeight + 14
    height: implicitHeight
    radius: 8
    color: picked ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.08) : Vesperin.vesperin
    border.width: 1
    border.color: picked ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35) : Vesperin.char

    Column {
        id: column
        x: 10; y: 7
        width: tile.width - 20
        spacing: 5
        Item {
            width: parent.width
            height: 16
            Symbol {
                id: check
                anchors.verticalCenter: parent.verticalCenter
                name: tile.picked ? "checkmark.square.fill" : "square"
                size: 12
                color: tile.picked ? Vesperin.aurora : Vesperin.fgFaint
            }
            Text {
                x: check.width + 7
                width: parent.width - x - countLabel.width - 4
                anchors.verticalCenter: parent.verticalCenter
                text: tile.group
                color: tile.picked ? Vesperin.fg : Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                id: countLabel
                objectName: "tileCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: tile.countText
                color: !tile.loaded || tile.count === 0 ? Vesperin.fgFaint : (tile.picked ? Vesperin.aurora : Vesperin.fgMuted)
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
        Item {
            visible: tile.loaded && tile.count >= 1
            width: parent.width
            height: visible ? 10 : 0
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 26 - 5
                height: 3; radius: 1.5
                color: Vesperin.char
                Rectangle {
                    width: parent.width * tile.percent / 100
                    height: parent.height; radius: parent.radius
                    color: tile.percent >= 100 ? Vesperin.aurora : Vesperin.sky
                }
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                horizontalAlignment: Text.AlignRight
                text: tile.percent + "%"
                color: tile.percent >= 100 ? Vesperin.aurora : Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
            }
        }
    }
    PressArea {
        Accessible.name: tile.group
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: tile.picked
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onActivated: tile.toggled(tile.group)
    }
}
