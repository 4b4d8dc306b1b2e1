// The file action awaiting confirmation: what it does to how many items, the
// warning of its kind, the destination, the planned moves (or the sources),
// and Cancel and Confirm. Nothing happens on disk before Confirm.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: preview
    required property AssistantState assistant
    readonly property var plan: assistant.actionPlan || ({ title: "", countText: "", warning: "", lines: [],
                                                          listsMoves: false, confirmLabel: "Confirm",
                                                          destructive: false })

    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.Grouping
    Accessible.name: "Review: " + preview.plan.title
    Accessible.description: preview.plan.countText
    radius: 10
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.charBright

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 9

        RowLayout {
            width: parent.width
            spacing: 8
            Symbol {
                name: "checklist"
                size: 13
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
                color: Vesperin.aurora
            }
            Text {
                objectName: "chatPreviewTitle"
                text: "Review: " + preview.plan.title
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "chatPreviewCount"
                text: preview.plan.countText
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
            }
        }
        Text {
            objectName: "chatPreviewWarning"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            text: preview.plan.warning
            wrapMode: Text.Wrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 11
        }
        Text {
            objectName: "chatPreviewDestination"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: !!preview.plan.destination
            width: parent.width
            text: "Destination: " + (preview.plan.destination || "")
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
        }
        // The planned items, scrolling within at most 110 (moves) or 90 points.
        Flickable {
            id: items
            FocusReveal { flickable: items }
            objectName: "chatPreviewList"
            visible: preview.plan.lines.length > 0
            width: parent.width
            height: Math.min(lines.implicitHeight, preview.plan.listsMoves ? 110 : 90)
            contentHeight: lines.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: items.contentHeight > items.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            Column {
                id: lines
                width: items.width - 12
                spacing: 4
                Repeater {
                    model: preview.plan.lines
                    Text {
                        required property string modelData
                        objectName: "chatPreviewLine"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData
                        width: lines.width
                        text: modelData
                        elide: Text.ElideMiddle
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 8
                        font.weight: Font.Medium
                    }
                }
            }
        }
        RowLayout {
            width: parent.width
            ChatButton {
                objectName: "chatPreviewCancel"
                text: "Cancel"
                onClicked: preview.assistant.cancelAssistantAction()
            }
            Item { Layout.fillWidth: true }
            ChatButton {
                objectName: "chatPreviewConfirm"
                text: preview.plan.confirmLabel
                prominent: true
                tint: preview.plan.destructive ? Vesperin.signal : Vesperin.aurora
                onClicked: preview.assistant.confirmAssistantAction()
            }
        }
    }
}
