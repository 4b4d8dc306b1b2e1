// The actions on the search results ticked in Find: how many are ticked,
// clearing or ticking all, and what can be done with them. Shown while the
// selection is not empty.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: panel
    readonly property FileActions fileActions: AppState.fileActions
    readonly property FindState find: AppState.find
    readonly property int selectedCount: find.selectedResultIDs ? find.selectedResultIDs.length : 0
    readonly property bool busy: panel.fileActions.selectionBusy.length > 0

    implicitWidth: 256
    visible: selectedCount > 0
    color: Vesperin.onyx

    component ActionButton: Pressable {
        id: button
        property string symbol
        property string label
        // An action that is not available is dimmed and says why on hover.
        property bool available: true
        property string unavailableReason
        acts: available
        Accessible.name: label
        Accessible.description: available ? "" : unavailableReason
        opacity: available && enabled ? 1 : 0.45
        width: parent ? parent.width : 200
        height: 32
        radius: 7
        color: hover.hovered && available ? Vesperin.charBright : Vesperin.char
        HoverHandler { id: hover }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 12
                color: Vesperin.fgMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                font.family: Vesperin.sans
                font.pixelSize: 13
                color: Vesperin.fg
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: button.available ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (button.available) button.activated()
        }
        ToolTip.visible: !button.available && hover.hovered && button.unavailableReason.length > 0
        ToolTip.text: button.unavailableReason
    }

    Flickable {
        id: panelScroll
        FocusReveal { flickable: panelScroll }
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: parent.width
            // Nothing here reacts while a job on the selection runs.
            enabled: !panel.busy
            spacing: 6

            Item {
                width: parent.width
                height: 24
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: Format.groupedText(panel.selectedCount) + " selected"
                    font.family: Vesperin.sans
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Vesperin.fg
                }
                Symbol {
                    id: clearSymbol
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "xmark"
                    size: 11
                    color: Vesperin.fgMuted
                    PressArea {
                        Accessible.name: "Clear selection"
                        anchors.fill: parent
                        anchors.margins: -6
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        ToolTip.visible: containsMouse
                        ToolTip.text: "Clear selection"
                        onActivated: panel.find.clearResultSelection()
                    }
                }
            }

            Text {
                objectName: "selectAllButton"
                bottomPadding: 8
                text: "Select all " + Format.groupedText(panel.find.selectableResultCount)
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Vesperin.aurora
                PressArea {
                    Accessible.name: parent.text
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: panel.find.selectAllResults()
                }
            }

            Row {
                objectName: "selectionBusyLine"
                visible: panel.busy
                width: parent.width
                bottomPadding: 8
                spacing: 8
                BusyIndicator {
                    anchors.verticalCenter: busyText.verticalCenter
                    width: 16
                    height: 16
                    running: panel.busy
                }
                Text {
                    id: busyText
                    width: parent.width - 24
                    text: panel.fileActions.selectionBusy
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Vesperin.fgMuted
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            ActionButton {
                objectName: "shareWithAIButton"
                symbol: "sparkles"
                label: "Share with AI"
                onActivated: AppState.access.shareSelectionWithAI()
            }
            ActionButton {
                objectName: "addToCollectionButton"
                symbol: "folder.badge.plus"
                label: "Add to File Collection\u2026"
                onActivated: panel.fileActions.addSelectionToCollection()
            }
            ActionButton {
                objectName: "assignTagButton"
                symbol: "tag"
                label: "Assign tag…"
                onActivated: panel.fileActions.promptSelectionTag()
            }
            ActionButton {
                objectName: "copyToFolderButton"
                symbol: "folder"
                label: "Copy to folder…"
                onActivated: panel.fileActions.copySelectionToFolder()
            }
            ActionButton {
                objectName: "glacierButton"
                symbol: "snowflake"
                label: "Compress to Glacier…"
                onActivated: panel.fileActions.glacierizeSelection()
            }
            ActionButton {
                objectName: "packageButton"
                symbol: "doc.zipper"
                label: "Package as one .zip…"
                onActivated: panel.fileActions.zipResultSelection()
            }
            ActionButton {
                objectName: "passwordZipButton"
                symbol: "lock"
                label: "Password-protect .zip…"
                onActivated: panel.fileActions.promptSelectionPassword()
            }
        }
    }

}
