// A tab of the clean-up screen: a capsule with a symbol and a title, filled
// with the accent while it is the current tab.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: chip
    property string icon
    property string title
    property bool on: false
    signal clicked()
    Accessible.name: title
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: on
    onActivated: clicked()

    readonly property color ink: on ? Vesperin.vesperin : Vesperin.fgMuted

    implicitWidth: row.implicitWidth + 26
    implicitHeight: row.implicitHeight + 14
    radius: height / 2
    color: on ? Vesperin.aurora : "transparent"
    border.width: 1
    border.color: on ? "transparent" : Vesperin.char

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            size: 11
            color: chip.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            color: chip.ink
            font.family: Vesperin.sans
            font.pixelSize: 13
            font.weight: Font.Medium
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
