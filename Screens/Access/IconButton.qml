// A small square icon button of the shared-files rows and blocks, with its
// tooltip; `framed` gives it the thin rounded edge.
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
    // Named by its tooltip: it has no words of its own.
    Accessible.name: tip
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
