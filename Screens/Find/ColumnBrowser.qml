// The columns layout of Browse: the folders from the browsed folder's source
// down to the browsed folder side by side, each listing its folder. A click
// selects a row (a folder opens as the next column, deeper columns close), a
// double click or Return opens a file or enters a folder, the arrow keys move
// through the columns, and a right click, the menu key or Shift+F10 opens the
// file's menu. Every column
// has the one shared width; the strip after any column changes it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Files
import Korvane.Search
import Korvane.Shell

FocusScope {
    id: browser
    objectName: "columnBrowser"
    readonly property FindState find: AppState.find
    readonly property ColumnStack stack: find.columns
    readonly property real columnWidth: AppState.shell.browseColumnWidth
    // The shared width when a resize drag began; null while no drag runs.
    property var columnResizeStart: null
    property real resizePressX: 0

    activeFocusOnTab: true
    clip: true

    Keys.onUpPressed: stack.moveSelection(-1)
    Keys.onDownPressed: stack.moveSelection(1)
    Keys.onLeftPressed: stack.moveAcross(-1)
    Keys.onRightPressed: stack.moveAcross(1)
    Keys.onReturnPressed: stack.openSelection()
    Keys.onEnterPressed: stack.openSelection()

    // The selected row's menu, beside the row in its column (brought into
    // view first); false with nothing selected in the columns.
    property bool selectionMenuOpened: false
    signal selectionMenuAsked(int column, string path)
    function openMenuForSelection() {
        const sel = find.selectedFileObj;
        const at = stack.activeColumn;
        if (sel === null || at < 0)
            return false;
        strip.positionViewAtIndex(at, ListView.Contain);
        selectionMenuOpened = false;
        selectionMenuAsked(at, sel.path);
        return selectionMenuOpened;
    }

    Text {
        objectName: "columnsEmpty"
        visible: browser.stack.count === 0
        anchors.centerIn: parent
        text: "Pick a source on the left to browse it."
        color: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 13
    }

    ListView {
        id: strip
        objectName: "columnStrip"
        anchors.fill: parent
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        interactive: false // the columns scroll themselves; the bar and the wheel scroll the strip
        model: browser.stack
        // Always drawn while columns lie out of view, so the user sees there are more.
        ScrollBar.horizontal: ScrollBar {
            objectName: "columnStripBar"
            policy: strip.contentWidth > strip.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // The newest column comes into view, its right edge at the strip's.
        function showLast(animated) {
            if (count === 0)
                return;
            const from = contentX;
            positionViewAtIndex(count - 1, ListView.End);
            if (!animated || from === contentX)
                return;
            slide.to = contentX;
            contentX = from;
            slide.restart();
        }
        NumberAnimation { id: slide; target: strip; property: "contentX"; duration: 200; easing.type: Easing.OutQuad }
        onCountChanged: Qt.callLater(strip.showLast, true)
        onWidthChanged: Qt.callLater(strip.showLast, false)
        Component.onCompleted: Qt.callLater(strip.showLast, false)

        WheelHandler {
            orientation: Qt.Horizontal
            onWheel: event => {
                const max = Math.max(0, strip.contentWidth - strip.width);
                strip.contentX = Math.max(0, Math.min(max, strip.contentX - event.angleDelta.x));
            }
        }

        delegate: Item {
            id: column
            required property int index
            required property string path
            required property string name
            required property bool loaded
            required property ColumnEntryModel rows
            objectName: "column:" + name
            width: browser.columnWidth + 5
            height: strip.height

            BusyIndicator {
                objectName: "columnLoading"
                visible: !column.loaded
                running: visible
                width: 22; height: 22
                x: (browser.columnWidth - width) / 2
                y: 24
            }
            Text {
                objectName: "emptyFolder"
                visible: column.loaded && column.rows !== null && column.rows.count === 0
                width: browser.columnWidth
                y: 24
                horizontalAlignment: Text.AlignHCenter
                text: "Empty folder"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }

            ListView {
                id: rowsView
                objectName: "columnRows"
                width: browser.columnWidth
                height: parent.height
                model: column.rows
                spacing: 1
                topMargin: 6
                bottomMargin: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // The open folder, or the selection, is in view when the column appears.
                Component.onCompleted: Qt.callLater(rowsView.showRow, column.rows ? column.rows.highlightedRow() : -1, ListView.Center)

                function showRow(row, mode) {
                    if (row >= 0 && row < count)
                        positionViewAtIndex(row, mode);
                }
                Connections {
                    target: browser
                    function onSelectionMenuAsked(at, path) {
                        if (at !== column.index || column.rows === null)
                            return;
                        const row = column.rows.rowOf(path);
                        if (row < 0)
                            return;
                        rowsView.positionViewAtIndex(row, ListView.Contain);
                        const cell = rowsView.itemAtIndex(row);
                        if (cell === null)
                            return;
                        actionsMenu.openFor(column.rows.fileAt(row), cell, 24, cell.height / 2);
                        browser.selectionMenuOpened = true;
                    }
                }
                Connections {
                    target: browser.find
                    function onSelectedFileObjChanged() {
                        const sel = browser.find.selectedFileObj;
                        if (sel && column.rows)
                            rowsView.showRow(column.rows.rowOf(sel.path), ListView.Contain);
                    }
                    function onRevealedPathChanged() {
                        const path = browser.find.revealedPath;
                        if (path)
                            revealTimer.restart();
                    }
                }
                Timer {
                    id: revealTimer
                    interval: 100
                    onTriggered: {
                        const path = browser.find.revealedPath;
                        if (path && column.rows)
                            rowsView.showRow(column.rows.rowOf(path), ListView.Center);
                    }
                }

                delegate: FileDragArea {
                    id: cell
                    required property int index
                    required property string name
                    required property string path
                    required property bool isDir
                    required property bool indexed
                    required property string sizeText
                    required property bool expanded
                    required property bool highlighted
                    required property var file
                    objectName: "columnRow:" + name
                    x: 6
                    width: rowsView.width - 12
                    height: 24
                    path: cell.path

                    Rectangle {
                        anchors.fill: parent
                        radius: 7
                        color: cell.highlighted ? Vesperin.auroraSoft : "transparent"
                    }
                    MouseArea {
                        id: cellMouse
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                actionsMenu.openFor(cell.file, cellMouse, mouse.x, mouse.y);
                                return;
                            }
                            browser.forceActiveFocus();
                            browser.stack.selectEntry(column.index, cell.index);
                        }
                        onDoubleClicked: mouse => {
                            if (mouse.button === Qt.LeftButton)
                                browser.stack.activateEntry(column.index, cell.index);
                        }
                    }
                    Row {
                        x: 7
                        width: parent.width - 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            objectName: "columnRowSize"
                            width: 48
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: cell.sizeText
                            elide: Text.ElideLeft
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        }
                        Item {
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            Symbol {
                                visible: cell.isDir
                                anchors.centerIn: parent
                                name: "folder.fill"
                                size: 13
                                color: Vesperin.sky
                            }
                            ThumbnailView {
                                visible: !cell.isDir
                                anchors.fill: parent
                                file: cell.file
                                pixel: 32
                                compact: true
                            }
                        }
                        Text {
                            objectName: "columnRowName"
                            width: parent.width - 48 - 16 - 3 * 6 - (cell.isDir ? 8 + 6 : 0)
                            anchors.verticalCenter: parent.verticalCenter
                            text: cell.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            color: cell.highlighted ? Vesperin.fg : cell.isDir || cell.indexed ? Vesperin.fgMuted
                                                                                               : Vesperin.fgFaint
                            font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
                        }
                        Symbol {
                            visible: cell.isDir
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 8
                            weight: 2
                            color: Vesperin.fgFaint
                        }
                    }
                }
            }

            // The strip after the column: dragging it sets the one width of every column.
            Rectangle {
                objectName: "columnResizeHandle"
                x: browser.columnWidth
                width: 5
                height: parent.height
                color: Vesperin.charBright
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeHorCursor
                    preventStealing: true
                    onPressed: mouse => {
                        browser.resizePressX = mapToItem(browser, mouse.x, 0).x;
                    }
                    onPositionChanged: mouse => {
                        const moved = mapToItem(browser, mouse.x, 0).x - browser.resizePressX;
                        if (browser.columnResizeStart === null && Math.abs(moved) < 1)
                            return;
                        if (browser.columnResizeStart === null)
                            browser.columnResizeStart = browser.columnWidth;
                        AppState.shell.setBrowseColumnWidth(browser.columnResizeStart + moved);
                    }
                    onReleased: browser.columnResizeStart = null
                    onCanceled: browser.columnResizeStart = null
                }
            }
        }
    }

    FileActionsMenu {
        id: actionsMenu
    }
}
