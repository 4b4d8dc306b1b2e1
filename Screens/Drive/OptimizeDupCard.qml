// Card 2 of the Optimise page: the chosen drive's exact duplicates. It starts
// and cancels the clean-up state's drive scan, shows its status line, lists
// the first sets found and removes extras (all at once or one set at a time;
// the oldest copy of each set stays). The keys that were on a set's row as it
// goes move to the set that takes its place (or the one above), and from a
// button that hides to "Cancel" while a scan runs, else "Find duplicates".
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

OptimizeCard {
    id: card
    readonly property CleanupState cleanup: AppState.cleanup
    readonly property int sets: cleanup.dupGroups.count
    readonly property var look: OptimizeTexts.dupCard(sets, cleanup.dupScanning, cleanup.dupStatus)
    // Whether the keys are on `item` or inside it.
    function keysIn(item: Item): bool {
        for (let at = card.keysAt; at; at = at.parent)
            if (at === item)
                return true;
        return false;
    }
    // Where the row of a set that went had the keys.
    property int rowKeysAt: -1
    function giveRowKeysBack() {
        const at = card.rowKeysAt;
        card.rowKeysAt = -1;
        for (let i = Math.min(at, rows.count - 1); i >= 0; --i) {
            const row = rows.itemAt(i) as OptimizeDupRow;
            if (row && row.visible) {
                row.takeKeys();
                return;
            }
        }
        (cancelButton.visible ? cancelButton : findButton).forceActiveFocus(Qt.TabFocusReason);
    }

    badge: "2"
    keyStops: [cancelButton, findButton]
    title: "Find duplicates"
    detail: "Group files by size, then confirm byte-for-byte with a SHA-256 hash. The oldest copy is kept; "
            + "extras move to the Trash (recoverable)."

    RowLayout {
        objectName: "dupControls"
        width: parent.width
        spacing: 12
        CardLine {
            objectName: "dupStatus"
            Layout.fillWidth: true
            visible: card.look.statusShown
            text: card.look.status
            color: card.look.statusAccent ? Vesperin.aurora : Vesperin.fgFaint
        }
        Item {
            Layout.fillWidth: true
            visible: !card.look.statusShown
        }
        CTA {
            id: cancelButton
            objectName: "dupCancel"
            visible: card.look.cancelShown
            title: "Cancel"
            icon: "xmark"
            ghost: true
            small: true
            onClicked: card.cleanup.cancelDuplicateScan()
        }
        CTA {
            objectName: "dupRemoveAll"
            visible: card.look.removeAllShown
            title: "Remove all extras"
            icon: "trash"
            small: true
            onClicked: card.cleanup.removeAllDuplicates()
        }
        CTA {
            id: findButton
            objectName: "dupFind"
            visible: card.look.findShown
            title: "Find duplicates"
            icon: "doc.on.doc"
            ghost: card.look.findGhost
            small: true
            onClicked: card.cleanup.findDuplicates()
        }
    }

    Column {
        objectName: "dupList"
        visible: card.sets > 0
        width: parent.width
        spacing: 7
        Repeater {
            id: rows
            model: card.cleanup.dupGroups
            onItemRemoved: (index, item) => {
                if (card.keysIn(item)) {
                    card.rowKeysAt = index;
                    Qt.callLater(card.giveRowKeysBack);
                }
            }
            OptimizeDupRow {
                required property int index
                visible: index < OptimizeTexts.shownSets
                cleanup: card.cleanup
            }
        }
        Text {
            objectName: "dupMore"
            visible: card.look.moreLine !== ""
            width: parent.width
            topPadding: 2
            text: card.look.moreLine
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
    }
}
