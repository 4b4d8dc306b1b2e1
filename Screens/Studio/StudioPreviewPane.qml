// The studio's preview row, under the screen's toolbar: the document area on
// the left and the side columns the screen opens beside it (page navigator,
// manual editor, map style panel), plus the projects drawer that slides over
// the row's right edge. The
// document area shows, by the state of the studio: the welcome of an empty
// document, the waiting view while a first draft is prepared, the live page
// (with the streaming pill while a turn runs), or the HTML source listing.
import QtQuick
import QtQuick.Layouts
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: pane
    objectName: "studioPreviewPane"

    // The StudioState shown.
    property StudioState studio: null
    // The screen's flags.
    property bool showSource: false
    property bool editing: studio ? studio.editing : false
    property bool showNavigator: true
    property bool showProjects: false
    // The pieces the screen makes and puts in (left empty, they take no
    // space); each fills its place in the pane.
    property Item navigator: null
    property Item editorPanel: null
    property Item mapPanel: null
    property Item projectsDrawer: null

    function place(piece, container) {
        if (piece) {
            piece.parent = container;
            piece.anchors.fill = container;
        }
    }
    onNavigatorChanged: place(navigator, navigatorColumn)
    onEditorPanelChanged: place(editorPanel, editorColumn)
    onMapPanelChanged: place(mapPanel, mapColumn)
    onProjectsDrawerChanged: place(projectsDrawer, drawerSlot)
    Component.onCompleted: {
        place(navigator, navigatorColumn);
        place(editorPanel, editorColumn);
        place(mapPanel, mapColumn);
        place(projectsDrawer, drawerSlot);
    }

    // The bridge to the live page; the screen may use it (scroll, harvest).
    readonly property StudioWebView web: StudioWebView {
        studio: pane.studio
        editingActive: pane.editing
        onDocumentEdited: phrase => pane.web.keepEditedPage(phrase)
    }

    // Asks the screen for the new-document sheet; files dropped that the
    // page did not take go to the document's media.
    signal newDocumentRequested()
    signal filesDropped(var urls)

    readonly property string html: studio ? studio.html : ""
    readonly property bool thinking: studio ? studio.thinking : false
    readonly property bool streaming: thinking && studio.liveHTML !== ""
    // "empty", "conjuring", "web" or "source".
    readonly property string area: {
        if (pane.streaming)
            return "web";
        if (pane.html === "")
            return pane.thinking ? "conjuring" : "empty";
        return pane.showSource ? "source" : "web";
    }
    readonly property bool hasDocument: html !== "" || (studio !== null && studio.page !== null && studio.page !== undefined)

    Rectangle { anchors.fill: parent; color: Vesperin.vesperin }

    Item {
        anchors.fill: parent
        clip: true

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                id: documentArea
                objectName: "studioDocumentArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                StudioLivePreview {
                    id: live
                    anchors.fill: parent
                    visible: pane.area === "web"
                    web: pane.web
                    acceptsPointDrops: pane.html !== "" && !pane.streaming
                    onFilesDropped: urls => pane.filesDropped(urls)
                }
                StudioStreamingPill {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    visible: pane.area === "web" && pane.thinking
                    studio: pane.studio
                }
                StudioPreviewEmpty {
                    anchors.fill: parent
                    visible: pane.area === "empty"
                    studio: pane.studio
                    onNewDocumentRequested: pane.newDocumentRequested()
                }
                // Made anew for each first draft: its captions start over.
                Loader {
                    anchors.fill: parent
                    active: pane.area === "conjuring"
                    sourceComponent: conjuringView
                    onLoaded: item.caption = Qt.binding(() => pane.studio ? pane.studio.progress : "")
                }
                Component {
                    id: conjuringView
                    StudioConjuring {}
                }
                StudioSourceListing {
                    anchors.fill: parent
                    visible: pane.area === "source"
                    text: pane.area === "source" ? pane.html : ""
                }
                // Files dropped onto the placeholders go to the media.
                DropArea {
                    anchors.fill: parent
                    enabled: pane.area !== "web"
                    keys: ["text/uri-list"]
                    onDropped: drop => { pane.filesDropped(drop.urls); drop.accept(Qt.CopyAction); }
                }
            }

            Rectangle { visible: navigatorColumn.visible; Layout.fillHeight: true; implicitWidth: 1; color: Vesperin.char }
            Rectangle {
                id: navigatorColumn
                objectName: "studioNavigatorColumn"
                visible: pane.showNavigator && pane.hasDocument && pane.navigator !== null
                Layout.fillHeight: true
                Layout.preferredWidth: 132
                color: Vesperin.rail
            }
            Rectangle { visible: editorColumn.visible; Layout.fillHeight: true; implicitWidth: 1; color: Vesperin.char }
            Rectangle {
                id: editorColumn
                objectName: "studioEditorColumn"
                visible: pane.editing && pane.editorPanel !== null
                Layout.fillHeight: true
                Layout.preferredWidth: 330
                color: Vesperin.rail
            }
            Rectangle { visible: mapColumn.visible; Layout.fillHeight: true; implicitWidth: 1; color: Vesperin.char }
            Item {
                id: mapColumn
                objectName: "studioMapColumn"
                visible: pane.studio !== null && pane.studio.mapStyling !== null && pane.studio.mapStyling !== undefined
                         && pane.mapPanel !== null
                Layout.fillHeight: true
                Layout.preferredWidth: pane.mapPanel ? pane.mapPanel.implicitWidth : 0
            }
        }

        // The projects drawer covers the row's right part without narrowing it.
        Rectangle {
            objectName: "studioProjectsDrawer"
            width: 320
            height: parent.height
            x: pane.showProjects ? parent.width - width : parent.width
            visible: pane.projectsDrawer !== null && x < parent.width
            color: Vesperin.rail
            Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            Rectangle { width: 1; height: parent.height; color: Vesperin.char }
            Item { id: drawerSlot; anchors.fill: parent; anchors.leftMargin: 1 }
        }
    }
}
