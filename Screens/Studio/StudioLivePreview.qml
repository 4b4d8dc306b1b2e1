// The live page of the studio document: a web view on the preview's own
// profile (no network, no files beyond the document's folders) that loads
// what the bridge says, runs the bridge's scripts and carries its message
// channel. A right click on a picture opens its menu; a picture file dropped
// onto the page goes in at that point, other drops are handed on. From the
// keyboard the page is one stop of the studio's Tab order, between the
// toolbar and the page navigator: a screen reader hears it as the document's
// preview, by name, and Tab or Shift+Tab rings it (a click into it does not);
// the arrow keys then scroll it, as a web page scrolls.
pragma ComponentBehavior: Bound
import QtQuick
import QtWebEngine
import Korvane.Theme
import Korvane.StudioModel

Rectangle {
    id: live
    objectName: "studioLivePreview"
    color: "white"

    required property StudioWebView web
    // Whether a single picture dropped onto the page goes into it.
    property bool acceptsPointDrops: false
    signal filesDropped(var urls)
    readonly property alias view: view
    // A page wider than the view is shown smaller, whole and with room at
    // its sides; a page that fits is shown at its size.
    readonly property real pageWidth: {
        const studio = live.web.studio;
        const page = studio ? studio.page : null;
        return page ? page.w : 0;
    }
    readonly property real fitZoom: pageWidth > 0 ? Math.max(0.25, Math.min(1, (live.width - 48) / pageWidth)) : 1
    readonly property string documentName: {
        const studio = live.web.studio;
        return studio && studio.docName !== "" ? studio.docName : "Untitled document";
    }

    // What the stop is called, and its ring: drawn just inside the page,
    // whose edges are the pane's.
    StudioPageStop {
        id: pageStop
        view: view
        name: "Preview of " + live.documentName
        description: live.web.editingActive ? "Editing by hand: click a text to type in it, a picture to replace it"
                                            : "The arrow keys scroll the page"
    }
    FocusRing {
        target: pageStop.input
        gap: -4
        targetRadius: 0
        shown: pageStop.byKeys
    }

    WebEngineView {
        id: view
        objectName: "studioWebView"
        anchors.fill: parent
        // While the pane shows something else the page stays loaded, but is
        // out of reach: no Tab stop, no click focus. The view itself is out
        // of a screen reader's tree: its document, empty while the engine's
        // accessibility is off, would go on saying it has the focus; the
        // page's stop stands in its place.
        enabled: live.visible
        activeFocusOnPress: live.visible
        Accessible.ignored: true
        // The stop is the engine's input item inside the view, not the view
        // around it (whose turn would hand the keys straight back to it).
        activeFocusOnTab: false
        profile: live.web.profile
        webChannel: live.web.channel
        url: live.web.pageUrl
        zoomFactor: live.fitZoom
        // A new page may come up at the engine's own zoom.
        onLoadingChanged: {
            if (!view.loading && view.zoomFactor !== live.fitZoom)
                view.zoomFactor = Qt.binding(() => live.fitZoom);
        }
        backgroundColor: "white"
        settings.javascriptEnabled: true
        settings.javascriptCanOpenWindows: false
        settings.javascriptCanAccessClipboard: false
        settings.javascriptCanPaste: false
        settings.localContentCanAccessFileUrls: false
        settings.localContentCanAccessRemoteUrls: false
        settings.pluginsEnabled: false
        settings.pdfViewerEnabled: false
        settings.printElementBackgrounds: true
        settings.navigateOnDropEnabled: false
        settings.dnsPrefetchEnabled: false
        // Links in the document never take the preview elsewhere.
        onNavigationRequested: request => {
            if (request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation)
                request.reject();
        }
    }

    Connections {
        target: live.web
        function onScriptRequested(script, ticket) {
            view.runJavaScript(script, function(result) {
                if (ticket !== 0)
                    live.web.scriptFinished(ticket, result);
            });
        }
        function onImageMenuRequested(id) {
            imageMenu.imageId = id;
            imageMenu.popup();
        }
    }

    BarMenu {
        id: imageMenu
        objectName: "studioImageMenu"
        name: "Image"
        property string imageId
        MenuEntry {
            text: "Replace image…"
            symbol: "photo"
            onTriggered: live.web.replaceImage(imageMenu.imageId)
        }
        MenuEntry {
            text: "Remove image"
            symbol: "trash"
            onTriggered: live.web.removeImage(imageMenu.imageId)
        }
    }

    // The web view takes drops itself otherwise; only file drags stop here.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls)
                drag.accepted = false;
        }
        onDropped: drop => {
            const urls = drop.urls.filter(u => String(u).startsWith("file:"));
            if (urls.length === 0)
                return;
            drop.accept(Qt.CopyAction);
            const path = decodeURIComponent(String(urls[0]).replace(/^file:\/\//, ""));
            if (live.acceptsPointDrops && urls.length === 1 && live.web.insertImage(path, drop.x / view.zoomFactor, drop.y / view.zoomFactor))
                return;
            live.filesDropped(urls);
        }
    }
}
