// The close button of the overlay cards: an "xmark" in a rounded square.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: square
    property color symbolColor: Vesperin.fgFaint
    signal clicked()

    width: 26
    height: 26
    radius: 7
    color: mouse.containsMouse ? Vesperin.char : "transparent"
    border.width: 1
    border.color: Vesperin.char

    Symbol {
        anchors.centerIn: parent
        name: "xmark"
        size: 12
        color: square.symbolColor
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: square.clicked()
    }
}
