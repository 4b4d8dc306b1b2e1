// A plain text button in small monospaced type.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Text {
    id: link
    property color tint: Vesperin.fgMuted
    property string symbol
    signal clicked()

    color: mouse.containsMouse ? Vesperin.fg : tint
    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
    PressArea {
        id: mouse
        Accessible.role: Accessible.Link
        Accessible.name: link.text
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onActivated: link.clicked()
    }
}
