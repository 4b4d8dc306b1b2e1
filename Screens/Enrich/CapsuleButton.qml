// A small outlined capsule button: a symbol and a word in one colour. A
// screen reader hears it by its word (or a longer name that starts with it,
// where buttons of one word sit side by side) and its tooltip as what it does.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: button
    property string symbol
    property string text
    property color tint: Vesperin.aurora
    property real padX: 10
    property real padY: 5
    property string help
    property string name: text
    signal clicked()

    implicitWidth: row.implicitWidth + 2 * padX
    implicitHeight: row.implicitHeight + 2 * padY

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: mouse.containsMouse ? Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.08) : "transparent"
        border.width: 1
        border.color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.4)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Symbol { visible: button.symbol !== ""; name: button.symbol; size: 9; color: button.tint; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: button.text
            color: button.tint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // A press puts the tooltip away until the pointer leaves: what the click
    // opens (a sheet over the button) is not covered by it.
    property bool tipDismissed: false
    PressArea {
        Accessible.name: button.name
        Accessible.description: button.help
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: button.tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) button.tipDismissed = false
        onActivated: button.clicked()
    }
    ToolTip.visible: help !== "" && mouse.containsMouse && !tipDismissed
    ToolTip.text: help
    ToolTip.delay: 600
}
