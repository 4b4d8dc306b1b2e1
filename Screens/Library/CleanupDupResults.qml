// The duplicate results that replace the clean-up list while the filter bar's
// DUPLICATES row is on "Exact" or "Similar (AI)": a header with the number of
// sets and one action, the line of a running scan, then at most 80 exact
// sets or 60 near-duplicate sets (the count and the bulk action cover all).
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Column {
    id: results
    objectName: "cleanupDupResults"
    required property CleanupState cleanup
    required property string mode
    // "Exact" or "Similar (AI)"; empty while the results are off.
    readonly property bool exact: mode === "Exact"
    readonly property int sets: exact ? cleanup.dupGroups.count : cleanup.semDupGroups.count
    readonly property bool scanning: exact ? cleanup.dupScanning : cleanup.semDupScanning
    readonly property var header: CleanupScreenTexts.dupHeader(mode, sets, scanning)

    readonly property string emptyText: CleanupScreenTexts.dupEmptyText(mode, sets, scanning, cleanup.dupStatus,
                                                                        cleanup.semDupScanned,
                                                                        cleanup.semDupNothingSearchable)

    width: parent ? parent.width : 600
    spacing: 0

    // A set whose extra copies went to the Trash (or that the scan no longer
    // finds) would leave the keys on its buttons nowhere: they go, ringed, to
    // the same button of the set in its place, else of the last set, and with
    // no set left to the control before the sets (the chip that asked for
    // them).
    RowKeys {
        id: rowKeys
        key: "groupId"
        onGiveTo: (row, place) => (row as DupExactRow).takeKeys(place)
        onNoRowLeft: results.keysBeforeSets()
    }
    // So do the keys on a set of similar files whose older ones went: to
    // "Keep newest" of the set in its place, else of the last set.
    RowKeys {
        id: similarKeys
        key: "groupId"
        onGiveTo: row => (row as CleanupSimilarCard).takeKeys()
        onNoRowLeft: results.keysBeforeSets()
    }
    function keysBeforeSets() {
        const before = results.nextItemInFocusChain(false);
        if (results.visible && before)
            before.forceActiveFocus(Qt.TabFocusReason);
    }

    Item {
        width: parent.width
        height: Math.max(label.height, action.height)
        SecLabel {
            id: label
            objectName: "cleanupDupLabel"
            width: parent.width - (action.visible ? action.width + 12 : 0)
            text: results.header.title
            count: results.header.count
        }
        CTA {
            id: action
            objectName: "cleanupDupAction"
            anchors.right: parent.right
            anchors.verticalCenter: label.verticalCenter
            anchors.verticalCenterOffset: 7
            visible: results.header.action !== ""
            title: results.header.action === "cancel" ? "Cancel"
                 : results.header.action === "removeAll" ? "Remove all extras" : "Keep newest of each"
            icon: results.header.action === "cancel" ? "xmark" : "trash"
            ghost: results.header.action !== "removeAll"
            small: true
            onClicked: {
                if (results.header.action === "cancel") {
                    if (results.exact)
                        results.cleanup.cancelDuplicateScan();
                    else
                        results.cleanup.cancelSimilarScan();
                } else if (results.header.action === "removeAll") {
                    results.cleanup.removeAllDuplicates();
                } else {
                    results.cleanup.semDupTrashAllOlder();
                }
            }
        }
    }
    Text {
        objectName: "cleanupDupScanning"
        visible: text !== ""
        topPadding: 6
        width: parent.width
        text: CleanupScreenTexts.dupStatusLine(results.mode, results.sets, results.scanning, results.cleanup.dupStatus)
        wrapMode: Text.WordWrap
        color: Vesperin.aurora
        font.family: Vesperin.mono
        font.pixelSize: 11
        font.weight: Font.Medium
    }
    Text {
        objectName: "cleanupDupEmpty"
        visible: text !== ""
        topPadding: 18
        bottomPadding: 18
        width: parent.width
        text: results.emptyText
        wrapMode: Text.WordWrap
        color: Vesperin.fgFaint
        font.family: Vesperin.sans
        font.pixelSize: 13
    }
    Item { width: 1; height: 6 }
    Column {
        objectName: "cleanupExactSets"
        visible: results.exact
        width: parent.width
        spacing: 7
        Repeater {
            id: exactRows
            model: results.mode === "Exact" ? results.cleanup.dupGroups : null
            onItemRemoved: (index, item) => rowKeys.going(exactRows, index, item,
                                                         (item as DupExactRow).placeOf(rowKeys.keysAt))
            delegate: DupExactRow {
                required property int index
                visible: index < CleanupScreenTexts.exactRows
                cleanup: results.cleanup
                color: Vesperin.onyx
            }
        }
    }
    Column {
        objectName: "cleanupSimilarSets"
        visible: !results.exact
        width: parent.width
        spacing: 8
        Repeater {
            id: similarCards
            model: results.mode === "Similar (AI)" ? results.cleanup.semDupGroups : null
            onItemRemoved: (index, item) => similarKeys.going(similarCards, index, item, "")
            delegate: CleanupSimilarCard {
                required property int index
                visible: index < CleanupScreenTexts.similarCards
                cleanup: results.cleanup
            }
        }
    }
}
