// The list layout of Browse: the shown pages of rows, the "Loading N more…"
// line under them while rows are left to build. A drag up or down across the
// rows (or down the tick column) ticks every indexed row from where it began
// to the row under the pointer; a row dragged sideways carries its file out.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Search
import Korvane.Shell

Item {
    id: root
    // The browse pane: what a click and a right click do.
    required property var pane
    required property PagedRows pages
    readonly property FindState find: AppState.find

    function positionViewAtIndex(row, mode) { list.positionViewAtIndex(row, mode); }
    function itemAtIndex(row) { return list.itemAtIndex(row); }
    // The row that is the list's one Tab stop (the selected one).
    property alias currentIndex: list.currentIndex
    // How many rows a page of the list holds, for Page Up and Page Down.
    readonly property int rowsInView: Math.max(1, Math.floor(list.height / 54))

    // The indexed entry of the row at `y` of the list's content, or null.
    function entryAtContentY(y) {
        const row = list.indexAt(10, y);
        const e = row < 0 ? null : root.find.browseRows.get(row);
        return e && e.indexed ? e : null;
    }

    // A drag across the rows: the range starts at the row where the press
    // began (when it is indexed) and reaches the row under the pointer.
    property bool rangeAnchored: false
    function rangeHeld(on) {
        list.interactive = !on;
        if (!on)
            rangeAnchored = false;
    }
    function rangeTo(startId, startIndexed, scenePosition) {
        if (!rangeAnchored) {
            rangeAnchored = true;
            if (startIndexed)
                root.find.startBrowseDrag(startId);
        }
        const e = entryAtContentY(list.contentItem.mapFromItem(null, scenePosition.x, scenePosition.y).y);
        if (e)
            root.find.dragSelectBrowseRow(e.id);
    }

    ListView {
        id: list
        objectName: "browseList"
        // The screen's keys move and open the selection.
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: "Files"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        topMargin: 14
        bottomMargin: 90
        model: root.visible ? root.pages : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // The selected row is the list's current item (its one Tab stop),
        // also when the rows come again for the same selection.
        RovingCurrent { view: list; selectedRow: () => root.pane.selectedRow() }
        // Home, End, Page Up and Page Down move the selection while the list
        // holds the keys; the arrows, Return and the rest reach the screen.
        Keys.onPressed: event => root.pane.listKey(event, 1, root.rowsInView)
        delegate: BrowseListRow {
            width: list.width
            statusWidth: root.pane.statusWidth
            onActivated: mouse => root.pane.activate(index, indexed, fileId, mouse, isDir, path)
            onMenuAsked: (item, x, y) => root.pane.showMenu(index, file, item, x, y)
            onRangeHeld: on => root.rangeHeld(on)
            onRangeMoved: p => root.rangeTo(fileId, indexed, p)
            Component.onCompleted: root.pages.rowShown(index)
        }
        // Under the last row. (A footer component of the list would be made
        // outside this file's context, which bound components refuse.)
        Text {
            objectName: "browseLoadingMore"
            x: 0
            y: list.originY + list.contentHeight + 16
            width: list.width
            visible: root.pages.remaining > 0
            horizontalAlignment: Text.AlignHCenter
            text: "Loading " + Format.groupedText(root.pages.remaining) + " more…"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
    }

    // The tick column: a click ticks the row, a drag down or up ticks every
    // indexed row from where it began to the row under the pointer.
    MouseArea {
        objectName: "browseTickStrip"
        x: list.x
        width: 10 + 17 + 6
        height: root.height
        property bool dragged: false
        function entryAt(y) {
            const row = list.indexAt(10, y + list.contentY);
            return row < 0 ? null : root.find.browseRows.get(row);
        }
        onPressed: mouse => {
            dragged = false;
            const e = entryAt(mouse.y);
            if (e && e.indexed)
                root.find.startBrowseDrag(e.id);
        }
        onPositionChanged: mouse => {
            const e = entryAt(mouse.y);
            if (!e || !e.indexed)
                return;
            dragged = true;
            root.find.dragSelectBrowseRow(e.id);
        }
        onClicked: mouse => {
            const e = entryAt(mouse.y);
            if (!dragged && e && e.indexed)
                root.find.toggleSearchSelect(e.id);
        }
    }
}
