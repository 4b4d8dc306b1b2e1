// The Similar (AI) mode of the Duplicates screen: the near-duplicate scan's
// card, then the sets as cards (at most 60; the count, the summary and the
// keep-newest-of-each button cover them all). Each removal asks first.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Column {
    id: similar
    objectName: "similarContent"
    required property CleanupState cleanup
    readonly property int sets: cleanup.semDupGroups.count
    readonly property var card: LibraryScreenTexts.similarCard(sets, cleanup.semDupScanning, cleanup.semDupScanned,
                                                               cleanup.semDupFileCount)

    width: parent ? parent.width : 600
    spacing: 0

    // A set whose older files went to the Trash (or that a scan no longer
    // finds) hands the keys on it, ringed, to "Keep newest" of the set in its
    // place, else of the last set, and with no set left to the scan button.
    RowKeys {
        id: rowKeys
        key: "groupId"
        onGiveTo: row => (row as SimilarSetCard).takeKeys()
        onNoRowLeft: {
            if (similar.visible)
                scanButton.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    DupStatusCard {
        objectName: "similarCard"
        DupSummaryLine {
            visible: similar.card.left === "summary"
            title: LibraryScreenTexts.setsTitle(similar.sets)
            detail: LibraryScreenTexts.recoverableRun(similar.cleanup.semDupWastedTotal)
        }
        Text {
            objectName: "similarExtra"
            visible: similar.card.left === "summary"
            width: parent.width
            text: similar.card.extraText
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "similarNothing"
            visible: similar.card.left === "nothingFound"
            width: parent.width
            text: "No duplicates found among your AI-ready files."
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
        // Nothing could be compared by content: say what it takes.
        Text {
            objectName: "similarNeedsSearchable"
            visible: similar.card.left === "nothingFound" && similar.cleanup.semDupNothingSearchable
            width: parent.width
            text: CleanupScreenTexts.similarNeedsSearchable()
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "similarDescription"
            visible: similar.card.left === "description"
            width: parent.width
            text: "Scan your enriched library for duplicate & near-duplicate files."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        controls: [
            BusyIndicator {
                objectName: "similarBusy"
                visible: similar.card.scanning
                running: visible
                implicitWidth: 22
                implicitHeight: 22
                anchors.verticalCenter: parent.verticalCenter
            },
            CTA {
                id: scanButton
                objectName: "similarScan"
                visible: !similar.card.scanning
                anchors.verticalCenter: parent.verticalCenter
                title: similar.card.scanTitle
                icon: "rectangle.on.rectangle"
                small: true
                onClicked: similar.cleanup.scanSemanticDuplicates()
            }
        ]
    }

    Column {
        objectName: "similarResults"
        visible: similar.sets > 0
        width: parent.width
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(label.height, keepAll.height + 28)
            SecLabel {
                id: label
                objectName: "similarLabel"
                width: parent.width - keepAll.width - 14
                text: "Duplicate sets"
                count: Format.groupedText(similar.sets)
            }
            Rectangle {
                id: keepAll
                objectName: "similarKeepAll"
                anchors.right: parent.right
                y: 28 + (12 - height) / 2
                width: keepAllRow.implicitWidth + 22
                height: keepAllRow.implicitHeight + 12
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.4)
                Row {
                    id: keepAllRow
                    anchors.centerIn: parent
                    spacing: 5
                    Symbol {
                        name: "trash"
                        size: 9
                        color: Vesperin.signal
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: "Keep newest of each · Trash the rest"
                        color: Vesperin.signal
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                PressArea {
                    Accessible.name: "Keep newest of each, Trash the rest"
                    id: keepAllMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: similar.cleanup.semDupTrashAllOlder()
                }
                ToolTip.visible: keepAllMouse.containsMouse
                ToolTip.text: "Move every older copy across all sets to the Trash"
            }
        }
        Column {
            width: parent.width
            spacing: 10
            Repeater {
                id: cards
                model: similar.cleanup.semDupGroups
                onItemRemoved: (index, item) => rowKeys.going(cards, index, item, "")
                delegate: SimilarSetCard {
                    required property int index
                    visible: index < LibraryScreenTexts.shownSets
                    cleanup: similar.cleanup
                }
            }
        }
        Text {
            objectName: "similarNote"
            visible: text !== ""
            topPadding: 8
            width: parent.width
            text: LibraryScreenTexts.similarNote(similar.sets)
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
    }
}
