// A small square button that is only a symbol, with a tooltip saying what it does.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: button
    property string icon
    property string help
    // What a screen reader calls it (by default its tooltip).
    property string label: help
    property real iconSize: 12
    property bool bold: false
    property color fill: Vesperin.vesperin
    signal clicked()

    // Named by its label, its tooltip unless told: it has no words of its own.
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.focusable: true
    onActivated: clicked()

    width: 26
    height: 26
    radius: 7
    color: fill
    border.width: mouse.containsMouse ? 1 : 0
    border.color: Vesperin.char

    Symbol {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        weight: button.bold ? 1.4 : 1
        color: mouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: mouse.containsMouse && button.help !== ""
    ToolTip.text: button.help
    ToolTip.delay: 500
}
