// The folder-size tree of the sources and mounted drives, drawn left to
// right: roots in the first column, the children of each open folder in the
// next, curved links between them. Each box shows a node's size (and in
// growth order its 30-day growth) with a bar against the largest root. A
// click selects a node and brings up the action bar; the chevron opens a
// folder; the right button opens the node's menu. Every figure comes from
// the clean-up state, which also lays the tree out; this view only draws it
// and forwards clicks.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Models
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup
import Korvane.Scanning
import Korvane.Enrichment

Item {
    id: view
    readonly property LibraryFacts facts: AppState.facts
    objectName: "directoryTreeView"
    readonly property CleanupState cleanup: AppState.cleanup

    // Laid out again whenever anything it depends on changes.
    readonly property var tree: {
        const deps = [view.cleanup.dirLoadedCount, view.cleanup.dirExpanded, view.cleanup.dirLoading,
                      view.cleanup.dirSelected, view.cleanup.dirSortByGrowth, view.facts.rootBytes,
                      view.facts.rootCounts, view.facts.rootRecentBytes, AppState.sources.roots];
        return deps.length > 0 ? view.cleanup.dirTreeLayoutQml() : ({});
    }
    readonly property var selectedNode: tree.selected !== undefined ? tree.selected : null

    // While any of the pills of work sent to the background shows in the
    // window's bottom corners, the action bar rises above the taller corner's
    // stack, clear of them at every width, so none covers its name or its
    // buttons.
    readonly property CompressState compression: AppState.compression
    readonly property DeviceWatcher devices: AppState.sources.deviceWatcher
    readonly property VLMDownloader modelDownload: AppState.enrichment ? AppState.enrichment.vlmDownload : null
    readonly property real barLift: ShellKit.cornerPillsHeight(
        OptimizeTexts.archiveLook(compression.archiving, compression.archiveMinimized).pillShown,
        !!devices && devices.importPillShown, !!modelDownload && modelDownload.pillShown)
    // What the action bar takes at the bottom of the view while it shows.
    readonly property real barRoom: selectedNode ? 72 + barLift : 0

    anchors.fill: parent

    // The boxes are made again whenever the layout changes (a folder opened
    // or closed, a node picked, more children shown), so the box that had the
    // keyboard's focus is gone with it: its key is kept, and its new box takes
    // the focus back, unless the focus went on to something else meanwhile.
    property string focusKey: ""
    property bool followFocus: false
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const box = view.Window.activeFocusItem as DirTreeNode;
            if (box) {
                view.focusKey = box.treeKey;
                view.followFocus = true;
            } else if (!view.holdsFocusOf(view.Window.activeFocusItem)) {
                view.followFocus = false;
            }
            // The bar had the keys last of the view's controls (sheets and
            // questions it opened lie outside the view).
            const at = view.Window.activeFocusItem;
            if (at && at.visible && at !== view && keys.holds(view))
                view.keysOnBar = keys.holds(actionBar);
        }
    }
    // A box that goes leaves the focus with the nearest focus scope above it:
    // the view itself or one of the items that hold it.
    function holdsFocusOf(item: Item): bool {
        if (item === null)
            return true;
        for (let at = view as Item; at !== null; at = at.parent)
            if (at === item)
                return true;
        return false;
    }

    // The box the keys asked for from the box at `from`: `step` boxes on in
    // reading order, or with `toFolder` the folder it is in (the nearest box
    // before it one level up). An open folder's first box is the next one
    // only when it has boxes shown; past either end nothing moves.
    function moveFocus(from: int, step: int, toFolder: bool) {
        const nodes = view.tree.nodes || [];
        if (from < 0 || from >= nodes.length)
            return;
        let to = -1;
        if (toFolder) {
            for (let i = from - 1; i >= 0 && to < 0; --i)
                if (nodes[i].depth === nodes[from].depth - 1)
                    to = i;
        } else if (step > 0 && nodes[from].expanded) {
            to = from + 1 < nodes.length && nodes[from + 1].depth > nodes[from].depth ? from + 1 : -1;
        } else {
            to = from + step;
        }
        const box = to >= 0 && to < nodes.length ? boxes.itemAt(to) : null;
        if (box)
            box.forceActiveFocus(Qt.TabFocusReason);
    }

    // The selected node's place among the boxes while it has one. When it
    // leaves the tree (moved to the Trash, or its original after its
    // archive) or the selection is put away, the action bar goes with it:
    // keys left on the bar (hidden now), or on nothing by the question it
    // asked, go to the box now in that place, ringed, instead of Tab
    // starting over.
    property int selectedAt: -1
    property bool keysOnBar: false
    KeyFocus { id: keys }
    onTreeChanged: {
        const nodes = view.tree.nodes || [];
        const at = nodes.findIndex(n => n.selected);
        if (at >= 0) {
            view.selectedAt = at;
        } else if (view.selectedAt >= 0) {
            const was = view.selectedAt;
            view.selectedAt = -1;
            Qt.callLater(view.keysToPlaceOf, was);
        }
    }
    function keysToPlaceOf(was: int) {
        if (!view.keysOnBar || !view.visible || keys.heldByPopup() || boxes.count === 0)
            return;
        const at = view.Window.activeFocusItem;
        const onNothing = at === null || !at.visible || view.holdsFocusOf(at);
        const box = boxes.itemAt(Math.min(was, boxes.count - 1)) as Item;
        if (onNothing && box) {
            view.keysOnBar = false;
            box.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    function refreshStatsIfMissing() {
        if (view.visible && Object.keys(view.facts.rootBytes).length === 0)
            AppState.statistics.refreshIndexStats();
    }
    Component.onCompleted: refreshStatsIfMissing()
    onVisibleChanged: refreshStatsIfMissing()

    Text {
        objectName: "dirTreeEmpty"
        visible: !view.tree.hasRoots
        anchors.centerIn: parent
        width: parent.width
        height: Math.max(200, implicitHeight)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: "No indexed sources yet — add a folder under Sources first."
        font.family: Vesperin.sans
        font.pixelSize: 13
        color: Vesperin.fgFaint
    }

    // Before the tree, so Tab reaches the order switch first; drawn over the
    // tree's top-left corner.
    DirTreeHeader {
        id: header
        objectName: "dirTreeHeader"
        cleanup: view.cleanup
        x: 14
        y: 14
        z: 1
    }

    Flickable {
        id: scroller
        objectName: "dirTreeScroller"
        visible: view.tree.hasRoots === true
        anchors.fill: parent
        // Room under the header that floats over the top-left corner.
        topMargin: header.height + 14
        contentWidth: drawing.width
        contentHeight: drawing.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        // The box the keys are on stays in view, clear of the action bar.
        FocusReveal {
            flickable: scroller
            endMargin: view.barRoom
        }

        Item {
            id: drawing
            objectName: "dirTreeDrawing"
            width: view.tree.width || 0
            // Extra room at the bottom while the action bar shows.
            height: (view.tree.height || 0) + view.barRoom

            DirTreeLinks {
                objectName: "dirTreeLinks"
                width: view.tree.width || 0
                height: view.tree.height || 0
                model: view.tree.links || []
            }
            Repeater {
                id: boxes
                model: view.tree.nodes || []
                delegate: DirTreeNode {
                    id: box
                    required property int index
                    cleanup: view.cleanup
                    onFocusMoveRequested: (step, toFolder) => view.moveFocus(box.index, step, toFolder)
                    Component.onCompleted: {
                        if (view.followFocus && box.treeKey === view.focusKey)
                            box.forceActiveFocus();
                    }
                    // Opened on the view: the boxes are made again on every change.
                    onMenuRequested: (child, at, px, py) => {
                        const p = at.mapToItem(view, px, py);
                        menu.openFor(child, view, p.x, p.y);
                    }
                }
            }
        }
    }

    DirTreeActionBar {
        id: actionBar
        objectName: "dirTreeActionBar"
        visible: view.selectedNode !== null
        cleanup: view.cleanup
        node: view.selectedNode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 16 + view.barLift
        height: implicitHeight
    }

    DirTreeMenu {
        id: menu
        cleanup: view.cleanup
    }
}
