// A plain text button in small monospaced type.
import QtQuick
import Korvane.Shell

Text {
    id: link
    property color tint: Vesperin.fgMuted
    property string symbol
    signal clicked()

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: clicked()

    color: mouse.containsMouse ? Vesperin.fg : tint
    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
