// A chip of the clean-up filter bar: a capsule filled with the accent while on.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: chip
    property string label
    property bool on: false
    signal clicked()
    // One choice of a row: to the keys the row is one stop, its lit chip
    // (else its first); the arrows step to the chip beside, round the ends.
    property bool rowStop: on
    signal stepped(int by)
    activeFocusOnTab: (acts && rowStop) || activeFocus
    Keys.onLeftPressed: chip.stepped(-1)
    Keys.onRightPressed: chip.stepped(1)
    Keys.onUpPressed: chip.stepped(-1)
    Keys.onDownPressed: chip.stepped(1)
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: on
    onActivated: clicked()

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 10
    radius: height / 2
    color: on ? Vesperin.aurora : "transparent"
    border.width: 1
    border.color: on ? "transparent" : Vesperin.char

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: chip.on ? Vesperin.vesperin : Vesperin.fgMuted
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
