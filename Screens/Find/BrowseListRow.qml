// One row of the browse list: the tick box (indexed entries only), the
// picture, the name over its folder, the modified time, the size ("—" for a
// folder) and the status: a folder's index state with its Index
// button, a file's Shared and AI marks, or "Not indexed".
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Search
import Korvane.Shell

RovingRow {
    id: row
    readonly property LibraryFacts facts: AppState.facts
    required property var fileId
    required property string name
    required property string path
    required property var size
    required property var modified
    required property bool isDir
    required property bool indexed
    required property bool selected
    required property var file
    readonly property FindState find: AppState.find
    current: find.selectedFileObj !== null && find.selectedFileObj.path === path
    readonly property bool revealed: find.revealedPath === path
    readonly property string status: isDir ? (find.dirStatus[path] || "") : ""
    // Width of the status column: below 140 a folder's state shows as its dot alone.
    property real statusWidth: 140

    signal activated(var mouse)
    signal menuAsked(var item, real x, real y)
    // A press on the row that set off up or down: held (`on`), and where the
    // pointer is while it picks rows (scene coordinates).
    signal rangeHeld(bool on)
    signal rangeMoved(point scenePosition)

    // A row to a listener: the file's name and folder, current while
    // selected; pressing it selects it as a click does. The rows are one
    // stop in Tab order: the selected row, then its tick and its Index
    // button; the arrows move to the other rows.
    view: ListView.view
    isCurrentItem: ListView.isCurrentItem
    onSelectAsked: find.selectBrowseRow(index)
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: path
    Accessible.selectable: true
    Accessible.selected: current
    Accessible.onPressAction: row.activated({ modifiers: Qt.NoModifier })
    objectName: "browseRow:" + name
    height: 54

    Component.onCompleted: if (isDir) find.requestDirStatus(path)

    FileDragArea {
        id: drag
        anchors.fill: parent
        path: row.path
        selection: row.selected ? row.find.browseSelectedPaths() : []
        rangeSelect: true
        onRangingChanged: row.rangeHeld(ranging)
        onRangeMoved: p => row.rangeMoved(p)

        Rectangle {
            objectName: "browseRowBackground"
            anchors.fill: parent
            radius: 8
            color: row.selected || row.revealed || row.current
                   ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, row.current && !row.selected ? 0.10 : 0.06)
                   : "transparent"
            border.width: row.revealed ? 1.5 : (row.selected ? 1 : 0)
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, row.revealed ? 0.7 : 0.25)
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: m => {
                if (m.button === Qt.RightButton) {
                    row.menuAsked(mouse, m.x, m.y);
                    return;
                }
                // The arrows and Tab go on from here.
                row.takeKeysByClick();
                row.activated(m);
            }
            // The second press of a double click does nothing more: a click
            // has already opened the entry.
            onDoubleClicked: {}
        }

        Row {
            id: cells
            x: 10
            width: parent.width - 20
            height: parent.height
            spacing: 10

            // The tick box.
            Item {
                width: 17; height: 17
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    objectName: "browseTick"
                    visible: row.indexed
                    anchors.fill: parent
                    radius: 5
                    color: row.selected ? Vesperin.aurora : "transparent"
                    border.width: 1.5
                    border.color: row.selected ? Vesperin.aurora : Vesperin.charBright
                    Symbol {
                        anchors.centerIn: parent
                        visible: row.selected
                        name: "checkmark"
                        size: 10
                        weight: 2.5
                        color: Vesperin.onAccent
                    }
                    PressArea {
                        activeFocusOnTab: row.tabStop || activeFocus
                        onActiveFocusChanged: if (activeFocus) row.reveal()
                        Accessible.name: "Select " + row.name
                        Accessible.role: Accessible.CheckBox
                        Accessible.checkable: true
                        Accessible.checked: row.selected
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onActivated: row.find.toggleSearchSelect(row.fileId)
                    }
                }
            }
            V2Thumb {
                anchors.verticalCenter: parent.verticalCenter
                file: row.file
                big: false
                opacity: row.indexed || row.isDir ? 1 : 0.6
            }
            Column {
                width: cells.width - 17 - 30 - 96 - 74 - row.statusWidth - 50
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "browseRowName"
                    width: parent.width
                    text: row.name
                    elide: Text.ElideMiddle
                    color: row.indexed || row.isDir ? Vesperin.fg : Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                }
                Text {
                    width: parent.width
                    text: Format.folderLine(row.path)
                    elide: Text.ElideMiddle
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            Text {
                objectName: "browseRowModified"
                width: 96
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.modified > 0 ? Qt.formatDateTime(new Date(row.modified * 1000), "MM-dd · HH:mm") : "—"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
            Text {
                objectName: "browseRowSize"
                width: 74
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.isDir || row.size < 1 ? "—" : Format.byteText(row.size)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            // The status, against the right edge.
            Item {
                width: row.statusWidth
                height: parent.height
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    // A folder: its index state, and the button while it is not whole.
                    Row {
                        visible: row.isDir
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        readonly property color tint: row.status === "full" ? Vesperin.aurora
                                                    : row.status === "partial" ? Vesperin.solar : Vesperin.fgFaint
                        HoverHandler { id: statusHover }
                        ToolTip.visible: statusHover.hovered && !statusText.visible && statusText.text !== ""
                        ToolTip.text: statusText.text
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6; height: 6; radius: 3
                            color: parent.tint
                        }
                        Text {
                            id: statusText
                            objectName: "browseRowStatus"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== "" && row.statusWidth >= 140
                            text: row.status === "full" ? "Indexed" : row.status === "partial" ? "Partial"
                                : row.status === "notStarted" ? "Not indexed" : ""
                            color: parent.tint
                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        }
                    }
                    IndexButton {
                        visible: row.isDir && row.status !== "full"
                        path: row.path
                        tabStop: row.tabStop
                        onHasKeysChanged: if (hasKeys) row.reveal()
                    }
                    DotPill {
                        visible: !row.isDir && row.indexed && AppState.access.nominated.indexOf(row.fileId) >= 0
                        text: "Shared"; tint: Vesperin.aurora; filled: true; dot: true
                    }
                    DotPill {
                        visible: !row.isDir && row.indexed && row.facts.analyzedIds.indexOf(row.fileId) >= 0
                        text: "AI"; tint: Vesperin.sky
                    }
                    DotPill {
                        visible: !row.isDir && !row.indexed
                        text: "Not indexed"; tint: Vesperin.fgFaint
                    }
                }
            }
        }
    }
}
