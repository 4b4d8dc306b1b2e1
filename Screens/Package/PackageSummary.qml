// The sheet's label-over-value tile: the label upper-cased and faint, the value large.
import QtQuick
import Korvane.Shell

Column {
    property string label
    property string value
    spacing: 2
    Text {
        text: parent.label.toUpperCase()
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 0.6
    }
    Text {
        objectName: "summary:" + parent.label
        text: parent.value
        color: Vesperin.fg
        font.family: Vesperin.sans
        font.pixelSize: 16
        font.weight: Font.Bold
    }
}
