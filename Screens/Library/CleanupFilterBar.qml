// The clean-up filter bar: sort order, last opening, size floor, type (or the
// applications list) and the duplicate results, one row of chips each. A chip
// is lit while the state holds its value; a strip along the bottom sweeps
// while the list loads. To the keys each row is one stop, its lit chip, and
// the arrows choose the chip beside. The chips are made afresh with each
// choice: the chip the keys chose a filter on gets them back in its new place.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: bar
    readonly property LibraryFacts facts: AppState.facts
    objectName: "cleanupFilterBar"
    required property CleanupState cleanup
    readonly property var rows: CleanupScreenTexts.filterRows(cleanup.cleanupSort, cleanup.cleanupNotOpenedMonths,
                                                              cleanup.cleanupMinGB, cleanup.cleanupTypeFilter,
                                                              cleanup.cleanupShowsApps, cleanup.cleanupDupMode,
                                                              Object.keys(bar.facts.groupCounts))

    // The chip (its name) to give the keys back to once the chips are made
    // again, and the chip of that name among them.
    property string keysChip: ""
    function chipNamed(name: string, from: Item): Item {
        for (let i = 0; i < from.children.length; ++i) {
            const c = from.children[i];
            const found = c.objectName === name ? c : bar.chipNamed(name, c);
            if (found)
                return found;
        }
        return null;
    }
    // Chooses chip `index` of `row` (a click, Space or the arrows); with the
    // keys, the chip gets them back once the chips are made again.
    function choose(row: var, index: int, withKeys: bool) {
        const chip = row.chips[index];
        if (withKeys) {
            bar.keysChip = "chip:" + row.group + ":" + chip.label;
            Qt.callLater(bar.giveChipKeys);
        }
        bar.cleanup.chooseCleanupFilter(row.group, chip.value, chip.apps);
    }
    function giveChipKeys() {
        const chip = bar.chipNamed(bar.keysChip, col);
        bar.keysChip = "";
        if (chip)
            chip.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 600
    height: col.implicitHeight + 28
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char
    clip: true

    Column {
        id: col
        x: 14; y: 14
        width: parent.width - 28
        spacing: 10
        Repeater {
            model: bar.rows
            delegate: Row {
                id: chipRow
                required property var modelData
                readonly property bool wraps: modelData.group === "type"
                // The row's one Tab stop: its lit chip, else its first.
                readonly property int stopAt: Math.max(0, modelData.chips.findIndex(c => c.on))
                // A group to a listener: "Any" of one row is told from another's.
                Accessible.role: Accessible.Grouping
                Accessible.name: modelData.label
                width: col.width
                spacing: 8
                Text {
                    width: 80
                    topPadding: chipRow.wraps ? 5 : 0
                    anchors.verticalCenter: chipRow.wraps ? undefined : parent.verticalCenter
                    text: chipRow.modelData.label
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    font.letterSpacing: 1
                }
                Flow {
                    width: col.width - 88
                    spacing: 8
                    Repeater {
                        model: chipRow.modelData.chips
                        delegate: CleanupFilterChip {
                            id: chip
                            required property var modelData
                            required property int index
                            objectName: "chip:" + chipRow.modelData.group + ":" + modelData.label
                            label: modelData.label
                            on: modelData.on
                            rowStop: chipRow.stopAt === chip.index
                            onClicked: bar.choose(chipRow.modelData, chip.index, chip.activeFocus)
                            onStepped: by => {
                                const n = chipRow.modelData.chips.length;
                                bar.choose(chipRow.modelData, ((chip.index + by) % n + n) % n, true);
                            }
                        }
                    }
                }
            }
        }
    }
    QueryProgressBar {
        objectName: "cleanupProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        active: bar.cleanup.cleanupLoading
        Accessible.name: "Loading the clean-up list"
    }
}
