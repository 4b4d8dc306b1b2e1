// A small button of the chat's cards: outlined ("bordered"), or filled with
// its tint ("prominent"); dimmed and deaf while disabled.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: button
    property string text
    property string symbol
    property bool prominent: false
    property color tint: Vesperin.aurora
    // Monospaced semibold labels (the suggestion buttons); else the sans face.
    property bool mono: false
    property bool trailingSymbol: false
    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    onActivated: if (enabled) clicked()

    readonly property color ink: prominent ? Vesperin.onAccent : Vesperin.fg
    implicitWidth: label.implicitWidth + 20
    implicitHeight: Math.max(22, label.implicitHeight + 10)
    radius: 6
    opacity: enabled ? 1 : 0.5
    color: prominent ? (mouse.containsMouse ? Qt.darker(tint, 1.08) : tint)
                     : (mouse.containsMouse ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : Vesperin.onyx)
    border.width: prominent ? 0 : 1
    border.color: Vesperin.charBright

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 5
        layoutDirection: button.trailingSymbol ? Qt.RightToLeft : Qt.LeftToRight
        Symbol {
            visible: button.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: button.trailingSymbol ? 8 : 11
            weight: 1.2
            color: button.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.ink
            font.family: button.mono ? Vesperin.mono : Vesperin.sans
            font.pixelSize: button.mono ? 9 : 12
            font.weight: button.mono || button.prominent ? Font.DemiBold : Font.Medium
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
