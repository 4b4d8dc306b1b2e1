// One message of the studio conversation: the person's at the right in the
// accent, the model's at the left, selectable; an answer of a turn carries
// its activity lines behind a closed "N analysis steps" disclosure.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: bubble
    required property StudioSidebarModel side
    required property string role
    required property string text
    required property var activity
    property bool open: false

    readonly property bool mine: role === "user"
    objectName: "studioBubble:" + (mine ? "user:" : "assistant:") + text.slice(0, 30)
    implicitHeight: column.height
    height: column.height

    Column {
        id: column
        width: bubble.width - 30
        x: bubble.mine ? 30 : 0
        spacing: 5

        Column {
            objectName: "studioSteps"
            visible: !bubble.mine && bubble.activity.length > 0
            spacing: 3
            PressArea {
                Accessible.name: bubble.side.analysisSteps(bubble.activity.length)
                width: stepsLabel.width
                height: stepsLabel.height
                cursorShape: Qt.PointingHandCursor
                onActivated: bubble.open = !bubble.open
                Row {
                    id: stepsLabel
                    spacing: 4
                    Symbol {
                        name: bubble.open ? "chevron.down" : "chevron.right"
                        size: 8; weight: 1.6
                        color: Vesperin.fgFaint
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "studioStepsLabel"
                        text: bubble.side.analysisSteps(bubble.activity.length)
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Column {
                visible: bubble.open
                spacing: 3
                Repeater {
                    model: bubble.open ? bubble.activity : []
                    StudioActivityLine {
                        required property string modelData
                        line: modelData
                        width: column.width
                    }
                }
            }
        }

        Rectangle {
            objectName: "studioBubbleText"
            width: Math.min(measure.implicitWidth + 20, column.width)
            height: body.implicitHeight + 14
            x: bubble.mine ? column.width - width : 0
            radius: 9
            color: bubble.mine ? Vesperin.aurora : Vesperin.onyx
            border.width: bubble.mine ? 0 : 1
            border.color: Vesperin.char
            Text {
                id: measure
                visible: false
                text: bubble.text
                textFormat: Text.PlainText
                font: body.font
            }
            TextEdit {
                id: body
                x: 10; y: 7
                width: parent.width - 20
                text: bubble.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: bubble.mine ? Vesperin.vesperin : Vesperin.fg
                selectionColor: bubble.mine ? Vesperin.vesperin : Vesperin.auroraSoft
                selectedTextColor: bubble.mine ? Vesperin.aurora : Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
        }
    }
}
