// The Exact mode of the Duplicates screen: the scan's card, then the sets
// (at most 60 rows; the count, the summary and "Remove all extras" cover them all).
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Column {
    id: exact
    objectName: "dupExactContent"
    required property CleanupState cleanup
    readonly property int sets: cleanup.dupGroups.count
    readonly property var card: LibraryScreenTexts.exactCard(sets, cleanup.dupScanning, cleanup.dupStatus)

    width: parent ? parent.width : 600
    spacing: 0

    // A set whose extra copies went to the Trash (or that a scan no longer
    // finds) hands the keys on its buttons, ringed, to the same button of the
    // set in its place, else of the last set, and with no set left to the
    // scan button.
    RowKeys {
        id: rowKeys
        key: "groupId"
        onGiveTo: (row, place) => (row as DupExactRow).takeKeys(place)
        onNoRowLeft: {
            if (exact.visible)
                scanButton.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    DupStatusCard {
        objectName: "dupExactCard"
        DupSummaryLine {
            visible: exact.card.summary
            title: LibraryScreenTexts.setsTitle(exact.sets)
            detail: LibraryScreenTexts.reclaimableRun(exact.cleanup.dupReclaimable)
        }
        Text {
            objectName: "dupExactStatus"
            visible: !exact.card.summary
            width: parent.width
            text: exact.card.leftText
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        controls: [
            Text {
                objectName: "dupExactScanning"
                visible: exact.card.scanning
                anchors.verticalCenter: parent.verticalCenter
                text: exact.card.scanningText
                color: Vesperin.aurora
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            },
            CTA {
                objectName: "dupCancel"
                visible: exact.card.scanning
                anchors.verticalCenter: parent.verticalCenter
                title: "Cancel"
                icon: "xmark"
                ghost: true
                small: true
                onClicked: exact.cleanup.cancelDuplicateScan()
            },
            CTA {
                objectName: "dupRemoveAll"
                visible: exact.card.removeAll
                anchors.verticalCenter: parent.verticalCenter
                title: "Remove all extras"
                icon: "trash"
                small: true
                onClicked: exact.cleanup.removeAllDuplicates()
            },
            CTA {
                id: scanButton
                objectName: "dupScan"
                visible: !exact.card.scanning
                anchors.verticalCenter: parent.verticalCenter
                title: exact.card.scanTitle
                icon: "doc.on.doc"
                ghost: exact.card.scanGhost
                small: true
                onClicked: exact.cleanup.findExactDuplicates()
            }
        ]
    }

    Column {
        objectName: "dupExactResults"
        visible: exact.sets > 0
        width: parent.width
        spacing: 0

        Item { width: 1; height: 16 - 12 }
        SecLabel {
            objectName: "dupExactLabel"
            text: "Duplicate sets"
            count: Format.groupedText(exact.sets)
        }
        Column {
            width: parent.width
            spacing: 7
            Repeater {
                id: rows
                model: exact.cleanup.dupGroups
                onItemRemoved: (index, item) => rowKeys.going(rows, index, item,
                                                             (item as DupExactRow).placeOf(rowKeys.keysAt))
                delegate: DupExactRow {
                    required property int index
                    visible: index < LibraryScreenTexts.shownSets
                    cleanup: exact.cleanup
                }
            }
        }
        Text {
            objectName: "dupExactNote"
            visible: text !== ""
            topPadding: 8
            width: parent.width
            text: LibraryScreenTexts.exactNote(exact.sets)
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
    }
}
