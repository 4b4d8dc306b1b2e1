// A plain text button of the sheet ("Cancel", "Clear").
import QtQuick
import QtQuick.Controls
import Korvane.Shell

AbstractButton {
    id: button
    property string label
    property bool mono: false
    Accessible.name: label
    hoverEnabled: true
    implicitWidth: caption.implicitWidth + 8
    implicitHeight: caption.implicitHeight + 8
    contentItem: Text {
        id: caption
        text: button.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.hovered ? Vesperin.fg : Vesperin.fgMuted
        font.family: button.mono ? Vesperin.mono : Vesperin.sans
        font.pixelSize: button.mono ? 10 : 12
        font.weight: button.mono ? Font.Medium : Font.Normal
    }
    background: Item {}
}
