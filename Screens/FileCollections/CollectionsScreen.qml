// The collections screen: the cards of the user's collections with their
// search and sort, and beside them, while one is selected, its pane. The keys
// act on the active preview item: the arrows move it, Return opens it,
// Alt+Return shows it in Files and Space previews it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Collections
import Korvane.Search
import Korvane.Shell

FocusScope {
    id: screen
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "collectionsScreen"
    readonly property CollectionsState collections: AppState.fileCollections
    readonly property DetailState detail: AppState.detail

    // View-local state: it starts again whenever the screen is built.
    property string itemLayout: "list"
    // The path of the item the keys act on; "" for none.
    property string activePreviewPath: ""

    // The file the keys act on, or null.
    function activePreviewFile() { return collections.previewFile(activePreviewPath); }
    function moveActivePreview(step) { activePreviewPath = collections.movedPreviewPath(activePreviewPath, step); }
    // Hands the keyboard back to the screen after a click took it elsewhere.
    // After a key (the screen chosen from the bar's menu, a collection made,
    // opened, closed or deleted from the keyboard) they stay on the control
    // of the screen they are on, or, when that went (or the screen was just
    // made, or a card with them is deleted), go to its first control, ringed
    // as Tab rings it: never to the screen itself, which no one can name. A
    // popup over the window keeps them.
    KeyFocus { id: keyFocus }
    function refocus() { Qt.callLater(screen.takeKeys); }
    function takeKeys() {
        if (!ShellKit.lastInputWasKey()) {
            keyFocus.give(screen);
            return;
        }
        const at = screen.Window.activeFocusItem;
        if (at && at !== screen && at.visible && keyFocus.holds(screen))
            return;
        keyFocus.give(newCollectionButton);
    }

    function handleKey(event) {
        const alt = (event.modifiers & Qt.AltModifier) !== 0;
        const file = activePreviewFile();
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Left) {
            moveActivePreview(-1);
            event.accepted = true;
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Right) {
            moveActivePreview(1);
            event.accepted = true;
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && alt) {
            if (file)
                screen.fileActions.showInFiles(file.path);
            event.accepted = true;
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (file)
                screen.fileActions.open(file.row);
            event.accepted = true;
        } else if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier) {
            if (file)
                Preview.toggle(file.path);
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape && screen.detail.detailFile !== null) {
            screen.detail.closeDetail();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape && Preview.shown) {
            Preview.close();
            event.accepted = true;
        }
    }
    Keys.onPressed: event => screen.handleKey(event)

    // A showing preview goes along with the active item.
    onActivePreviewPathChanged: {
        const file = activePreviewFile();
        if (file)
            Preview.follow(file.path);
    }

    Component.onCompleted: {
        collections.query = "";
        collections.sort = collections.sortLabels[0];
        collections.refreshCollections();
        refocus();
    }
    Connections {
        target: screen.collections
        function onSelectedCollectionIDChanged() {
            screen.activePreviewPath = "";
            screen.refocus();
        }
    }
    // The arrow keys pressed in the preview window move the active item here.
    Connections {
        target: Preview
        function onStepRequested(delta) { screen.moveActivePreview(delta); }
    }

    Rectangle { anchors.fill: parent; color: Vesperin.vesperin }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Out of reach of Tab once the keys are in the file's details over it.
        enabled: !detailDrawer.keysInside

        // The header.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28; Layout.rightMargin: 28
            Layout.topMargin: 20; Layout.bottomMargin: 20
            spacing: 16
            Column {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    text: "File Collections"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 24; font.weight: Font.Bold
                }
                Text {
                    text: "Organize indexed files by reference. Files stay in their original locations."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
            }
            CTA {
                id: newCollectionButton
                objectName: "newCollectionButton"
                title: "New collection"; icon: "plus"; small: true
                onClicked: screen.collections.promptNewCollection()
            }
        }
        Hairline { Layout.fillWidth: true }

        SplitView {
            id: split
            objectName: "collectionsSplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal
            readonly property bool paneOpen: screen.collections.selectedCollection !== null
                                            && screen.collections.selectedCollection !== undefined
            handle: Rectangle {
                implicitWidth: 1
                color: Vesperin.char
            }

            CollectionsPane {
                SplitView.minimumWidth: 330
                SplitView.preferredWidth: split.paneOpen ? 500 : split.width
                SplitView.fillWidth: !split.paneOpen
                collections: screen.collections
                onMenuAsked: (id, name, item, x, y) => cardMenu.openFor(id, name, item, x, y)
                // (Before the card goes: the window would be left holding it.)
                onKeysLeaving: keyFocus.give(newCollectionButton)
            }
            CollectionDetailPane {
                objectName: "collectionDetailPane"
                visible: split.paneOpen
                SplitView.minimumWidth: 430
                SplitView.preferredWidth: 620
                SplitView.fillWidth: split.paneOpen
                screen: screen
            }
        }
    }

    BarMenu {
        id: cardMenu
        objectName: "collectionCardMenu"
        name: "Actions for " + cardMenu.collectionName
        property string collectionID
        property string collectionName
        function openFor(id, name, item, x, y) {
            collectionID = id;
            collectionName = name;
            popup(item, x, y);
        }
        MenuEntry {
            text: "Rename"; symbol: "pencil"
            onTriggered: screen.collections.promptRenameCollection(cardMenu.collectionID)
        }
        MenuEntry {
            text: "Delete Collection"; symbol: "trash"
            onTriggered: screen.collections.confirmDeleteCollection(cardMenu.collectionID)
        }
    }

    // The open file's details over the whole screen.
    DetailDrawer {
        id: detailDrawer
        anchors.fill: parent
        visible: screen.detail.detailFile !== null
    }
}
