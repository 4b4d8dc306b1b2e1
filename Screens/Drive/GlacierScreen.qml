// The Glacier page: the files kept compressed in the Glacier store (each can
// be uncompressed back to its folder or removed), and the cold archives found
// in the local Glacier folder and on the connected drives, grouped by volume
// (each can be browsed entry by entry or restored whole into a folder). The
// page only shows published state and calls the operations; it keeps just
// which volume groups are open, and where the keys were in a row that is
// drawn afresh or goes, so that they keep their place.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: screen
    objectName: "glacierScreen"
    readonly property CompressState compression: AppState.compression
    readonly property DriveState drives: AppState.drives
    // The volumes whose archive group is open; every visit starts closed.
    property var expandedVolumes: []
    // Bumped whenever the archive list changes, so the rows are worked out again.
    property int archivesRevision: 0
    readonly property var archiveRows: GlacierKit.archiveRows(drives.driveArchives, expandedVolumes,
                                                              drives.unGlaciering, archivesRevision)

    // What the hidden row of a slot shows.
    readonly property var blankGroup: ({volume: "", isLocal: false, title: "", line: "", toggle: "", expanded: false})
    readonly property var blankArchive: ({name: "", path: "", size: 0, volume: "", isLocal: false, line: "",
                                          indented: false, restoring: false})

    // Whether the keys are on an item or inside it.
    KeyFocus { id: keyFocus }

    // The archive list is drawn afresh whenever it changes (a group opened
    // or closed, a restore starting or ending, the drives read again): the
    // control of it that had the keys gets them back in its new row (the
    // same button of the same archive, or its group's row, or the refresh
    // button when the row is gone). Where they last came to in the list:
    property var archiveKeys: null
    // Asks the row of `key` to take the keys (on `part` of it).
    signal archiveKeysWanted(key: string, part: string)
    function giveArchiveKeysBack() {
        const was = screen.archiveKeys;
        if (!was || !archivesSection.visible)
            return;
        // (The rows are laid out now, so that the page scrolls to the right one.)
        archiveColumn.forceLayout();
        screen.archiveKeysWanted(was.key, was.part);
        if (!keyFocus.holds(archiveColumn))
            screen.archiveKeysWanted("group:" + was.volume, "group");
        if (!keyFocus.holds(archiveColumn))
            refreshMouse.forceActiveFocus(Qt.TabFocusReason);
    }

    // A stored file uncompressed or removed: the keys that were on its row
    // go, ringed, to the row that takes its place, or to the one above, and
    // with no stored file left to the next control on the page ("Refresh
    // archives"), else to the one before the list.
    RowKeys {
        id: itemKeys
        // (Files of the same name from other folders are other rows.)
        key: "itemId"
        onGiveTo: row => (row as GlacierItemRow).takeKeys()
        onNoRowLeft: {
            const next = archivesSection.visible ? refreshMouse : itemsColumn.nextItemInFocusChain(false);
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    function toggleVolume(volume: string) {
        const open = screen.expandedVolumes.slice();
        const at = open.indexOf(volume);
        if (at >= 0)
            open.splice(at, 1);
        else
            open.push(volume);
        screen.expandedVolumes = open;
    }

    color: Vesperin.vesperin

    Component.onCompleted: {
        compression.refreshGlacier();
        drives.refreshDriveArchives();
    }

    Connections {
        target: screen.drives.driveArchives
        function onModelReset() { screen.archivesRevision++; }
        function onRowsInserted() { screen.archivesRevision++; }
        function onRowsRemoved() { screen.archivesRevision++; }
        function onRowsMoved() { screen.archivesRevision++; }
        function onDataChanged() { screen.archivesRevision++; }
    }

    PageScaffold {
        anchors.fill: parent
        title: "Glacier Archive"
        sub: "Cold storage for compressed files. Moving a file here shrinks it and clears its folder — search and "
             + "details stay, and you can uncompress it back to its original location anytime."

        // The figures.
        RowLayout {
            id: figures
            objectName: "glacierMetrics"
            width: parent.width
            spacing: 12
            readonly property var tiles: GlacierKit.metrics(screen.compression.glacierCount,
                                                            screen.compression.glacierOrigBytes,
                                                            screen.compression.glacierCompBytes)
            Repeater {
                model: figures.tiles
                Metric {
                    required property var modelData
                    required property int index
                    objectName: "glacierMetric" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    k: modelData.k
                    v: modelData.v
                    note: modelData.note
                    valueSize: index === 2 ? 17 : 26
                    mint: index === 1
                    valueColor: index === 2 ? Vesperin.sky : undefined
                }
            }
        }

        SecLabel {
            objectName: "glacierSection"
            text: "In the glacier"
            count: GlacierKit.fileCount(screen.compression.glacierCount)
        }

        Text {
            objectName: "glacierEmpty"
            visible: screen.compression.glacierItems.count === 0
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            text: GlacierKit.emptyText(screen.drives.driveArchives.count)
            wrapMode: Text.WordWrap
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 13
        }

        Column {
            id: itemsColumn
            objectName: "glacierItems"
            visible: screen.compression.glacierItems.count > 0
            width: parent.width
            spacing: 8
            Repeater {
                id: itemRepeater
                model: screen.compression.glacierItems
                onItemRemoved: (index, item) => itemKeys.going(itemRepeater, index, item, "")
                GlacierItemRow {
                    required property var model
                    objectName: "glacierItem:" + name
                    itemId: model.id
                    busy: screen.compression.glacierBusy
                    onUncompress: screen.compression.restoreFromGlacier(itemId)
                    onRemove: screen.compression.removeFromGlacier(itemId)
                }
            }
        }

        // The cold archives, by volume.
        Column {
            id: archivesSection
            objectName: "archivesSection"
            visible: screen.drives.driveArchives.count > 0
            width: parent.width
            spacing: 0

            Item { width: 1; height: 28 }
            RowLayout {
                width: parent.width
                spacing: 10
                Text {
                    text: "ARCHIVES ON DRIVES"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.letterSpacing: 1.4
                }
                Rectangle {
                    Layout.fillWidth: true
                    height: 1
                    color: Vesperin.char
                }
                Item {
                    objectName: "refreshArchives"
                    implicitWidth: 20
                    implicitHeight: 20
                    Symbol {
                        anchors.centerIn: parent
                        name: "arrow.clockwise"
                        size: 10
                        color: refreshMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
                    }
                    PressArea {
                        Accessible.name: "Refresh archives"
                        id: refreshMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onActivated: screen.drives.refreshDriveArchives()
                    }
                }
            }
            Item { width: 1; height: 13 }
            Column {
                id: archiveColumn
                width: parent.width
                spacing: 8
                Repeater {
                    model: screen.archiveRows
                    onItemRemoved: (index, item) => {
                        if (keyFocus.holds(item))
                            Qt.callLater(screen.giveArchiveKeysBack);
                    }
                    // A group row or an archive row; the other one stays hidden.
                    Item {
                        id: slot
                        required property var modelData
                        readonly property bool isGroup: modelData.kind === "group"
                        readonly property string key: isGroup ? "group:" + modelData.volume : "archive:" + modelData.path
                        // Which of its controls has the keys ("group", "browse",
                        // "unGlacier" or "").
                        readonly property string keysPart: isGroup ? (groupRow.hasKeys ? "group" : "") : archiveRow.keysOn
                        onKeysPartChanged: {
                            if (slot.keysPart !== "")
                                screen.archiveKeys = {key: slot.key, volume: slot.modelData.volume, part: slot.keysPart};
                        }
                        Connections {
                            target: screen
                            function onArchiveKeysWanted(key: string, part: string) {
                                // (A row drawn over is out of the page, till it goes.)
                                if (key !== slot.key || !slot.parent)
                                    return;
                                if (slot.isGroup)
                                    groupRow.takeKeys();
                                else
                                    archiveRow.takeKeys(part);
                            }
                        }
                        width: parent ? parent.width : 0
                        height: isGroup ? groupRow.height : archiveRow.height
                        ArchiveGroupRow {
                            id: groupRow
                            objectName: slot.isGroup ? "archiveGroup:" + slot.modelData.volume : ""
                            visible: slot.isGroup
                            info: slot.isGroup ? slot.modelData : screen.blankGroup
                            onToggled: screen.toggleVolume(slot.modelData.volume)
                        }
                        ArchiveRow {
                            id: archiveRow
                            objectName: slot.isGroup ? "" : "archive:" + slot.modelData.name
                            visible: !slot.isGroup
                            info: slot.isGroup ? screen.blankArchive : slot.modelData
                            restoreRunning: screen.drives.unGlaciering !== ""
                            frac: screen.drives.unGlacierFrac
                            restoredBytes: screen.drives.unGlacierBytes
                            onBrowse: screen.drives.browseArchive(slot.modelData.path)
                            onUnGlacier: screen.drives.unGlacier(slot.modelData.path)
                        }
                    }
                }
            }
        }
    }
}
