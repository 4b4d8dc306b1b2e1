// A small square icon button of a job row; dimmed and deaf when not enabled,
// out of Tab order and not offered to a screen reader then either.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: button
    property string symbol
    property bool enabledNow: true
    property string help
    signal clicked()

    // Named by its tooltip: it has no words of its own.
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.focusable: true
    acts: enabledNow
    onActivated: if (enabledNow) clicked()

    width: 22; height: 22; radius: 6
    color: Vesperin.vesperin
    border.width: 1
    border.color: mouse.containsMouse && enabledNow ? Vesperin.charBright : Vesperin.char

    Symbol {
        anchors.centerIn: parent
        name: button.symbol
        size: 10
        color: button.enabledNow ? Vesperin.fgMuted : Vesperin.char
    }
    // A press puts the tooltip away until the pointer leaves.
    property bool tipDismissed: false
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabledNow
        cursorShape: Qt.PointingHandCursor
        onPressed: button.tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) button.tipDismissed = false
        onClicked: button.clicked()
    }
    ToolTip.visible: mouse.containsMouse && !tipDismissed
    ToolTip.text: help
    ToolTip.delay: 600
}
