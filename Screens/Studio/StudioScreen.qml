// The document studio: the studio's left column (the conversation, sources
// and brand), a hairline, then the preview column: the toolbar with the
// document's title and commands above the preview row, which holds the
// document area, the page navigator and the map style panel. The sidebar,
// the document area, the map panel, the version history and the two start
// sheets are views of their own, loaded as they show and handed the studio
// state.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

FocusScope {
    id: screen
    objectName: "studioScreen"
    readonly property StudioState studio: AppState.studio
    readonly property StudioScreenController controller: screenController

    // Commands whose work belongs to the preview's editing and export and to
    // template insertion.
    signal editingToggleRequested()
    signal exportPDFRequested()
    signal exportHTMLRequested()
    signal templatePageRequested(string id)
    // A turn started during manual editing: the page leaves editing unsaved.
    signal editingAbandoned()

    // The document area once it is made.
    readonly property StudioPreviewPane preview: pane.item as StudioPreviewPane
    // Where the keys go in a document that has just come up (made anew, or
    // opened from the projects drawer): what comes next, the request, or a
    // page to add while no engine can write.
    readonly property Item keysInDocument: {
        const side = sidebar.item as StudioSidebar;
        const request = side ? side.request : null;
        return request && request.enabled ? request : navigator.addPageButton;
    }

    StudioScreenController {
        id: screenController
        studio: screen.studio
        onEditingToggleRequested: {
            screen.editingToggleRequested();
            // Editing ends by reading the page back from the preview.
            if (!screen.studio.editing)
                screen.studio.beginEditing();
            else if (screen.preview)
                screen.preview.web.finishEditing();
            else
                screen.studio.discardEdits();
        }
        onExportPDFRequested: {
            screen.exportPDFRequested();
            screen.studio.exportPDF();
        }
        onExportHTMLRequested: {
            screen.exportHTMLRequested();
            screen.studio.exportHTML();
        }
        onTemplatePageRequested: id => {
            screen.templatePageRequested(id);
            screen.studio.insertTemplatePage(id);
        }
        onEditingAbandoned: screen.editingAbandoned()
    }
    // The document's own editing state drives the screen's.
    Binding { target: screenController; property: "editing"; value: screen.studio.editing }

    Rectangle { anchors.fill: parent; color: Vesperin.vesperin }

    Loader {
        id: sidebar
        objectName: "studioSidebarSlot"
        height: parent.height
        width: item ? (item as Item).implicitWidth : 0
        source: "StudioSidebar.qml"
    }
    Binding { target: sidebar.item; property: "studio"; value: screen.studio; when: sidebar.status === Loader.Ready }

    Rectangle {
        id: divider
        anchors.left: sidebar.right
        width: 1; height: parent.height
        color: Vesperin.char
    }

    Item {
        id: previewColumn
        objectName: "studioPreviewColumn"
        anchors.left: divider.right; anchors.right: parent.right
        height: parent.height

        StudioToolbar {
            id: toolbar
            objectName: "studioToolbar"
            width: parent.width
            controller: screenController
        }

        Item {
            id: previewRow
            anchors.top: toolbar.bottom; anchors.bottom: parent.bottom
            width: parent.width
            clip: true

            // Files dropped where the preview shows no page (the web view takes
            // its own drops) go to the document's media.
            DropArea {
                objectName: "studioPreviewDrop"
                anchors.fill: pane
                onDropped: drop => {
                    if (!drop.hasUrls)
                        return;
                    screenController.dropFiles(drop.urls);
                    drop.accept(Qt.CopyAction);
                }
            }
            Loader {
                id: pane
                objectName: "studioPreviewSlot"
                anchors.fill: parent
                source: "StudioPreviewPane.qml"
            }
        }
    }

    // The preview's side pieces, handed to the preview pane, which places
    // them in its columns: the page navigator, the manual editor, the map
    // style panel and the projects drawer. Hidden until the pane takes them.
    Item {
        visible: false
        StudioNavigator {
            id: navigator
            objectName: "studioNavigator"
            controller: screenController
        }
        StudioEditorPanel {
            id: editorPanel
            studio: screen.studio
            onSaveRequested: screenController.toggleEditing()
            // Ending editing reloads the stored version into the page.
            onDiscardRequested: screen.studio.discardEdits()
        }
        Loader {
            id: mapPanel
            active: screen.studio.mapStyling !== null
            source: "StudioMapStylePanel.qml"
        }
        StudioProjectsDrawer {
            id: projectsDrawer
            studio: screen.studio
            controller: screenController
            keysInDocument: screen.keysInDocument
        }
    }
    Binding { target: screen.preview; property: "navigator"; value: navigator; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "editorPanel"; value: editorPanel; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "mapPanel"; value: mapPanel; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "projectsDrawer"; value: projectsDrawer; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "showSource"; value: screenController.showSource; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "showProjects"; value: screenController.showProjects; when: pane.status === Loader.Ready }
    Binding { target: screen.preview; property: "showNavigator"; value: screenController.navigatorShown; when: pane.status === Loader.Ready }

    // The sheets: the new-document sheet and the start chooser. A sheet
    // closes itself by clearing its flag on the controller.
    Sheet {
        id: newDocSheet
        objectName: "studioNewDocSheet"
        title: "New document"
        // The keys go to the document's name as it opens. The button that
        // opened it goes with the empty page once a document is made: the keys
        // then go into the new document.
        firstFocus: newDocContent.item ? (newDocContent.item as StudioNewDocumentSheet).firstInput : null
        keysAfter: screen.keysInDocument
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        contentItem: Loader {
            id: newDocContent
            active: newDocSheet.visible
            source: "StudioNewDocumentSheet.qml"
        }
        onClosed: screenController.showNewDoc = false
    }
    Sheet {
        id: startSheet
        objectName: "studioStartSheet"
        // Named by its heading, which follows the chooser and the browser.
        title: startContent.item ? (startContent.item as StudioStartSheet).heading : "Studio"
        // The keys go to the first choice, "Start new", as it opens.
        firstFocus: startContent.item ? (startContent.item as StudioStartSheet).firstChoice : null
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Loader {
            id: startContent
            active: startSheet.visible
            source: "StudioStartSheet.qml"
        }
        onClosed: screenController.startChooserClosed()
    }

    // The version history hangs from the toolbar's version label, with the
    // keys on its list of versions.
    Sheet {
        id: versionsPopup
        objectName: "studioVersionsPopup"
        title: "Version history"
        firstFocus: versionsContent.item ? (versionsContent.item as StudioHistoryPanel).firstFocus : null
        parent: toolbar.historyAnchor
        y: parent.height + 8
        x: parent.width / 2 - width / 2
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Loader {
            id: versionsContent
            active: versionsPopup.visible
            source: "StudioHistoryPanel.qml"
        }
        onClosed: screenController.showVersions = false
    }

    // Hand the studio to the loaded views.
    Repeater {
        model: [pane, mapPanel, newDocContent, startContent, versionsContent]
        Item {
            id: handOver
            required property Loader modelData
            Binding {
                target: handOver.modelData.item
                property: "studio"
                value: screen.studio
                when: handOver.modelData.status === Loader.Ready
            }
        }
    }
    // The map panel shows the map whose style button was pressed.
    Binding {
        target: mapPanel.item as StudioMapStylePanel
        property: "rel"
        value: screen.studio.mapStyling ?? ""
        when: mapPanel.status === Loader.Ready
    }
    // The sheets close themselves; the start sheet may hand over to a new document.
    Connections {
        target: newDocContent.item as StudioNewDocumentSheet
        function onClose() { screenController.showNewDoc = false; }
    }
    Connections {
        id: startClose
        readonly property StudioStartSheet sheet: startContent.item as StudioStartSheet
        target: sheet
        function onClose() {
            if (startClose.sheet.startNew)
                screenController.startNewAfterChooser = true;
            screenController.showStart = false;
        }
    }
    // The preview asks for a new document and hands on the drops its page did not take.
    Connections {
        target: screen.preview
        function onNewDocumentRequested() { screenController.showNewDoc = true; }
        function onFilesDropped(urls) { screenController.dropFiles(urls); }
    }

    // The controller pictures the pages; a click on one asks the preview to scroll.
    Connections {
        target: screenController
        function onScrollRequested(frac: real) {
            if (screen.preview)
                screen.preview.web.scrollToFraction(frac);
        }
        function onShowNewDocChanged() {
            if (screenController.showNewDoc)
                newDocSheet.open();
            else
                newDocSheet.close();
        }
        function onShowVersionsChanged() {
            if (screenController.showVersions)
                versionsPopup.open();
            else
                versionsPopup.close();
        }
        function onShowStartChanged() {
            if (screenController.showStart)
                startSheet.open();
            else
                startSheet.close();
        }
    }

    Component.onCompleted: screenController.appeared()
    Component.onDestruction: screenController.disappeared()
}
