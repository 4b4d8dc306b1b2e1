// The link at the right of a sidebar section's label: a small symbol and one
// word in the accent, with a tooltip.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: link
    property string symbol
    property string word
    property string help
    Accessible.name: word
    Accessible.description: help

    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: link.help
    ToolTip.delay: 500
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    background: Item {}
    contentItem: Item {
        Row {
            id: row
            spacing: 4
            Symbol { name: link.symbol; size: 8; weight: 1.6; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: link.word
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
