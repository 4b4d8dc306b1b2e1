// The entries of one cold archive, narrowed by a filter, each with "Restore"
// (into a folder the user picks; the sheet stays open for the next one). The
// filter looks through every entry the archive lists; at most 2,000 rows are
// drawn, and a line under them says when more match. Tab and Shift+Tab go
// through the entries in the list's order, and the entry they bring the keys
// to scrolls into view.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: sheet
    objectName: "archiveBrowseSheet"
    readonly property DriveState drives: AppState.drives
    // The filter; empty each time the sheet is shown.
    property string query: ""
    // {rows, matched}; worked out again when the listing arrives.
    readonly property var matches: drives.archiveBrowseLoading ? ({rows: [], matched: 0})
                                                               : drives.archiveBrowseMatches(query)

    // Tab and Shift+Tab on an entry go to the next or previous one in the
    // list's order (the list makes and drops its rows as it scrolls, so the
    // order they were made in, which Tab would follow, is no guide): before
    // the first comes the filter, after the last the close button, where
    // Tab goes round the sheet.
    function tabFrom(index: int, back: bool) {
        const to = index + (back ? -1 : 1);
        if (to < 0) {
            filter.forceActiveFocus(Qt.BacktabFocusReason);
            return;
        }
        if (to >= list.count) {
            closeArea.forceActiveFocus(Qt.TabFocusReason);
            return;
        }
        list.positionViewAtIndex(to, ListView.Contain);
        const row = list.itemAtIndex(to) as ArchiveEntryRow;
        if (row)
            row.takeKeys(back ? Qt.BacktabFocusReason : Qt.TabFocusReason);
    }

    implicitWidth: 620
    implicitHeight: 520
    radius: 14
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    Column {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        // Header.
        Item {
            width: parent.width
            height: 26 + 32
            Row {
                id: header
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                spacing: 10
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "snowflake"
                    size: 14
                    color: Vesperin.sky
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 14 - 26 - 2 * header.spacing
                    spacing: 2
                    Text {
                        objectName: "browseTitle"
                        width: parent.width
                        text: sheet.drives.archiveBrowseName
                        elide: Text.ElideMiddle
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "browseCount"
                        width: parent.width
                        text: GlacierKit.browseHeader(sheet.drives.archiveBrowseLoading, sheet.drives.archiveBrowseTotal)
                        elide: Text.ElideRight
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
                Rectangle {
                    objectName: "browseClose"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 7
                    color: Vesperin.onyx
                    Symbol {
                        anchors.centerIn: parent
                        name: "xmark"
                        size: 11
                        weight: 2
                        color: Vesperin.fgMuted
                    }
                    PressArea {
                        id: closeArea
                        Accessible.name: "Close"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onActivated: sheet.drives.closeArchiveBrowse()
                    }
                }
            }
        }
        Hairline { width: parent.width; lineColor: Vesperin.char }

        // Filter.
        Item {
            width: parent.width
            height: 22 + 20
            Row {
                id: filterRow
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 12
                    color: Vesperin.fgFaint
                }
                TextField {
                    id: filter
                    objectName: "browseFilter"
                    anchors.verticalCenter: parent.verticalCenter
                    width: filterRow.width - 12 - filterRow.spacing
                    placeholderText: "Filter files…"
                    Accessible.name: "Filter files"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    padding: 0
                    background: Item {}
                    onTextChanged: sheet.query = text
                }
            }
        }
        Hairline { width: parent.width; lineColor: Vesperin.char }

        // Body.
        Item {
            width: parent.width
            height: parent.height - y
            BusyIndicator {
                objectName: "browseLoading"
                anchors.centerIn: parent
                visible: sheet.drives.archiveBrowseLoading
                running: visible
                implicitWidth: 22
                implicitHeight: 22
            }
            ListView {
                id: list
                objectName: "browseList"
                visible: !sheet.drives.archiveBrowseLoading
                anchors.fill: parent
                anchors.bottomMargin: capped.visible ? capped.height : 0
                clip: true
                topMargin: 14
                bottomMargin: 14
                spacing: 4
                model: sheet.matches.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: list.contentHeight > list.height }
                delegate: ArchiveEntryRow {
                    required property var modelData
                    required property int index
                    x: 14
                    width: list.width - 28
                    entry: modelData
                    onRestore: sheet.drives.restoreArchiveEntry(entry)
                    onKeysArrived: list.positionViewAtIndex(index, ListView.Contain)
                    onTabbed: back => sheet.tabFrom(index, back)
                }
            }
            Text {
                id: capped
                objectName: "browseCapped"
                visible: !sheet.drives.archiveBrowseLoading && text !== ""
                anchors.bottom: parent.bottom
                width: parent.width
                topPadding: 6
                bottomPadding: 10
                horizontalAlignment: Text.AlignHCenter
                text: GlacierKit.cappedNote(sheet.matches.rows.length, sheet.matches.matched)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
    }
}
