// A 26-point square that is only a symbol (the folder button, the row menu
// and the sheet's close button), with a tooltip saying what it does.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: button
    property string icon
    property string help
    // What a screen reader calls it (by default its tooltip).
    property string label: help
    property bool bold: false
    property color fill: Vesperin.vesperin
    signal clicked()

    // The keys given to the button, ringed as Tab rings it.
    function takeKeys() {
        mouse.forceActiveFocus(Qt.TabFocusReason);
    }

    width: 26
    height: 26
    radius: 7
    color: fill
    border.width: mouse.containsMouse ? 1 : 0
    border.color: Vesperin.char

    Symbol {
        anchors.centerIn: parent
        name: button.icon
        size: 13
        weight: button.bold ? 1.4 : 1
        color: mouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
    }
    PressArea {
        Accessible.name: button.label
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onActivated: button.clicked()
    }
    ToolTip.visible: mouse.containsMouse && button.help !== ""
    ToolTip.text: button.help
    ToolTip.delay: 500
}
