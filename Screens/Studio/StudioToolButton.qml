// A borderless symbol button of the studio toolbar: the symbol at 10 points
// in the foreground colour, dimmed when the button is off, in a 24 × 22
// frame that takes the click over its whole rectangle.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: button
    property string symbol
    property string help

    Accessible.name: help
    hoverEnabled: true
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    ToolTip.delay: 500
    implicitWidth: 24
    implicitHeight: 22
    background: Rectangle {
        radius: 5
        color: button.hovered && button.enabled ? Vesperin.char : "transparent"
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            size: 10
            weight: 1.4
            color: button.enabled ? Vesperin.fg : Vesperin.fgFaint
            opacity: button.enabled ? 1 : 0.5
        }
    }
}
