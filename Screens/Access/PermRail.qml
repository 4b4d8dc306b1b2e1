// The permissions column folded into a narrow rail (wide layout): a click
// anywhere opens the column again. Its dot shows whether access is on.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: rail
    readonly property BridgeState bridge: AppState.bridge
    objectName: "permRail"
    readonly property AccessState access: AppState.access
    Accessible.name: "Open permissions"
    readonly property color dotColor: rail.bridge.mcpEnabled ? Vesperin.emerald : Vesperin.fgFaint
    width: 58
    height: 262
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: "Open permissions"
    background: Rectangle {
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
    }
    contentItem: Item {
        Column {
            y: 16
            width: parent.width
            spacing: 14
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28; height: 28; radius: 9
                color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.13)
                Symbol { anchors.centerIn: parent; name: "checkmark.shield"; size: 13; weight: 1.5; color: Vesperin.aurora }
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 16; height: 84
                Text {
                    anchors.centerIn: parent
                    rotation: 90
                    text: "Permissions"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.DemiBold
                }
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 8; height: 8
                Rectangle {
                    anchors.centerIn: parent
                    width: 14; height: 14; radius: 7
                    color: Qt.rgba(rail.dotColor.r, rail.dotColor.g, rail.dotColor.b, 0.3)
                }
                Rectangle {
                    objectName: "railDot"
                    anchors.fill: parent
                    radius: 4
                    color: rail.dotColor
                }
            }
        }
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom; anchors.bottomMargin: 16
            name: "chevron.left"; size: 12; weight: 1.5; color: Vesperin.fgFaint
        }
    }
    onClicked: rail.access.permOpen = true
}
