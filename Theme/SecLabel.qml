// A section caption: upper-case mono text, a rule to the end of the row, and
// an optional count in the accent colour.
import QtQuick
import Korvane.Shell

Item {
    id: label
    property string text
    property var count: undefined

    implicitWidth: 200
    implicitHeight: 28 + row.height + 13
    width: parent ? parent.width : implicitWidth

    Row {
        id: row
        y: 28
        width: parent.width
        spacing: 10
        Text {
            id: caption
            text: label.text.toUpperCase()
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
            font.letterSpacing: 1.4
        }
        Rectangle {
            width: Math.max(0, row.width - caption.width - (countText.visible ? countText.width + 20 : 10))
            height: 1
            anchors.verticalCenter: caption.verticalCenter
            color: Vesperin.char
        }
        Text {
            id: countText
            objectName: "secLabelCount"
            visible: label.count !== undefined && label.count !== null
            text: visible ? String(label.count) : ""
            color: Vesperin.aurora
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
