// One segment of the studio's Preview / HTML switch: a small symbol and a
// title, framed and lit while it is the view on show.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

ChoiceButton {
    id: chip
    property string title
    property string symbol
    property bool on: false

    Accessible.name: chip.title
    checked: chip.on

    opacity: enabled ? 1 : 0.45
    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    background: Rectangle {
        radius: 6
        color: chip.on ? Vesperin.vesperin : "transparent"
        border.width: chip.on ? 1 : 0
        border.color: Vesperin.charBright
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Symbol {
                name: chip.symbol; size: 9
                color: chip.on ? Vesperin.aurora : Vesperin.fgFaint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: chip.title
                color: chip.on ? Vesperin.fg : Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
