// One drive of the Optimise page's selector: its symbol and name; the chosen
// drive's chip takes the accent, and reads as the chosen one of the drives.
// To the keys the selector is one stop, the chosen drive's chip, and the
// arrows, Home and End choose another drive (see RadioChoice).
import QtQuick
import Korvane.Theme
import Korvane.Shell

RadioChoice {
    id: chip
    property string name
    property bool selected: false

    chosen: selected
    Accessible.name: chip.name
    width: label.implicitWidth + 24
    height: label.implicitHeight + 16
    radius: 9
    color: selected ? Vesperin.auroraSoft : Vesperin.onyx
    border.width: 1
    border.color: selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4) : Vesperin.char

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 7
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "externaldrive.fill"
            size: 12
            color: chip.selected ? Vesperin.aurora : Vesperin.fgMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            color: chip.selected ? Vesperin.fg : Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 13
            font.weight: Font.Medium
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.activated()
    }
}
