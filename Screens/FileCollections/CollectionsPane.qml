// The collections pane: the search field and the sort menu over the card
// grid, or what to do when no card is left to show.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Collections
import Korvane.Shell

Rectangle {
    id: pane
    required property CollectionsState collections
    signal menuAsked(string id, string name, Item item, real x, real y)
    // A card with the keys on it is about to go: the cards are made afresh
    // when a collection comes or goes (one deleted from its card's menu).
    signal keysLeaving()
    Connections {
        target: pane.collections.visibleList
        function onModelAboutToBeReset() {
            if (grid.activeFocus)
                pane.keysLeaving();
        }
    }
    color: Vesperin.vesperin

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20; Layout.rightMargin: 20
            Layout.topMargin: 14; Layout.bottomMargin: 14
            spacing: 10
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 34
                radius: 8
                color: Vesperin.onyx
                border.width: 1; border.color: Vesperin.char
                Symbol {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"; size: 11; color: Vesperin.fgFaint
                }
                TextField {
                    id: search
                    objectName: "collectionSearch"
                    Accessible.name: "Search collections"
                    x: 29
                    width: parent.width - 39
                    anchors.verticalCenter: parent.verticalCenter
                    background: null
                    padding: 0
                    text: pane.collections.query
                    onTextEdited: pane.collections.query = text
                    placeholderText: "Search collections"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    selectionColor: Vesperin.auroraSoft
                    selectByMouse: true
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
            }
            Rectangle {
                id: sortButton
                objectName: "collectionSort"
                implicitWidth: 34; implicitHeight: 34
                radius: 8
                color: Vesperin.onyx
                border.width: 1; border.color: Vesperin.char
                Symbol { anchors.centerIn: parent; name: "arrow.up.arrow.down"; size: 11; color: Vesperin.fgMuted }
                PressArea {
                    Accessible.name: "Sort collections"
                    Accessible.role: Accessible.ButtonMenu
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: sortMenu.popup(sortButton, 0, sortButton.height + 4)
                }
                BarMenu {
                    id: sortMenu
                    name: "Sort collections"
                    Repeater {
                        model: pane.collections.sortLabels
                        delegate: MenuEntry {
                            required property string modelData
                            title: modelData
                            choice: true
                            chosen: pane.collections.sort === modelData
                            onTriggered: pane.collections.sort = modelData
                        }
                    }
                }
            }
        }
        Hairline { Layout.fillWidth: true }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            GridView {
                id: grid
                objectName: "collectionGrid"
                Accessible.role: Accessible.List
                Accessible.name: "Collections"
                anchors.fill: parent
                anchors.margins: 20
                visible: pane.collections.visibleList.count > 0
                clip: true
                // As many cards to a line as fit at 230 or more, each at most 360.
                readonly property int columns: Math.max(1, Math.floor((width + 14) / (230 + 14)))
                cellWidth: Math.min(360 + 14, (width + 14) / columns)
                cellHeight: 142 + 14
                model: pane.collections.visibleList
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: cell
                    required property string collectionID
                    required property string name
                    required property int itemCount
                    required property int missingCount
                    required property var totalSize
                    required property var updatedAt
                    width: grid.cellWidth
                    height: grid.cellHeight
                    CollectionCard {
                        width: parent.width - 14
                        height: 142
                        collectionID: cell.collectionID
                        name: cell.name
                        itemCount: cell.itemCount
                        missingCount: cell.missingCount
                        totalSize: cell.totalSize
                        updatedAt: cell.updatedAt
                        onMenuAsked: (item, x, y) => pane.menuAsked(cell.collectionID, cell.name, item, x, y)
                    }
                }
            }
            // No card to show: a first collection to make, or no match.
            Column {
                objectName: "collectionsEmpty"
                visible: !grid.visible
                anchors.centerIn: parent
                width: Math.min(320, parent.width - 40)
                spacing: 12
                readonly property bool searching: pane.collections.query !== ""
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: parent.searching ? "magnifyingglass" : "folder.badge.plus"
                    size: 32; weight: 0.7
                    color: Vesperin.aurora
                }
                Text {
                    objectName: "collectionsEmptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: parent.searching ? "No collections match" : "Create your first collection"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: parent.searching ? "Try a different name."
                                           : "Group files from anywhere in your index without moving or copying them."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
                CTA {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !parent.searching
                    title: "New collection"; icon: "plus"; small: true
                    // Told from the header's button of the same title.
                    Accessible.name: "Create the first collection"
                    onClicked: pane.collections.promptNewCollection()
                }
            }
        }
    }
}
