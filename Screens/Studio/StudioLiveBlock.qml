// The running turn at the end of the conversation: the approach with its
// steps ticked off, the activity so far, the working line and the stage.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Column {
    id: live
    objectName: "studioLiveBlock"
    required property StudioState studio
    required property StudioSidebarModel side
    spacing: 4

    Item {
        visible: live.studio.plan.length > 0
        width: live.width
        height: visible ? planBox.height + 2 : 0
        Rectangle {
            id: planBox
            objectName: "studioApproach"
            width: parent.width
            height: planColumn.implicitHeight + 18
            radius: 9
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.char
            Column {
                id: planColumn
                x: 9; y: 9
                width: parent.width - 18
                spacing: 4
                Text {
                    text: "APPROACH"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                    font.letterSpacing: 1
                }
                Repeater {
                    model: live.studio.plan
                    Row {
                        id: step
                        required property string modelData
                        required property int index
                        readonly property bool done: index < live.studio.planDone
                        objectName: "studioPlanStep:" + index
                        width: planColumn.width
                        spacing: 6
                        Symbol {
                            objectName: "studioPlanMark"
                            y: 1
                            name: step.done ? "checkmark.circle.fill" : "circle"
                            size: 10
                            color: step.done ? Vesperin.aurora : Vesperin.fgFaint
                        }
                        Text {
                            width: step.width - 16
                            text: step.modelData
                            color: step.done ? Vesperin.fgMuted : Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 11
                            lineHeight: 1.15
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
    Repeater {
        model: live.studio.activity
        StudioActivityLine {
            required property string modelData
            line: modelData
            width: live.width
        }
    }
    Row {
        spacing: 6
        GlowDot {
            color: Vesperin.aurora
            diameter: 5
            pulsing: live.visible
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "studioWorkingLine"
            width: live.width - 11
            text: live.side.workingLine
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "studioProgressLine"
        visible: live.studio.progress !== ""
        x: 11
        width: live.width - 11
        text: live.studio.progress
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
}
