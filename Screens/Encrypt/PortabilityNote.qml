// A tinted note box: a symbol in the tint and a text that wraps to as many
// lines as it needs.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: note
    property string icon
    property color tint: Vesperin.sky
    property string text

    width: parent ? parent.width : 400
    implicitHeight: row.implicitHeight + 20
    height: implicitHeight
    radius: 9
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.07)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.22)

    Row {
        id: row
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 9
        Symbol {
            y: 1
            name: note.icon
            size: 13
            color: note.tint
        }
        Text {
            objectName: "noteText"
            width: row.width - 13 - row.spacing
            text: note.text
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
            lineHeightMode: Text.FixedHeight
            lineHeight: 15 + 2
            wrapMode: Text.WordWrap
        }
    }
}
