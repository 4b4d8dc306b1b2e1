// The close button of overlay cards and drawers: a cross in a small outlined
// square, with a tooltip (it has no words of its own).
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Pressable {
    id: button
    property color ink: Vesperin.fgFaint
    property string help: "Close"
    signal clicked()

    width: 26
    height: 26
    radius: 7
    color: mouse.containsMouse ? Vesperin.vesperin : "transparent"
    border.width: 1
    border.color: Vesperin.char

    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.focusable: true
    onActivated: clicked()

    Symbol {
        anchors.centerIn: parent
        name: "xmark"
        size: 12
        color: button.ink
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: mouse.containsMouse
    ToolTip.text: help
    ToolTip.delay: 600
}
