// A small square icon button of the shared-files rows and blocks, with its
// tooltip; `framed` gives it the thin rounded edge. It shows no words: its
// `text` is what a listener hears, the tooltip unless a row of several needs
// to say what each acts on (the tooltip is then its description).
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: btn
    property string symbol
    property real symbolSize: 10
    property real weight: 1.5
    property real edge: 24
    property bool framed: true
    property color ink: Vesperin.fgMuted
    property color fill: "transparent"
    property string tip: ""
    text: tip
    Accessible.name: text
    Accessible.description: text !== tip ? tip : ""
    implicitWidth: edge
    implicitHeight: edge
    hoverEnabled: true
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
    contentItem: Item {
        Symbol { anchors.centerIn: parent; name: btn.symbol; size: btn.symbolSize; weight: btn.weight; color: btn.ink }
    }
    background: Rectangle {
        radius: 6
        color: btn.fill
        border.width: btn.framed ? 1 : 0
        border.color: Vesperin.char
    }
}
