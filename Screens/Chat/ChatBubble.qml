// One message of the conversation: its text in a bubble (the person's on the
// trailing side in the accent, the assistant's on the leading side), the
// "Work performed" lines kept with an answer, and the files it carries.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: bubble
    required property AssistantState assistant
    required property string messageId
    required property string role
    required property string text
    required property int fileCount
    required property var activity
    // The "Work performed" lines are open; the list keeps this per message.
    property bool workOpen: false
    signal toggleWork()

    readonly property bool mine: role === "user"
    objectName: "chatBubble:" + (mine ? "user:" : "assistant:") + text.slice(0, 40)
    implicitHeight: column.height
    height: column.height

    Column {
        id: column
        // Never nearer than 60 to the other side, at most 660 wide.
        width: Math.min(660, bubble.width - 60)
        x: bubble.mine ? bubble.width - width : 0
        spacing: 8

        // The text, selectable, as plain text; an empty text keeps its bubble.
        Rectangle {
            id: textBlock
            objectName: "chatBubbleText"
            width: Math.min(measure.implicitWidth + 24, column.width)
            height: body.implicitHeight + 18
            x: bubble.mine ? column.width - width : 0
            radius: 10
            color: bubble.mine ? Vesperin.aurora : Vesperin.vesperin
            border.width: bubble.mine ? 0 : 1
            border.color: Vesperin.char

            Text {
                id: measure
                Accessible.ignored: true
                visible: false
                text: bubble.text
                textFormat: Text.PlainText
                font: body.font
            }
            // A screen reader reads the message as its text.
            TextEdit {
                id: body
                Accessible.role: Accessible.StaticText
                Accessible.name: bubble.text
                x: 12
                y: 9
                width: parent.width - 24
                text: bubble.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: bubble.mine ? Vesperin.vesperin : Vesperin.fg
                selectionColor: bubble.mine ? Vesperin.vesperin : Vesperin.auroraSoft
                selectedTextColor: bubble.mine ? Vesperin.aurora : Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
            }
        }

        // "Work performed": the steps taken for this answer, closed at first.
        Column {
            objectName: "chatWorkPerformed"
            visible: bubble.activity.length > 0
            x: bubble.mine ? column.width - width : 0
            spacing: 4
            Row {
                spacing: 4
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: bubble.workOpen ? "chevron.down" : "chevron.right"
                    size: 8
                    color: Vesperin.fgFaint
                }
                Text {
                    objectName: "chatWorkToggle"
                    text: "Work performed"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    PressArea {
                        Accessible.name: "Work performed"
                        anchors.fill: parent
                        anchors.margins: -3
                        cursorShape: Qt.PointingHandCursor
                        onActivated: bubble.toggleWork()
                    }
                }
            }
            Column {
                visible: bubble.workOpen
                spacing: 3
                Repeater {
                    model: bubble.workOpen ? bubble.activity : []
                    Text {
                        required property string modelData
                        objectName: "chatWorkLine"
                        width: Math.min(implicitWidth, column.width)
                        text: modelData
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 9
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // The files the message carries. (A Repeater rather than a Loader: a
        // reused row of a list cannot load a bound component in Qt 6.4.)
        Repeater {
            model: bubble.fileCount > 0 ? 1 : 0
            ChatPhotoGrid {
                x: bubble.mine ? column.width - width : 0
                assistant: bubble.assistant
                messageId: bubble.messageId
            }
        }
    }
}
