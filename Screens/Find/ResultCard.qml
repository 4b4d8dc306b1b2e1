// One search result: its tick box (indexed files only; installed
// applications have none) and its card with the picture, the name, the
// folder, the Glacier badge of an archived file, the size and the share
// button. A click selects it, a double click opens its details, and a drag carries it
// out (with the other ticked results when it is ticked); a right click opens
// the file's menu.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

RovingRow {
    id: row
    required property var fileId
    required property string name
    required property string path
    required property var size
    required property bool isDir
    required property var file
    required property var screen
    // The shared menu of one file, opened by a right click.
    property var fileMenu: null
    readonly property FindState find: AppState.find
    readonly property DetailState detail: AppState.detail
    readonly property LibrarySearch search: AppState.search
    readonly property bool ticked: fileId >= 0 && find.selectedResultIDs.indexOf(fileId) >= 0
    current: find.selectedFileID === fileId
    readonly property bool shared: AppState.access.nominated.indexOf(fileId) >= 0
    readonly property bool archived: search.archivedPaths.indexOf(path) >= 0
    // The reveal applies to the first page only, and not with reduced motion.
    readonly property bool hidden: !screen.reduceMotion && index < screen.searchPageSize
                                   && index >= screen.revealedSearchResultCount
    signal picked()

    objectName: "resultRow:" + index
    // A row of the results to assistive technologies: the file's name and
    // folder; pressing it selects it as a click does.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name
    Accessible.description: row.path
    Accessible.selectable: true
    Accessible.selected: row.current
    Accessible.onPressAction: {
        row.find.selectRow(row.index);
        row.picked();
    }
    implicitHeight: card.implicitHeight
    height: implicitHeight
    opacity: hidden ? 0 : 1
    transform: [
        Scale { origin.x: row.width / 2; xScale: row.hidden ? 0.985 : 1; yScale: xScale },
        Translate { y: row.hidden ? -7 : 0 }
    ]
    Behavior on opacity { enabled: !row.screen.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    // The results are one stop in Tab order: the selected row, then its
    // tick and its Share button; the arrows move to the other rows. A row
    // out of view, or one kept aside for reuse, is never a stop.
    view: ListView.view
    isCurrentItem: ListView.isCurrentItem
    onSelectAsked: find.selectRow(index)
    ringRadius: 11

    RowLayout {
        anchors.fill: parent
        spacing: 9

        Pressable {
            objectName: "resultTick"
            visible: row.fileId >= 0
            activeFocusOnTab: row.tabStop || activeFocus
            onActiveFocusChanged: if (activeFocus) row.reveal()
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Select " + row.name
            Accessible.checkable: true
            Accessible.checked: row.ticked
            onActivated: row.find.toggleResultSelection(row.fileId)
            Accessible.onToggleAction: row.find.toggleResultSelection(row.fileId)
            Layout.preferredWidth: 17
            Layout.preferredHeight: 17
            radius: 4
            color: row.ticked ? Vesperin.aurora : "transparent"
            border.color: row.ticked ? Vesperin.aurora : Vesperin.fgFaint
            border.width: 1.5
            Symbol {
                anchors.centerIn: parent
                visible: row.ticked
                name: "checkmark"
                size: 11
                weight: 2
                color: Vesperin.onAccent
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: row.find.toggleResultSelection(row.fileId)
            }
            HoverHandler { id: tickHover }
            ToolTip.visible: tickHover.hovered
            ToolTip.text: row.ticked ? "Deselect" : "Select"
        }

        FileDragArea {
            id: card
            objectName: "resultCard"
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 24
            path: row.path
            selection: row.ticked ? row.find.selectedResultPaths() : []

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: row.ticked || row.current ? Vesperin.auroraSoft : Vesperin.onyx
                border.color: row.ticked || row.current ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.6)
                                                        : Vesperin.char
                border.width: row.ticked || row.current ? 1.5 : 1
            }
            MouseArea {
                id: cardMouse
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    row.find.selectRow(row.index);
                    // A left click gives the row the keys, ringless as a
                    // click is: the arrows and Tab go on from it.
                    if (mouse.button === Qt.LeftButton)
                        row.takeKeysByClick();
                    else
                        row.picked();
                    if (mouse.button === Qt.RightButton && row.fileMenu)
                        row.fileMenu.openFor(row.file, cardMouse, mouse.x, mouse.y);
                }
                onDoubleClicked: mouse => {
                    if (mouse.button !== Qt.LeftButton)
                        return;
                    row.find.selectRow(row.index);
                    row.detail.openDetail(row.file.row);
                }
            }
            RowLayout {
                id: content
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 13
                V2Thumb { file: row.file; big: false }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "resultName"
                        Layout.fillWidth: true
                        text: row.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "resultFolder"
                        Layout.fillWidth: true
                        text: Format.folderLine(row.path)
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                }
                Rectangle {
                    objectName: "glacierBadge"
                    visible: row.archived
                    Layout.leftMargin: 8
                    implicitWidth: glacierRow.implicitWidth + 16
                    implicitHeight: glacierRow.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.12)
                    Row {
                        id: glacierRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "snowflake"
                            size: 10
                            color: Vesperin.sky
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Glacier"
                            color: Vesperin.sky
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 0.3
                        }
                    }
                    HoverHandler { id: glacierHover }
                    ToolTip.visible: glacierHover.hovered
                    ToolTip.text: "Archived in a Glacier bundle — open to restore this file"
                }
                Text {
                    objectName: "resultSize"
                    Layout.leftMargin: row.archived ? 0 : 8
                    text: row.isDir ? "folder" : row.size < 1 ? "—" : Format.byteText(row.size)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
                // Shares the file with outside assistants, or stops sharing it.
                Pressable {
                    id: share
                    objectName: "shareButton"
                    activeFocusOnTab: row.tabStop || activeFocus
                    onActiveFocusChanged: if (activeFocus) row.reveal()
                    Accessible.role: Accessible.Button
                    Accessible.name: (row.shared ? "Stop sharing " : "Share ") + row.name
                    onActivated: AppState.access.toggleNominate(row.file.row)
                    implicitWidth: shareRow.implicitWidth + 22
                    implicitHeight: shareRow.implicitHeight + 12
                    radius: height / 2
                    color: row.shared ? Vesperin.auroraSoft : "transparent"
                    border.width: 1
                    border.color: row.shared ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5)
                                             : Vesperin.charBright
                    readonly property color tint: row.shared ? Vesperin.aurora : Vesperin.fgMuted
                    Row {
                        id: shareRow
                        anchors.centerIn: parent
                        spacing: 6
                        Rectangle {
                            visible: row.shared
                            anchors.verticalCenter: parent.verticalCenter
                            width: 5; height: 5; radius: 2.5
                            color: Vesperin.aurora
                        }
                        Symbol {
                            visible: !row.shared
                            anchors.verticalCenter: parent.verticalCenter
                            name: "point.3.connected.trianglepath.dotted"
                            size: 11
                            color: share.tint
                        }
                        Text {
                            objectName: "shareLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.shared ? "Shared" : "Share"
                            color: share.tint
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 0.4
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: AppState.access.toggleNominate(row.file.row)
                    }
                }
            }
        }
    }
}
