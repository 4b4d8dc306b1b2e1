// The clean-up filter bar: sort order, last opening, size floor, type (or the
// applications list) and the duplicate results, one row of chips each. A chip
// is lit while the state holds its value; a strip along the bottom sweeps
// while the list loads.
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
                            required property var modelData
                            objectName: "chip:" + chipRow.modelData.group + ":" + modelData.label
                            label: modelData.label
                            on: modelData.on
                            onClicked: bar.cleanup.chooseCleanupFilter(chipRow.modelData.group, modelData.value,
                                                                       modelData.apps)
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
    }
}
