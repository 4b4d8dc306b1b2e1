// One activity line of a studio turn: a gear and the line, cut at the end.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Row {
    id: activityLine
    property string line
    spacing: 6
    Symbol {
        name: "gearshape.arrow.trianglehead.2.clockwise.rotate.90"
        size: 8
        color: Vesperin.fgFaint
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        width: Math.max(0, activityLine.width - 14)
        text: activityLine.line
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
        elide: Text.ElideRight
        maximumLineCount: 1
        anchors.verticalCenter: parent.verticalCenter
    }
}
