// The pane of the selected collection: its name and link count with close,
// rename, delete and "Add files"; then its links as rows or tiles between the
// selection bar and the actions, or what to do while it has none.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Collections
import Korvane.Shell

Rectangle {
    id: pane
    required property Item screen
    readonly property CollectionsState collections: AppState.fileCollections
    readonly property var collection: collections.selectedCollection
    readonly property bool hasItems: collections.itemList.count > 0
    readonly property int tickedCount: (collections.collectionSelectedPaths || []).length
    color: Vesperin.vesperin

    // A click on an available item makes it the one the keys act on.
    function activate(available, path) {
        if (!available)
            return;
        pane.screen.activePreviewPath = path;
        pane.screen.refocus();
    }
    function openMenu(available, path, file, grid, item, x, y) {
        if (available) {
            if (grid)
                fileMenu.insertItem(0, previewEntry.createObject(null, {path: path}));
            fileMenu.removePath = path;
            fileMenu.openFor(file, item, x, y);
        } else {
            missingMenu.path = path;
            missingMenu.popup(item, x, y);
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: pane.collection !== null && pane.collection !== undefined

        // The header.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18; Layout.rightMargin: 18
            Layout.topMargin: 14; Layout.bottomMargin: 14
            spacing: 12
            Symbol {
                objectName: "closeCollection"
                name: "xmark"; size: 11; color: Vesperin.fgMuted
                ToolTip.visible: closeMouse.containsMouse
                ToolTip.text: "Close collection"
                PressArea {
                    Accessible.name: "Close collection"
                    id: closeMouse
                    anchors.fill: parent; anchors.margins: -6
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: pane.collections.selectCollection("")
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    objectName: "collectionTitle"
                    width: parent.width
                    text: pane.collection ? pane.collection.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.DemiBold
                }
                Text {
                    objectName: "collectionLinkCount"
                    text: pane.collection ? pane.collections.linkCountLine(pane.collection.itemCount) : ""
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
            }
            Rectangle {
                id: menuButton
                objectName: "collectionMenuButton"
                implicitWidth: 30; implicitHeight: 30
                radius: 8
                color: Vesperin.onyx
                Symbol { anchors.centerIn: parent; name: "ellipsis"; size: 12; weight: 2; color: Vesperin.fgMuted }
                PressArea {
                    Accessible.name: "Collection menu"
                    Accessible.role: Accessible.ButtonMenu
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: collectionMenu.popup(menuButton, 0, menuButton.height + 4)
                }
            }
            CTA {
                objectName: "addFilesButton"
                title: "Add files"; icon: "plus"; small: true
                onClicked: pane.collections.pickIndexedFiles(pane.collection.id)
            }
        }
        Hairline { Layout.fillWidth: true }

        // No links yet (or, while its links are read, a small loader).
        Item {
            visible: !pane.hasItems
            Layout.fillWidth: true
            Layout.fillHeight: true
            KorvaneLoader {
                objectName: "collectionLoading"
                anchors.centerIn: parent
                width: 48; height: 48; density: 8
                visible: pane.collections.loading
            }
            Column {
                objectName: "collectionEmpty"
                visible: !pane.collections.loading
                anchors.centerIn: parent
                spacing: 10
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "plus.circle"; size: 27; weight: 0.7; color: Vesperin.aurora
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "This collection is empty"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Add indexed files; only links are stored."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 12
                }
                CTA {
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: "Add indexed files"; icon: "plus"; small: true
                    onClicked: pane.collections.pickIndexedFiles(pane.collection.id)
                }
            }
        }

        // The selection bar.
        Rectangle {
            visible: pane.hasItems
            Layout.fillWidth: true
            implicitHeight: selectionRow.implicitHeight + 18
            color: Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.55)
            RowLayout {
                id: selectionRow
                anchors.fill: parent
                anchors.leftMargin: 18; anchors.rightMargin: 18
                spacing: 10
                Text {
                    objectName: "selectAvailable"
                    text: "Select available"
                    color: Vesperin.aurora
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    PressArea {
                        Accessible.name: "Select available"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onActivated: pane.collections.selectAllCollectionItems()
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "selectedCount"
                    visible: pane.tickedCount > 0
                    text: Format.groupedText(pane.tickedCount) + " selected"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
                Item {
                    objectName: "removeSelected"
                    visible: pane.tickedCount > 0
                    implicitWidth: removeRow.implicitWidth
                    implicitHeight: removeRow.implicitHeight
                    Row {
                        id: removeRow
                        spacing: 4
                        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "minus"; size: 10; color: Vesperin.signal }
                        Text {
                            text: "Remove"
                            color: Vesperin.signal
                            font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                        }
                    }
                    PressArea {
                        Accessible.name: "Remove"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onActivated: pane.collections.removeSelectedCollectionItems()
                    }
                }
                Rectangle {
                    implicitWidth: 54; implicitHeight: 25
                    radius: 6
                    color: "transparent"
                    border.width: 1; border.color: Vesperin.char
                    clip: true
                    Row {
                        LayoutButton { layout: "list"; symbol: "list.bullet"; tip: "List view" }
                        LayoutButton { layout: "grid"; symbol: "square.grid.2x2"; tip: "Grid view" }
                    }
                }
            }
        }

        // The links.
        Item {
            visible: pane.hasItems
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "collectionItemList"
                Accessible.role: Accessible.List
                Accessible.name: "Items"
                anchors.fill: parent
                anchors.leftMargin: 14; anchors.rightMargin: 14
                topMargin: 12; bottomMargin: 12
                visible: pane.screen.itemLayout === "list"
                clip: true
                spacing: 7
                model: visible ? pane.collections.itemList : null
                ScrollBar.vertical: ScrollBar {}
                delegate: CollectionItemRow {
                    id: rowItem
                    width: list.width
                    activePath: pane.screen.activePreviewPath
                    onActivated: pane.activate(available, path)
                    onMenuAsked: (item, x, y) => pane.openMenu(rowItem.available, rowItem.path, rowItem.file, false, item, x, y)
                }
            }
            GridView {
                id: grid
                objectName: "collectionItemGrid"
                Accessible.role: Accessible.List
                Accessible.name: "Items"
                anchors.fill: parent
                anchors.margins: 14
                visible: pane.screen.itemLayout === "grid"
                clip: true
                readonly property int columns: Math.max(1, Math.floor((width + 10) / (145 + 10)))
                cellWidth: Math.min(220 + 10, (width + 10) / columns)
                cellHeight: 158 + 10
                model: visible ? pane.collections.itemList : null
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: cell
                    required property string path
                    required property bool available
                    required property string displayName
                    required property var displaySize
                    required property bool ticked
                    required property var file
                    width: grid.cellWidth
                    height: grid.cellHeight
                    CollectionItemTile {
                        width: parent.width - 10
                        height: 158
                        path: cell.path
                        available: cell.available
                        displayName: cell.displayName
                        displaySize: cell.displaySize
                        ticked: cell.ticked
                        file: cell.file
                        activePath: pane.screen.activePreviewPath
                        onActivated: pane.activate(cell.available, cell.path)
                        onMenuAsked: (item, x, y) => pane.openMenu(cell.available, cell.path, cell.file, true, item, x, y)
                    }
                }
            }
        }
        Hairline { visible: pane.hasItems; Layout.fillWidth: true }

        // The actions.
        ColumnLayout {
            objectName: "collectionActions"
            visible: pane.hasItems
            enabled: pane.collections.actionsEnabled
            opacity: enabled ? 1 : 0.45
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    text: "ACTIONS"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.3
                }
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    visible: pane.collections.collectionBusy !== undefined && pane.collections.collectionBusy !== null
                    running: visible
                    implicitWidth: 14; implicitHeight: 14
                }
                Text {
                    objectName: "actionsScope"
                    readonly property bool busy: pane.collections.collectionBusy !== undefined && pane.collections.collectionBusy !== null
                    text: busy ? pane.collections.collectionBusy : (pane.tickedCount > 0 ? "Selected files" : "Entire collection")
                    color: busy ? Vesperin.fgMuted : Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            GridLayout {
                Layout.fillWidth: true
                // As many tiles to a line as fit at 145 or more (read from the pane:
                // the grid's own width follows its columns).
                columns: Math.max(1, Math.floor((pane.width - 32 + 8) / (145 + 8)))
                columnSpacing: 8; rowSpacing: 8
                ActionTile { symbol: "paintbrush.pointed"; title: "Send to Studio"; onClicked: pane.collections.sendCollectionToStudio() }
                ActionTile { symbol: "brain.head.profile"; title: "Send to AI Insights"; onClicked: pane.collections.sendCollectionToInsights() }
                ActionTile { symbol: "doc.zipper"; title: "Export as ZIP"; onClicked: pane.collections.zipCollection() }
                ActionTile { symbol: "envelope"; title: "Add to email"; onClicked: pane.collections.emailCollection() }
                ActionTile { symbol: "cloud"; title: "Copy to cloud drive"; onClicked: pane.collections.copyCollectionToCloud() }
            }
        }
    }

    BarMenu {
        id: collectionMenu
        objectName: "collectionMenu"
        name: "Collection menu"
        MenuEntry {
            text: "Rename"; symbol: "pencil"
            onTriggered: pane.collections.promptRenameCollection(pane.collection.id)
        }
        MenuSeparator {}
        MenuEntry {
            text: "Delete Collection"; symbol: "trash"
            onTriggered: pane.collections.confirmDeleteCollection(pane.collection.id)
        }
    }

    // An available item's menu: the file's own entries, then taking it out.
    FileActionsMenu {
        id: fileMenu
        property string removePath
        onClosed: {
            const first = fileMenu.itemAt(0);
            if (first && first.objectName === "menuEntry:Preview")
                fileMenu.removeItem(first);
        }
        MenuSeparator {}
        MenuEntry {
            text: "Remove from Collection"; symbol: "minus"
            onTriggered: pane.collections.removeCollectionItem(fileMenu.removePath)
        }
    }
    Component {
        id: previewEntry
        MenuEntry {
            property string path
            text: "Preview"; symbol: "eye"
            onTriggered: Preview.toggle(path)
        }
    }
    BarMenu {
        id: missingMenu
        objectName: "missingItemMenu"
        name: "Missing item"
        property string path
        MenuEntry {
            text: "Locate / Relink…"; symbol: "link"
            onTriggered: pane.collections.locateCollectionItem(missingMenu.path)
        }
        MenuSeparator {}
        MenuEntry {
            text: "Remove from Collection"; symbol: "minus"
            onTriggered: pane.collections.removeCollectionItem(missingMenu.path)
        }
    }

    component LayoutButton: Rectangle {
        id: layoutButton
        property string layout
        property string symbol
        property string tip
        readonly property bool on: pane.screen.itemLayout === layout
        objectName: "layout:" + layout
        width: 27; height: 25
        color: on ? Vesperin.auroraSoft : "transparent"
        Symbol { anchors.centerIn: parent; name: layoutButton.symbol; size: 10; color: layoutButton.on ? Vesperin.aurora : Vesperin.fgMuted }
        ToolTip.visible: layoutMouse.containsMouse
        ToolTip.text: tip
        PressArea {
            Accessible.name: layoutButton.tip
            // The layout on show reads as the chosen one.
            Accessible.checkable: true
            Accessible.checked: layoutButton.on
            id: layoutMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: {
                pane.screen.itemLayout = layoutButton.layout;
                pane.screen.refocus();
            }
        }
    }

    component ActionTile: Rectangle {
        id: action
        property string symbol
        property string title
        signal clicked()
        objectName: "action:" + title
        Layout.fillWidth: true
        Layout.minimumWidth: 145
        implicitHeight: 36
        radius: 8
        color: Vesperin.onyx
        border.width: 1; border.color: Vesperin.char
        Row {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol { width: 16; anchors.verticalCenter: parent.verticalCenter; name: action.symbol; size: 11; color: Vesperin.aurora }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.title
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
            }
        }
        PressArea {
            Accessible.name: action.title
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onActivated: action.clicked()
        }
    }
}
