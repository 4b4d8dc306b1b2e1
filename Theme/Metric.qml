// A statistic tile: an upper-case key, a large value and a note under it.
import QtQuick
import Korvane.Shell

Rectangle {
    id: metric
    property string k
    property string v
    property string note
    property bool mint: false
    property var valueColor: undefined
    property real valueSize: 26
    property bool fill: false

    implicitWidth: 200
    implicitHeight: col.implicitHeight + 36
    height: fill && parent ? parent.height : implicitHeight
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: col
        x: 18; y: 18
        width: parent.width - 36
        Text {
            width: parent.width
            text: metric.k.toUpperCase()
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 1
        }
        Item { width: 1; height: 10 }
        Text {
            width: parent.width
            text: metric.v
            wrapMode: Text.Wrap
            color: metric.valueColor !== undefined && metric.valueColor !== null ? metric.valueColor
                 : metric.mint ? Vesperin.aurora : Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: metric.valueSize
            font.weight: Font.Bold
            font.letterSpacing: -0.015 * metric.valueSize
        }
        Item { width: 1; height: 6 }
        Text {
            width: parent.width
            text: metric.note
            wrapMode: Text.Wrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
}
