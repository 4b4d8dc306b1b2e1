// The "Free Disk Space" screen: finds space to reclaim in a scope (the system
// disk, an external drive or a folder) and acts on it. The "Files" tab shows
// the scope picker, the space tiles with the Bin, the filter bar and either
// the largest, oldest or least-used files (selected by click or by dragging
// over them, acted on from a floating bar) or the duplicate results; the
// "Directories" tab shows the folder-size tree. The control the focus moves to
// on the "Files" tab is scrolled into view (above the action bar while that
// shows), and the keys keep their place as rows and the action bar come and
// go. The screen keeps only its tab, the anchor of a drag and where the keys
// were; everything else is the clean-up state's.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Files
import Korvane.Cleanup

Rectangle {
    id: screen
    readonly property LibraryFacts facts: AppState.facts
    objectName: "cleanupScreen"
    readonly property CleanupState cleanup: AppState.cleanup
    // Off: "Files"; on: "Directories".
    property bool showDirs: false
    // The row the current drag selection started on.
    property var dragAnchorID: null
    readonly property int rowCount: cleanup.rows.count
    readonly property int selectedCount: cleanup.cleanupSelected.length

    color: Vesperin.vesperin

    function openDirectories() {
        showDirs = true;
        if (Object.keys(screen.facts.rootBytes).length === 0)
            AppState.statistics.refreshIndexStats();
    }

    // Where each drawn row lies in the list, top to bottom.
    function rowRanges() {
        const out = [];
        for (let i = 0; i < rows.count; ++i) {
            const r = rows.itemAt(i);
            if (r && r.visible)
                out.push({id: r.fileId, top: r.y, bottom: r.y + r.height});
        }
        return out;
    }

    function dragged(startY, currentY) {
        const ranges = rowRanges();
        if (dragAnchorID === null) {
            const anchor = CleanupScreenTexts.rowAt(ranges, startY);
            if (anchor !== null) {
                dragAnchorID = anchor;
                cleanup.setCleanupAnchorId(anchor);
            }
        }
        const over = CleanupScreenTexts.rowAt(ranges, currentY);
        if (over !== null)
            cleanup.cleanupDragOver(over);
    }

    // The "Files" tab scrolls just far enough for the focused control, when
    // it is on the tab, to show whole, with a little room at the edge it came
    // in by, and clear of the action bar that floats over the foot.
    FocusReveal {
        flickable: files
        endMargin: actionBar.visible ? actionBar.height : 0
    }
    // The control with the keys; while it is a row of the list, where they
    // are is kept (below).
    readonly property Item focusItem: Window.window ? Window.window.activeFocusItem : null
    onFocusItemChanged: {
        const row = screen.rowIndexOf(screen.focusItem);
        if (row >= 0) {
            screen.keysRow = row;
            screen.keysFile = (screen.focusItem as CleanupRow).fileId;
        }
        // Keys handed back to the bar after it went (by the compress sheet
        // it opened, once the run it started has emptied the selection) go
        // on as the bar going hands them.
        if (!actionBar.visible && keyFocus.holds(actionBar))
            Qt.callLater(screen.giveRowKeys);
        // A picked row that had the keys as its file went (the bar's button
        // clicked, or pressed by a screen reader, leaves the keys where they
        // were) stops taking input as it fades, which drops them: the row in
        // its place takes them.
        else if (row < 0 && !keyFocus.holds(screen) && !keyFocus.heldByPopup() && screen.keysRowLeaving())
            Qt.callLater(screen.giveRowKeys);
    }
    function keysRowLeaving(): bool {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i) as CleanupRow;
            if (row && row.fileId === screen.keysFile)
                return row.leaving;
        }
        return false;
    }

    // The keys stay on the list as its rows and the action bar come and go: a
    // row that goes (to the Trash, into the Glacier, the list read again),
    // with the keys on it or in its menu, hands them to the row that takes its
    // place, or the one above when it was the last (below); the bar going as
    // the files it acted on leave hands them to the row that takes the place
    // of the first of them, and with the selection cleared back to the row
    // they were on before it, or to the one that takes its place. With no row
    // left they go to the "Files" tab.
    RowKeys {
        id: rowKeys
        // (Files of the same name in other folders are other rows.)
        key: "fileId"
        onGiveTo: row => row.forceActiveFocus(Qt.TabFocusReason)
        onNoRowLeft: {
            if (files.visible)
                filesTab.forceActiveFocus(Qt.TabFocusReason);
        }
    }
    // The row the keys were last on in the list, its place and its file, for
    // the bar going.
    property int keysRow: -1
    property real keysFile: -1
    function rowIndexOf(item: Item): int {
        for (let i = 0; i < rows.count; ++i)
            if (rows.itemAt(i) === item)
                return i;
        return -1;
    }
    // Whether the keys are on an item or inside it.
    KeyFocus { id: keyFocus }
    function giveRowKeys() {
        if (!files.visible)
            return;
        // (A row on its way out takes no keys.)
        const takes = i => {
            const row = rows.itemAt(i);
            if (!row || !row.visible || !row.enabled)
                return false;
            row.forceActiveFocus(Qt.TabFocusReason);
            return true;
        };
        // Files the bar acted on, on their way out: the row that takes the
        // place of the first of them (not the row Tab last passed on its way
        // to the bar).
        let from = -1;
        for (let i = 0; i < rows.count && from < 0; ++i) {
            const row = rows.itemAt(i) as CleanupRow;
            if (row && row.leaving)
                from = i;
        }
        // Else the row of the same file, when the list was read again with it.
        for (let i = 0; from < 0 && i < rows.count; ++i) {
            const row = rows.itemAt(i) as CleanupRow;
            if (row && row.fileId === screen.keysFile && takes(i))
                return;
        }
        if (from < 0)
            from = Math.max(0, screen.keysRow);
        for (let i = from; i < rows.count; ++i)
            if (takes(i))
                return;
        for (let i = Math.min(from, rows.count) - 1; i >= 0; --i)
            if (takes(i))
                return;
        filesTab.forceActiveFocus(Qt.TabFocusReason);
    }

    // Coming back from another application: the free space and the Bin may
    // have changed there; the list stays as it is.
    Connections {
        target: Qt.application
        function onStateChanged(state) {
            if (state === Qt.ApplicationActive)
                screen.cleanup.refreshOnActivation();
        }
    }

    Column {
        id: page
        anchors.fill: parent
        spacing: 0

        Item {
            id: header
            width: parent.width
            height: headerColumn.implicitHeight + 30 + 16
            Column {
                id: headerColumn
                x: 40
                y: 30
                width: Math.min(1240, header.width - 80)
                spacing: 16
                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        width: parent.width
                        text: "Free Disk Space"
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 24
                        font.weight: Font.Bold
                        font.letterSpacing: -0.36
                    }
                    Text {
                        width: parent.width
                        text: "Find space to reclaim and act on it safely. Nothing is ever hard-deleted — "
                              + "originals go to the Trash."
                        wrapMode: Text.WordWrap
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 14
                    }
                }
                Row {
                    spacing: 8
                    CleanupTabChip {
                        id: filesTab
                        objectName: "cleanupTabFiles"
                        icon: "doc.on.doc"
                        title: "Files"
                        on: !screen.showDirs
                        onClicked: screen.showDirs = false
                    }
                    CleanupTabChip {
                        objectName: "cleanupTabDirectories"
                        icon: "list.bullet"
                        title: "Directories"
                        on: screen.showDirs
                        onClicked: screen.openDirectories()
                    }
                }
            }
        }

        Loader {
            id: tree
            objectName: "cleanupDirectories"
            width: parent.width
            height: parent.height - header.height
            active: screen.showDirs
            visible: screen.showDirs
            // Loaded from its file: components declared in this file are
            // bound to its context, and a Loader cannot make one of those.
            source: Qt.resolvedUrl("DirectoryTreeView.qml")
        }

        Flickable {
            id: files
            objectName: "cleanupFiles"
            visible: !screen.showDirs
            width: parent.width
            height: parent.height - header.height
            contentWidth: width
            contentHeight: body.y + body.height + 60
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // A drag over the rows selects them; it must not scroll the page.
            interactive: false
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            WheelHandler {
                onWheel: event => {
                    const max = Math.max(0, files.contentHeight - files.height);
                    files.contentY = Math.max(0, Math.min(max, files.contentY - event.angleDelta.y));
                }
            }

            Column {
                id: body
                x: Math.max(40, (files.width - width) / 2)
                width: Math.max(0, Math.min(920, files.width - 80))
                spacing: 0

                CleanupScopePicker { cleanup: screen.cleanup }
                Item { width: 1; height: 12 }
                RowLayout {
                    id: metrics
                    objectName: "cleanupMetrics"
                    // The summary, the scope and the drives decide the volume's figures.
                    readonly property var stats: (screen.cleanup.cleanupData, screen.cleanup.cleanupScope,
                                                  AppState.drives.externalDrives, screen.cleanup.cleanupVolumeStatsQml())
                    readonly property var tiles: CleanupScreenTexts.metrics(stats, screen.cleanup.cleanupScope,
                                                                            screen.cleanup.cleanupScopeName,
                                                                            screen.rowCount)
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: metrics.tiles
                        delegate: Metric {
                            required property var modelData
                            objectName: "metric:" + modelData.k
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            k: modelData.k
                            v: modelData.v
                            note: modelData.note
                        }
                    }
                    CleanupBinCard {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        cleanup: screen.cleanup
                    }
                }
                Item { width: 1; height: 12; visible: screen.cleanup.trashListOpen }
                CleanupBinSection {
                    visible: screen.cleanup.trashListOpen
                    cleanup: screen.cleanup
                }
                Item { width: 1; height: 18 }
                CleanupFilterBar { cleanup: screen.cleanup }

                CleanupDupResults {
                    visible: screen.cleanup.cleanupDupMode !== null
                    cleanup: screen.cleanup
                    mode: screen.cleanup.cleanupDupMode === null ? "" : String(screen.cleanup.cleanupDupMode)
                }

                Column {
                    id: listColumn
                    objectName: "cleanupList"
                    visible: screen.cleanup.cleanupDupMode === null
                    width: parent.width
                    SecLabel {
                        objectName: "cleanupListLabel"
                        text: CleanupScreenTexts.listLabel
                        count: Format.groupedText(screen.rowCount)
                    }
                    Item {
                        id: list
                        objectName: "cleanlist"
                        width: parent.width
                        height: rowColumn.height + (screen.selectedCount > 0 ? 70 : 0)

                        Column {
                            id: rowColumn
                            width: parent.width
                            Repeater {
                                id: rows
                                model: screen.cleanup.rows
                                onItemRemoved: (index, item) => rowKeys.going(rows, index, item, "")
                                delegate: CleanupRow {
                                    required property int index
                                    visible: index < CleanupScreenTexts.drawnRows
                                    cleanup: screen.cleanup
                                    onMenuRequested: (file, item, x, y) => actionsMenu.openFor(file, item, x, y)
                                }
                            }
                            Text {
                                objectName: "cleanupEmpty"
                                visible: screen.rowCount === 0
                                width: parent.width
                                topPadding: 24
                                bottomPadding: 24
                                horizontalAlignment: Text.AlignHCenter
                                text: CleanupScreenTexts.emptyList
                                color: Vesperin.fgFaint
                                font.family: Vesperin.sans
                                font.pixelSize: 13
                            }
                        }
                        DragHandler {
                            id: dragSelect
                            objectName: "cleanupDragSelect"
                            target: null
                            dragThreshold: 12
                            xAxis.enabled: false
                            grabPermissions: PointerHandler.CanTakeOverFromItems
                            onCentroidChanged: {
                                if (active)
                                    screen.dragged(centroid.pressPosition.y, centroid.position.y);
                            }
                            onActiveChanged: {
                                if (!active)
                                    screen.dragAnchorID = null;
                            }
                        }
                    }
                }
            }
        }
    }

    CleanupActionBar {
        id: actionBar
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !screen.showDirs && screen.selectedCount > 0
        cleanup: screen.cleanup
        // (A row picked with Space brings the bar up over the foot of the
        // list, which the tab's reveal keeps clear.)
        onVisibleChanged: {
            if (!visible && keyFocus.holds(actionBar))
                Qt.callLater(screen.giveRowKeys);
        }
    }

    FileActionsMenu {
        id: actionsMenu
    }
}
