// The main column of Browse: the toolbar (filter field, count, layout
// switch, icon size, preview toggle), the breadcrumb or the filter bar, the
// list header, the rows as a list, a grid or columns (the list while no folder
// is browsed), and the preview pane with its resize handle. Rows are built 200
// at a time as scrolling nears the end of those built.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Models
import Korvane.Search
import Korvane.Shell

Item {
    id: pane
    objectName: "browsePane"
    readonly property FindState find: AppState.find
    readonly property DetailState detail: AppState.detail
    readonly property string layout: find.findLayout
    // The columns need a browsed folder; without one the columns layout
    // shows the browse list.
    readonly property bool columnsShown: layout === "columns" && find.browsePath !== null
    readonly property bool listShown: layout === "list" || (layout === "columns" && !columnsShown)
    readonly property int browsePageSize: 200
    // The preview pane shows beside the rows only while they keep room for
    // their names; in a narrower pane it gives way.
    readonly property real rowsLeastWidth: 560
    readonly property bool previewFits: width >= rowsLeastWidth + 5 + AppState.shell.browsePreviewWidth
    readonly property bool previewShown: AppState.shell.showBrowsePreview && previewFits
    // The status column of the list; narrow lists keep a folder's state to
    // its dot (and tooltip) so the names keep their room.
    readonly property bool compactRows: mainColumn.width < 640
    readonly property real statusWidth: compactRows ? 90 : 140
    // The width of the rows' column (the preview pane takes the rest), which
    // floating bars centre over.
    readonly property real rowsWidth: mainColumn.width

    // A click on a row: with Shift, Ctrl or Alt an indexed row joins or
    // leaves the selection (Shift: the range from the anchor row); otherwise
    // it opens: a folder is browsed into, a file shows its details. There is
    // no separate double-click action. (The row clicked has taken the keys
    // itself, so that the arrows and Tab go on from it.)
    function activate(row, indexed, fileId, mouse, isDir, path) {
        const shift = (mouse.modifiers & Qt.ShiftModifier) !== 0;
        const toggle = (mouse.modifiers & (Qt.ControlModifier | Qt.AltModifier)) !== 0;
        if (indexed && (shift || toggle))
            find.tapBrowseRow(fileId, shift);
        else
            openRow(row, isDir, path);
    }
    // A folder is browsed into; a file becomes the selection and shows its details.
    function openRow(row, isDir, path) {
        if (isDir) {
            find.browseRoot(path);
            return;
        }
        find.selectBrowseRow(row);
        pane.detail.openDetail(find.selectedFileObj.row);
    }
    function showMenu(row, file, item, x, y) {
        find.selectBrowseRow(row);
        actionsMenu.openFor(file, item, x, y);
    }
    // The selected row's menu, beside it (list, grid and columns); false with
    // no selection shown.
    function openMenuForSelection() {
        if (columnsShown)
            return columnBrowser.openMenuForSelection();
        const sel = find.selectedFileObj;
        const row = sel === null ? -1 : find.browseRows.rowOf(sel.path);
        if (row < 0)
            return false;
        bringIntoView(sel.path);
        const item = layout === "grid" ? grid.itemAtIndex(row) as BrowseGridCard
                                       : (listShown ? list.itemAtIndex(row) as BrowseListRow : null);
        if (item === null)
            return false;
        showMenu(row, item.file, item, 24, item.height / 2);
        return true;
    }
    // The selected row (of `browseRows`), -1 with none.
    function selectedRow() {
        const sel = find.selectedFileObj;
        return sel === null ? -1 : find.browseRows.rowOf(sel.path);
    }
    // The keys of the list or grid that holds them, `across` rows to a line
    // (the grid's columns), `lines` lines to a page: in the grid the arrows
    // move to the card beside, above or below; Home and End go to the first
    // and last row, Page Up and Page Down a page of lines. The rest reach
    // the screen.
    function listKey(event, across, lines) {
        const count = find.browseRows.count;
        const at = selectedRow();
        let step = 0;
        if (event.key === Qt.Key_Home)
            step = -count;
        else if (event.key === Qt.Key_End)
            step = count;
        else if (event.key === Qt.Key_PageUp)
            step = -across * lines;
        else if (event.key === Qt.Key_PageDown)
            step = across * lines;
        else if (across > 1 && (event.key === Qt.Key_Left || event.key === Qt.Key_Right))
            step = event.key === Qt.Key_Left ? -1 : 1;
        else if (across > 1 && event.key === Qt.Key_Up)
            // (The top line has none above.)
            step = at < 0 ? -1 : (at >= across ? -across : 0);
        else if (across > 1 && event.key === Qt.Key_Down)
            // To the card below, or the last card where the line below is
            // shorter; the last line has none below.
            step = at < 0 ? 1 : (Math.floor(at / across) < Math.floor((count - 1) / across)
                                 ? Math.min(across, count - 1 - at) : 0);
        else
            return;
        event.accepted = true;
        if (step !== 0 && count > 0)
            find.moveBrowseSelection(step);
    }
    // Brings a row into view, adding the pages up to it.
    function bringIntoView(path) {
        const row = find.browseRows.rowOf(path);
        if (row < 0)
            return;
        pages.ensureShown(row);
        if (layout === "grid")
            grid.positionViewAtIndex(row, GridView.Contain);
        else if (listShown)
            list.positionViewAtIndex(row, ListView.Contain);
    }

    PagedRows {
        id: pages
        source: pane.find.browseRows
        pageSize: pane.browsePageSize
        lookahead: 30
    }

    // Another folder, filter or order starts again from the first page;
    // a revealed file is brought into view.
    Connections {
        target: pane.find
        function onBrowsePathChanged() { pages.resetPages(); }
        function onTypeFilterChanged() { pages.resetPages(); }
        function onSourceScopeChanged() { pages.resetPages(); }
        function onRevealedPathChanged() {
            if (pane.find.revealedPath !== null)
                revealTimer.restart();
        }
        // The selected row is the current item of the list and the grid
        // (their one Tab stop, which holds the keys while they are in the
        // view), and stays in view as the keys move it.
        function onSelectedFileObjChanged() {
            const row = pane.selectedRow();
            if (row < 0)
                return;
            pages.ensureShown(row);
            if (pane.layout === "grid")
                grid.currentIndex = row;
            else if (pane.listShown)
                list.currentIndex = row;
            pane.bringIntoView(pane.find.selectedFileObj.path);
        }
    }
    Connections {
        target: pane.find.browseRows
        function onSortChanged() { pages.resetPages(); }
    }
    // The rows of a raised page are built before the scroll.
    Timer {
        id: revealTimer
        interval: 80
        onTriggered: {
            if (pane.find.revealedPath === null)
                return;
            pane.bringIntoView(pane.find.revealedPath);
            pane.keysToRevealed();
        }
    }
    // A file shown here from elsewhere (the quick search's Ctrl+Return, a
    // "Reveal in Korvane") is the selected row: the keys come to it, ringed,
    // as the person asked to see it (unless they are in this pane already).
    function keysToRevealed() {
        if (keyFocus.holds(pane))
            return;
        const row = pane.selectedRow();
        const shown = row < 0 ? null : pane.layout === "grid" ? grid.itemAtIndex(row) : pane.listShown ? list.itemAtIndex(row) : null;
        if (shown && shown.visible)
            shown.forceActiveFocus(Qt.TabFocusReason);
    }

    KeyFocus { id: keyFocus }

    FileActionsMenu {
        id: actionsMenu
        objectName: "browseActionsMenu"
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            id: mainColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 420
            spacing: 0

            // ---- Toolbar ----
            RowLayout {
                objectName: "browseToolbar"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                spacing: 12

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    radius: 9
                    color: Vesperin.onyx
                    border.width: 1
                    border.color: Vesperin.char
                    Symbol {
                        id: filterIcon
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        size: 13
                        color: Vesperin.fgMuted
                    }
                    TextField {
                        id: filterField
                        objectName: "browseFilterField"
                        Accessible.name: "Filter these files"
                        anchors.left: filterIcon.right
                        anchors.leftMargin: 9
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        background: null
                        padding: 0
                        text: pane.find.searchText
                        placeholderText: "Filter these files…"
                        placeholderTextColor: Vesperin.fgFaint
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        // (Typed, or set outright by an assistive tool.)
                        onTextChanged: pane.find.searchText = text
                        onAccepted: pane.find.submitSearch()
                        // Return filters and stops here: the text input passes
                        // it on, and the screen would enter the selected folder.
                        Keys.onPressed: event => {
                            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
                            if (enter && (event.modifiers & Qt.AltModifier) === 0) {
                                event.accepted = true;
                                filterField.accepted();
                            }
                        }
                    }
                }
                Text {
                    objectName: "browseCount"
                    text: pane.find.resultCountText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
                SegGroup {
                    SegButton {
                        objectName: "browseLayoutList"
                        symbol: "list.bullet"; tip: "List"
                        on: pane.layout === "list"
                        onClicked: pane.find.chooseLayout("list")
                    }
                    SegButton {
                        objectName: "browseLayoutGrid"
                        symbol: "square.grid.2x2"; tip: "Grid"
                        on: pane.layout === "grid"
                        onClicked: pane.find.chooseLayout("grid")
                    }
                    SegButton {
                        objectName: "browseLayoutColumns"
                        symbol: "rectangle.split.3x1"; tip: "Columns"
                        on: pane.layout === "columns"
                        onClicked: pane.find.chooseLayout("columns")
                    }
                }
                // The icon size shows in the grid only; its place is kept in
                // the other layouts so the buttons beside it do not move.
                Item {
                    implicitWidth: iconSize.implicitWidth
                    implicitHeight: iconSize.implicitHeight
                SegGroup {
                    id: iconSize
                    objectName: "browseIconSize"
                    visible: pane.layout === "grid"
                    SegButton {
                        objectName: "browseIconSmaller"
                        symbol: "minus"; tip: "Icon size"
                        label: "Smaller icons"; toggles: false
                        enabled: AppState.shell.browseIconScale > 0.7 + 1e-9
                        onClicked: AppState.shell.bumpIconScale(-0.15)
                    }
                    SegButton {
                        objectName: "browseIconLarger"
                        symbol: "plus"; tip: "Icon size"
                        label: "Larger icons"; toggles: false
                        enabled: AppState.shell.browseIconScale < 1.6 - 1e-9
                        onClicked: AppState.shell.bumpIconScale(0.15)
                    }
                }
                }
                SegGroup {
                    SegButton {
                        objectName: "browsePreviewToggle"
                        symbol: "sidebar.right"
                        tip: !pane.previewFits ? "Preview (needs a wider window)"
                                               : pane.previewShown ? "Hide preview" : "Show preview"
                        enabled: pane.previewFits
                        on: pane.previewShown
                        onClicked: AppState.shell.toggleBrowsePreview()
                    }
                }
            }
            Hairline { Layout.fillWidth: true }

            // ---- Breadcrumb inside a folder, else the filter bar ----
            Item {
                objectName: "browseContextBar"
                visible: pane.find.browsePath !== null || pane.find.typeFilter !== null || pane.find.sourceScope !== null
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                BrowseContextBar {
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                }
                Hairline { anchors.bottom: parent.bottom; width: parent.width }
            }

            // ---- The list header ----
            Item {
                objectName: "browseHeader"
                visible: pane.layout === "list"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                Row {
                    x: 28
                    width: parent.width - 56
                    height: parent.height
                    spacing: 10
                    Item { width: 17 + 10 + 30; height: 1 }
                    HeaderCell {
                        width: parent.width - 57 - 96 - 74 - pane.statusWidth - 40
                        title: "Name"; field: "name"
                    }
                    HeaderCell { width: 96; title: "Modified"; field: "modified"; trailing: true }
                    HeaderCell { width: 74; title: "Size"; field: "size"; trailing: true }
                    Text {
                        width: pane.statusWidth
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: "STATUS"
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.8
                    }
                }
                Hairline { anchors.bottom: parent.bottom; width: parent.width }
            }

            // ---- The rows ----
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                BrowseList {
                    id: list
                    visible: pane.listShown
                    anchors.fill: parent
                    pane: pane
                    pages: pages
                }
                Text {
                    objectName: "browseEmpty"
                    visible: pane.listShown && pages.count === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 40
                    width: parent.width - 36
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: {
                        const f = pane.find;
                        f.typeFilter; f.sourceScope; f.browsePath; f.searchText;
                        return f.browseEmptyMessage();
                    }
                    color: Vesperin.fgFaint
                    font.family: Vesperin.sans; font.pixelSize: 13
                }

                GridView {
                    id: grid
                    objectName: "browseGrid"
                    // The screen's keys move and open the selection.
                    keyNavigationEnabled: false
                    Accessible.role: Accessible.List
                    Accessible.name: "Files"
                    visible: pane.layout === "grid"
                    readonly property real s: AppState.shell.browseIconScale
                    // Each cell carries the 12 between columns on its right, so
                    // the view reaches 12 past the cards' right edge.
                    readonly property real avail: width - 12
                    readonly property int columns: Math.max(1, Math.floor((avail + 12) / (150 * s + 12)))
                    readonly property real columnWidth: Math.min(200 * s, (avail + 12) / columns - 12)
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 6
                    topMargin: 14
                    bottomMargin: 90
                    cellWidth: columnWidth + 12
                    cellHeight: 110 * s + 8 + 8 + 32 + 3 + 14 + 8 + 12
                    model: visible ? pages : null
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // The selected card is the grid's current item (its one
                    // Tab stop), also when the cards come again for the same
                    // selection.
                    RovingCurrent { view: grid; selectedRow: () => pane.selectedRow() }
                    // The arrows, Home, End, Page Up and Page Down move the
                    // selection while the grid holds the keys; Return and the
                    // rest reach the screen.
                    Keys.onPressed: event => pane.listKey(event, grid.columns, Math.max(1, Math.floor(grid.height / grid.cellHeight)))
                    delegate: BrowseGridCard {
                        width: grid.columnWidth
                        height: grid.cellHeight - 12
                        scale_: grid.s
                        onActivated: mouse => pane.activate(index, indexed, fileId, mouse, isDir, path)
                        onMenuAsked: (item, x, y) => pane.showMenu(index, file, item, x, y)
                        Component.onCompleted: pages.rowShown(index)
                    }
                }

                ColumnBrowser {
                    id: columnBrowser
                    visible: pane.columnsShown
                    anchors.fill: parent
                }
            }
        }

        // ---- The preview pane and its handle ----
        Rectangle {
            id: handle
            objectName: "browsePreviewHandle"
            visible: pane.previewShown
            Layout.fillHeight: true
            Layout.preferredWidth: 5
            color: Vesperin.charBright
            MouseArea {
                anchors.fill: parent
                anchors.leftMargin: -3
                anchors.rightMargin: -3
                cursorShape: Qt.SizeHorCursor
                property real startWidth: 0
                property real startX: 0
                onPressed: mouse => {
                    startWidth = AppState.shell.browsePreviewWidth;
                    startX = mapToItem(null, mouse.x, 0).x;
                }
                // Dragging left widens the pane; AppState keeps it within 280–520.
                onPositionChanged: mouse => {
                    if (pressed)
                        AppState.shell.setBrowsePreviewWidth(startWidth - (mapToItem(null, mouse.x, 0).x - startX));
                }
            }
        }
        BrowsePreview {
            visible: pane.previewShown
            // Hidden from the start (a pane too narrow for it), it still
            // lays out its details at its own width, never at none.
            implicitWidth: AppState.shell.browsePreviewWidth
            Layout.fillHeight: true
            Layout.preferredWidth: AppState.shell.browsePreviewWidth
        }
    }

    component SegGroup: Rectangle {
        default property alias buttons: segRow.data
        implicitWidth: segRow.implicitWidth
        implicitHeight: segRow.implicitHeight
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Vesperin.char
        clip: true
        Row { id: segRow }
    }

    component SegButton: Pressable {
        id: seg
        property string symbol
        property string tip
        property bool on: false
        // What it is called when its tooltip is not enough to tell it apart;
        // a button that only acts (no option of its own) is not checkable.
        property string label: tip
        property bool toggles: true
        signal clicked()
        Accessible.name: label
        Accessible.checkable: toggles
        Accessible.checked: toggles && on
        onActivated: clicked()
        implicitWidth: 14 + 18
        implicitHeight: 14 + 16
        color: on ? Vesperin.onyx : (segHover.hovered && enabled ? Vesperin.char : "transparent")
        opacity: enabled ? 1 : 0.4
        Symbol {
            anchors.centerIn: parent
            name: seg.symbol
            size: 14
            color: seg.on ? Vesperin.aurora : Vesperin.fgMuted
        }
        HoverHandler { id: segHover }
        ToolTip.visible: segHover.hovered && seg.tip !== ""
        ToolTip.delay: 500
        ToolTip.text: seg.tip
        MouseArea {
            anchors.fill: parent
            enabled: seg.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: seg.clicked()
        }
    }

    // A sortable title: the active one in the accent colour with its chevron.
    component HeaderCell: Pressable {
        id: cell
        property string title
        property string field
        property bool trailing: false
        readonly property bool active: pane.find.browseRows.sortField === field
        Accessible.name: "Sort by " + title
        Accessible.checkable: true
        Accessible.checked: active
        onActivated: pane.find.browseRows.sortBy(field)
        height: parent ? parent.height : 0
        objectName: "browseSort:" + field
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: cell.trailing ? undefined : parent.left
            anchors.right: cell.trailing ? parent.right : undefined
            layoutDirection: cell.trailing ? Qt.RightToLeft : Qt.LeftToRight
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: cell.title.toUpperCase()
                color: cell.active ? Vesperin.aurora : Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.8
            }
            Symbol {
                visible: cell.active
                anchors.verticalCenter: parent.verticalCenter
                name: pane.find.browseRows.sortAscending ? "chevron.up" : "chevron.down"
                size: 8
                weight: 2.5
                color: Vesperin.aurora
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pane.find.browseRows.sortBy(cell.field)
        }
    }
}
