// What follows the conversation in the chat's list, top to bottom: the folder
// card, the next actions, the open question (else how the last request was
// read), the action preview, the newest receipt, the working line and the
// banner of a running file action. Each shows only while it has something
// to show.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Column {
    id: footer
    objectName: "chatFooter"
    required property AssistantState assistant
    // Messages stand above: the list's spacing separates them.
    property bool afterMessages: true
    topPadding: afterMessages ? 12 : 0
    spacing: 12

    // 2. The folder card of the last answer.
    ArtifactCard {
        objectName: "chatFolderCard"
        visible: footer.assistant.folderCard !== null
        width: Math.min(650, footer.width)
        assistant: footer.assistant
        content: footer.assistant.folderCard
    }
    // 3. The next actions.
    SuggestedActions {
        objectName: "chatSuggestions"
        visible: footer.assistant.suggestions.length > 0
        width: Math.min(650, footer.width)
        assistant: footer.assistant
    }
    // 4. The open question, else how the last request was read.
    ClarificationCard {
        objectName: "chatClarification"
        visible: footer.assistant.pendingClarification !== null
        width: Math.min(650, footer.width)
        assistant: footer.assistant
    }
    InterpretationLine {
        objectName: "chatInterpretation"
        visible: footer.assistant.pendingClarification === null && footer.assistant.interpretationLine !== ""
        width: footer.width
        assistant: footer.assistant
    }
    // 5. The action preview.
    ActionPreviewCard {
        objectName: "chatActionPreview"
        visible: !!footer.assistant.actionPlan
        width: Math.min(650, footer.width)
        assistant: footer.assistant
    }
    // 6. The newest receipt.
    ReceiptCard {
        objectName: "chatReceipt"
        visible: footer.assistant.latestReceipt !== null
        width: Math.min(650, footer.width)
        assistant: footer.assistant
    }
    // 7. The working line.
    Row {
        objectName: "chatWorking"
        visible: footer.assistant.chatThinking
        spacing: 6
        GlowDot {
            anchors.verticalCenter: parent.verticalCenter
            color: Vesperin.aurora
            diameter: 5
            pulsing: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Working…"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
    // 8. The banner of a running file action.
    RowLayout {
        objectName: "chatApplying"
        visible: footer.assistant.actionBusy
        width: footer.width
        spacing: 8
        BusyIndicator {
            implicitWidth: 18
            implicitHeight: 18
            running: parent.visible
        }
        Text {
            text: "Applying the confirmed file plan…"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        ChatButton {
            objectName: "chatApplyingCancel"
            visible: footer.assistant.executingPlanID !== ""
            text: "Cancel"
            onClicked: footer.assistant.cancelAssistantOperation()
        }
    }
}
