// The newest carried-out file action: whether it worked (or was undone),
// its summary and time, Undo while it can be undone, and Reveal for what it
// made.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: receipt
    required property AssistantState assistant
    readonly property var entry: assistant.latestReceipt || ({ id: "", message: "", timeText: "", failed: 0,
                                                               undone: false, showUndo: false, revealPath: "" })

    implicitHeight: row.implicitHeight + 20
    radius: 9
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 9
        Symbol {
            objectName: "chatReceiptSymbol"
            name: receipt.entry.undone ? "arrow.uturn.backward.circle" : "checkmark.circle.fill"
            size: 16
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            color: receipt.entry.failed > 0 ? Vesperin.signal : Vesperin.aurora
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "chatReceiptMessage"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                width: parent.width
                text: receipt.entry.message
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Text {
                text: receipt.entry.timeText
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 8
                font.weight: Font.Medium
            }
        }
        ChatButton {
            objectName: "chatReceiptUndo"
            visible: receipt.entry.showUndo
            text: "Undo"
            onClicked: receipt.assistant.undoAssistantReceipt(receipt.entry.id)
        }
        ChatButton {
            objectName: "chatReceiptReveal"
            visible: receipt.entry.revealPath !== ""
            text: "Reveal"
            onClicked: receipt.assistant.revealReceipt(receipt.entry.id)
        }
    }
}
