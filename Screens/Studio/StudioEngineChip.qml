// One engine that can write now; a click makes it the studio's engine.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

ChoiceButton {
    id: chip
    required property StudioSidebarModel side
    required property string key
    required property string title
    required property string help
    required property bool on

    objectName: "studioEngineChip:" + key
    // One of the engines to choose from: a listener hears which is chosen.
    Accessible.name: chip.title
    Accessible.description: chip.help
    checked: chip.on
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: chip.help
    ToolTip.delay: 500
    implicitWidth: Math.min(label.implicitWidth, 180) + 14
    implicitHeight: label.implicitHeight + 8
    onClicked: chip.side.chooseEngine(chip.key)
    background: Rectangle {
        radius: height / 2
        color: chip.on ? Vesperin.auroraSoft : "transparent"
        border.width: 1
        border.color: chip.on ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4) : Vesperin.char
    }
    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 180)
            text: chip.title
            color: chip.on ? Vesperin.aurora : Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            elide: Text.ElideMiddle
        }
    }
}
