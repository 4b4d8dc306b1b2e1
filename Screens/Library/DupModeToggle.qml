// The Duplicates screen's mode switch: "Exact" and "Similar (AI)" side by
// side in one capsule. Pressing a mode shows it and scans it when it has no
// sets yet (the state decides).
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: toggle
    objectName: "dupModeToggle"
    required property CleanupState cleanup

    width: modes.width + 2
    height: modes.height + 2
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Vesperin.char
    clip: true

    Row {
        id: modes
        x: 1; y: 1
        spacing: 0
        Repeater {
            model: ["Exact", "Similar (AI)"]
            delegate: Pressable {
                id: modeButton
                required property string modelData
                readonly property bool chosen: String(toggle.cleanup.dupMode) === modelData
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: chosen
                onActivated: toggle.cleanup.chooseDupMode(modelData)
                objectName: "dupMode:" + modelData
                width: label.implicitWidth + 32
                height: label.implicitHeight + 14
                radius: height / 2
                color: chosen ? Vesperin.aurora : "transparent"
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: modeButton.modelData
                    color: modeButton.chosen ? Vesperin.vesperin : Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: toggle.cleanup.chooseDupMode(modeButton.modelData)
                }
            }
        }
    }
}
