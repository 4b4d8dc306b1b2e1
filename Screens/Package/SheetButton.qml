// The sheet's filled action button: a symbol and a label on the accent, dimmed
// and inert while disabled.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: button
    property string symbol
    property string label
    Accessible.name: label
    Accessible.onPressAction: if (enabled) clicked()
    implicitWidth: content.implicitWidth + 28
    implicitHeight: content.implicitHeight + 14
    hoverEnabled: true
    background: Rectangle {
        radius: 7
        color: button.enabled ? Vesperin.aurora : Vesperin.char
        opacity: button.hovered && button.enabled ? 0.88 : 1
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== ""
                name: button.symbol
                size: 11
                color: Vesperin.onAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: Vesperin.onAccent
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
}
