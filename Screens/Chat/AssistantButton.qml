// One button of the working set's action strip: a symbol and a title in small
// monospaced type on a raised chip.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: button
    property string title
    property string symbol
    signal clicked()

    objectName: "assistantButton:" + title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.focusable: true
    onActivated: if (enabled) clicked()
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 12
    radius: 6
    color: mouse.containsMouse ? Vesperin.auroraSoft : Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char
    opacity: enabled ? 1 : 0.45

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 10
            weight: 1.2
            color: Vesperin.fg
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            color: Vesperin.fg
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
