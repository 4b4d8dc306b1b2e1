// A symbol on a tinted rounded tile: the icon of a feature card, a guide
// section or a walkthrough card.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: tile
    property string icon
    property color tint: Vesperin.aurora
    property real side: 44
    property real symbolSize: 18
    property real fillOpacity: 0.12
    property real lineOpacity: 0.35

    width: side
    height: side
    radius: side * 0.27
    color: Qt.rgba(tint.r, tint.g, tint.b, fillOpacity)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, lineOpacity)
    Symbol {
        anchors.centerIn: parent
        name: tile.icon
        size: tile.symbolSize
        weight: 1.15
        color: tile.tint
    }
}
