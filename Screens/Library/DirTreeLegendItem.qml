// One entry of the folder tree's legend: a small outlined box (dashed for
// what only the disk knows) and its label.
import QtQuick
import Korvane.Shell

Row {
    id: item
    property color swatch
    property bool dashed: false
    property string label

    spacing: 5

    Item {
        width: 14
        height: 10
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            visible: !item.dashed
            anchors.fill: parent
            radius: 3
            color: "transparent"
            border.width: 1.3
            border.color: item.swatch
        }
        DirTreeOutline {
            visible: item.dashed
            anchors.fill: parent
            radius: 3
            lineWidth: 1.3
            strokeColor: item.swatch
            dashed: true
            dashOn: 3
            dashOff: 2
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        color: Vesperin.fgMuted
    }
}
