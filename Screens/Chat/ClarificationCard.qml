// The question the assistant waits on, with its answers as buttons; an
// answer is sent as the person's reply.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: card
    required property AssistantState assistant
    readonly property var question: assistant.pendingClarification || ({ question: "", choices: [] })

    implicitHeight: column.implicitHeight + 20
    radius: 9
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.charBright

    Column {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8
        Row {
            spacing: 7
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "questionmark.bubble"
                size: 13
                color: Vesperin.aurora
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "One detail before I continue"
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Text {
            objectName: "chatClarificationQuestion"
            width: parent.width
            text: card.question.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 11
        }
        Flow {
            visible: card.question.choices.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: card.question.choices
                ChatButton {
                    required property string modelData
                    objectName: "chatChoice:" + modelData
                    text: modelData
                    onClicked: card.assistant.sendChat(modelData)
                }
            }
        }
    }
}
