// One tip of a guide topic: a tick in the topic's colour and the text.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Row {
    id: tip
    property string text
    property color tint: Vesperin.aurora
    spacing: 8
    width: parent ? parent.width : implicitWidth

    Symbol {
        objectName: "tipTick"
        y: 3
        name: "checkmark"
        size: 10
        weight: 1.6
        color: tip.tint
    }
    Text {
        width: tip.width - 18
        text: tip.text
        color: Vesperin.fg
        font.family: Vesperin.sans
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
}
