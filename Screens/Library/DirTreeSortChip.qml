// One chip of the folder tree's order switch: filled in the accent while on.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: chip
    property string title
    property bool on: false
    signal clicked()
    Accessible.name: "Sort by " + title
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: on
    onActivated: clicked()

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: on ? Vesperin.aurora : "transparent"

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.title
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        color: chip.on ? Vesperin.onAccent : Vesperin.fgMuted
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
