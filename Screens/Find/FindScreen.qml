// The Find screen: Search (a query with ranked results) or Browse over the
// same index, the switch between them, and the keys that move through the
// results, open the selected file or show it in Files.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Search
import Korvane.Shell
import Korvane.Sources

FocusScope {
    id: screen
    objectName: "findScreen"
    readonly property FindState find: AppState.find
    readonly property DetailState detail: AppState.detail

    // View-local state: it starts again whenever the screen is built.
    property bool reduceMotion: false
    readonly property int searchPageSize: 100
    // How many rows of the first result page the reveal has uncovered.
    property int revealedSearchResultCount: 0
    property int revealTarget: 0
    property int revealSteps: 0
    // The "New type group" sheet is shown (from the browse sidebar's types header).
    property bool showAddType: false

    // Uncovers the first page row by row: 16 steps 24 ms apart, then the rest
    // of the page at once. A new result list restarts it.
    function animateSearchResults() {
        revealTimer.stop();
        // The list model's count: reading displayResults would copy every
        // result into a script array.
        revealTarget = Math.min(searchPageSize, find.results.count);
        if (reduceMotion) {
            revealedSearchResultCount = revealTarget;
            return;
        }
        revealedSearchResultCount = 0;
        revealSteps = Math.min(revealTarget, 16);
        if (revealTarget > 0)
            revealTimer.start();
    }

    function moveActiveSelection(delta) {
        if (!find.findBrowse)
            find.moveSelection(delta);
        else if (find.findLayout !== "columns" || find.browsePath === null)
            find.moveBrowseSelection(delta);
    }

    // Return: in Browse a folder is browsed into; files open (launchers and
    // scripts are shown in Files, never run). A double click shows details.
    function openActiveSelection() {
        const sel = find.selectedFileObj;
        if (find.findBrowse && sel !== null && sel.isDir)
            find.browseRoot(sel.path);
        else
            find.openSelected();
    }

    function revealActiveSelection() {
        find.revealSelected();
    }

    // The menu key (or Shift+F10) opens the selected file's menu beside its
    // row, as a right click on it does.
    function openSelectionMenu() {
        return find.findBrowse ? browsePane.openMenuForSelection() : resultsList.openMenuForSelection();
    }

    // Space previews the selected file, or closes its preview.
    function selectedPath() {
        const file = find.selectedFileObj;
        return file ? file.path : "";
    }
    function togglePreview() {
        if (selectedPath() !== "")
            Preview.toggle(selectedPath());
    }

    // Escape empties the query (showing the recent searches again) and runs
    // the emptied search; with no query it lets the ticked results go.
    function clearQuery() {
        if (find.searchText !== "") {
            find.searchText = "";
            find.refreshResults();
            return true;
        }
        if (find.selectedResultIDs.length > 0) {
            find.clearResultSelection();
            return true;
        }
        return false;
    }

    // The keys of the results, wherever the focus is on the screen (the
    // search box passes on what it does not use itself).
    function handleKey(event) {
        const alt = (event.modifiers & Qt.AltModifier) !== 0;
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            moveActiveSelection(event.key === Qt.Key_Up ? -1 : 1);
            event.accepted = true;
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && alt) {
            revealActiveSelection();
            event.accepted = true;
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            openActiveSelection();
            event.accepted = true;
        } else if (event.key === Qt.Key_Menu
                   || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) !== 0)) {
            event.accepted = openSelectionMenu();
        } else if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier) {
            togglePreview();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape && screen.detail.detailFile !== null) {
            screen.detail.closeDetail();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape && Preview.shown) {
            Preview.close();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape) {
            event.accepted = clearQuery();
        }
    }

    Keys.onPressed: event => screen.handleKey(event)

    Timer {
        id: revealTimer
        interval: 24
        repeat: true
        onTriggered: {
            if (screen.revealedSearchResultCount + 1 >= screen.revealSteps) {
                stop();
                screen.revealedSearchResultCount = screen.revealTarget;
            } else {
                screen.revealedSearchResultCount += 1;
            }
        }
    }

    // The screen takes the keys as it is made, unless a sheet over the
    // window holds them.
    KeyFocus { id: keyFocus }
    Component.onCompleted: {
        animateSearchResults();
        keyFocus.give(screen);
    }
    Connections {
        target: screen.find
        function onDisplayResultsChanged() { screen.animateSearchResults(); }
        function onFindBrowseChanged() {
            if (!screen.find.findBrowse)
                screen.animateSearchResults();
        }
        function onSelectedFileObjChanged() { Preview.follow(screen.selectedPath()); }
    }
    // The arrow keys pressed in the preview window move the selection here.
    Connections {
        target: Preview
        function onStepRequested(delta) { screen.moveActiveSelection(delta); }
    }

    Rectangle { anchors.fill: parent; color: Vesperin.vesperin }

    ColumnLayout {
        // Out of reach of Tab once the keys are in the file's details over it.
        enabled: !detailDrawer.keysInside
        anchors.fill: parent
        spacing: 0

        Item { Layout.preferredHeight: 24 }
        Rectangle {
            id: modeSwitch
            objectName: "findModeSwitch"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: modeRow.implicitWidth
            implicitHeight: modeRow.implicitHeight
            radius: 9
            color: "transparent"
            clip: true
            // A radio group to the keys: the arrows switch the mode and
            // never move the selection of the list under it.
            Row {
                id: modeRow
                ModeButton {
                    objectName: "findModeSearch"
                    tabIndex: 0
                    symbol: "magnifyingglass"
                    label: "Search"
                    on: !screen.find.findBrowse
                }
                ModeButton {
                    objectName: "findModeBrowse"
                    tabIndex: 1
                    symbol: "square.grid.2x2"
                    label: "Browse"
                    on: screen.find.findBrowse
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 9
                color: "transparent"
                border.color: Vesperin.char
                border.width: 1
            }
        }
        Item { Layout.preferredHeight: 22 }

        // Search: the type sidebar, the centre column, the selection actions.
        RowLayout {
            objectName: "findSearchMode"
            visible: !screen.find.findBrowse
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TypeSidebar {
                id: typeSidebar
                objectName: "typeSidebar"
                visible: screen.find.searchText !== ""
                Layout.fillHeight: true
                Layout.preferredWidth: 234
                Hairline {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                }
            }
            ResultsList {
                id: resultsList
                screen: screen
                // The selection panel takes its width from the list's right:
                // the column keeps its place, so the ticks stay under the pointer.
                panelWidth: selectionPanel.visible ? selectionPanel.width : 0
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            SelectionPanel {
                id: selectionPanel
                objectName: "selectionPanel"
                visible: screen.find.selectedResultIDs.length > 0
                Layout.fillHeight: true
                Layout.preferredWidth: 256
                Hairline {
                    anchors.left: parent.left
                    width: 1
                    height: parent.height
                }
            }
        }

        // Browse: the sources and types on the left, the rows and the preview.
        RowLayout {
            objectName: "findBrowseMode"
            visible: screen.find.findBrowse
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            BrowseSidebar {
                onNewTypeGroupRequested: screen.showAddType = true
                Layout.fillHeight: true
                Layout.preferredWidth: 220
            }
            Hairline {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BrowsePane { id: browsePane; anchors.fill: parent }
                // Over the rows while files are ticked.
                BulkBar {
                    width: browsePane.rowsWidth
                }
            }
        }
    }

    // The open file's details over the whole screen.
    DetailDrawer {
        id: detailDrawer
        anchors.fill: parent
        visible: screen.detail.detailFile !== null
    }

    // The sheet that creates a type group of the user's own; each showing
    // starts from an empty form with the first accent.
    Sheet {
        id: addTypePopup
        objectName: "addTypePopup"
        title: "New type group"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 460
        height: addTypeSheet.implicitHeight
        modal: true
        dim: true
        padding: 0
        visible: screen.showAddType
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToShow: {
            addTypeSheet.name = "";
            addTypeSheet.hex = "1FE6B5";
            addTypeSheet.extsRaw = "";
            addTypeSheet.error = "";
        }
        onClosed: screen.showAddType = false
        // The keys go to the sheet as it opens, in its name.
        firstFocus: addTypeSheet.firstInput
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
        background: SoftShadow {
            radius: 14
            blur: 34
            offsetY: 14
            color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
        }
        contentItem: AddTypeSheet {
            id: addTypeSheet
            onCloseRequested: screen.showAddType = false
        }
    }

    component ModeButton: RadioChoice {
        id: button
        property string symbol
        property string label
        property bool on: false
        chosen: on
        Accessible.name: label
        onChose: i => screen.find.findBrowse = i === 1
        implicitWidth: content.implicitWidth + 32
        implicitHeight: content.implicitHeight + 16
        color: on ? Vesperin.onyx : "transparent"
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 7
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 13
                color: button.on ? Vesperin.aurora : Vesperin.fgMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.on ? Vesperin.fg : Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }
}
