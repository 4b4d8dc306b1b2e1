// The left column: what assistants may read. The header counts the blocks
// and files and offers "Clear all"; then the empty state, or the list/grid
// choice over the blocks and the files shared one by one; then the add tiles
// and a note.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Sources
import Korvane.Theme
import Korvane.Shell

Column {
    id: column
    objectName: "filesColumn"
    property var screen
    readonly property AccessState access: AppState.access
    readonly property int sharedCount: AppState.access.nominatedCount
    readonly property bool grid: access.aiAccessGrid
    spacing: 10

    ColHeader {
        width: parent.width
        title: "Files it can read"
        icon: "doc.text"
        tint: Vesperin.emerald
        trailing: column.access.filesHeader(column.access.sharedGroupsCache.count, column.sharedCount)
        trailingName: "filesTrailing"

        AbstractButton {
            id: clearAll
            objectName: "clearAll"
            Accessible.name: "Clear all"
            Accessible.description: ToolTip.text
            visible: column.sharedCount > 0
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Stop sharing everything"
            leftPadding: 11; rightPadding: 11; topPadding: 6; bottomPadding: 6
            contentItem: Row {
                spacing: 5
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "trash"; size: 10; color: Vesperin.fgMuted }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Clear all"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
            }
            background: Rectangle {
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: Vesperin.charBright
            }
            onClicked: column.screen.removeKeepingKeys(clearAll, () => column.screen.clearAll(), "addFiles")
        }
    }

    // Nothing shared.
    Item {
        objectName: "sharedEmpty"
        visible: column.sharedCount === 0
        width: parent.width
        height: emptyText.implicitHeight + 52
        DashedFrame {
            anchors.fill: parent
            radius: 14
            strokeColor: Vesperin.charBright
        }
        Text {
            id: emptyText
            x: 18; y: 26
            width: parent.width - 36
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Nothing shared. Your assistant can't read any files."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans; font.pixelSize: 13
        }
    }

    // The list / grid choice, at the right.
    Item {
        visible: column.sharedCount > 0
        width: parent.width
        height: choice.height
        Rectangle {
            id: choice
            objectName: "viewChoice"
            anchors.right: parent.right
            width: segs.width + 2
            height: segs.height + 2
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Vesperin.char
            clip: true
            Row {
                id: segs
                x: 1; y: 1
                SegBtn {
                    objectName: "segList"
                    Accessible.name: "List"
                    symbol: "list.bullet"
                    on: !column.grid
                    onClicked: column.access.aiAccessGrid = false
                }
                SegBtn {
                    objectName: "segGrid"
                    Accessible.name: "Grid"
                    symbol: "square.grid.2x2"
                    on: column.grid
                    onClicked: column.access.aiAccessGrid = true
                }
            }
        }
    }

    // The blocks, then the files shared by themselves.
    Column {
        objectName: "filesList"
        visible: column.sharedCount > 0
        width: parent.width
        spacing: 8
        Repeater {
            model: column.access.sharedGroupsCache
            GroupBlock {
                width: column.width
                screen: column.screen
                menu: fileMenu
            }
        }
        Column {
            visible: !column.grid
            width: parent.width
            spacing: 8
            Repeater {
                model: column.grid ? null : column.access.looseSharedFiles
                SharedFileRow {
                    required file
                    width: column.width
                    screen: column.screen
                    menu: fileMenu
                }
            }
        }
        Grid {
            id: looseGrid
            visible: column.grid && column.access.looseSharedFiles.count > 0
            width: parent.width
            spacing: 10
            columns: Math.max(1, Math.floor((width + 10) / 150))
            readonly property real cellWidth: (width - (columns - 1) * 10) / columns
            Repeater {
                model: column.grid ? column.access.looseSharedFiles : null
                SharedGridCell {
                    required file
                    width: looseGrid.cellWidth
                    height: implicitHeight
                    menu: fileMenu
                }
            }
        }
    }

    Row {
        width: parent.width
        spacing: 8
        AddTile {
            objectName: "addFiles"
            width: (parent.width - 8) / 2
            title: "Add files"
            symbol: "doc.badge.plus"
            onClicked: filesDialog.open()
        }
        AddTile {
            objectName: "addFolder"
            width: (parent.width - 8) / 2
            title: "Add a folder"
            symbol: "folder.badge.plus"
            onClicked: folderDialog.open()
        }
    }

    Text {
        x: 2
        width: parent.width - 4
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: "Everything inside a shared folder becomes readable. You can also add from <font color=\"" + Vesperin.aurora
              + "\">Find</font>"
        color: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 12
    }

    SharedFileMenu { id: fileMenu; screen: column.screen }

    FilePanel {
        id: filesDialog
        title: "Choose files to share with your assistant (read-only)"
        acceptLabel: "Share"
        fileMode: FileDialog.OpenFiles
        currentFolder: ShellKit.homeFolder()
        onAccepted: column.access.shareChosenFiles(selectedFiles)
    }
    // Several folders at once: each one chosen joins the picker's card.
    FoldersPicker {
        id: folderDialog
        objectName: "shareFoldersPicker"
        title: "Choose folders to share with your assistant (read-only)"
        acceptLabel: "Share"
        onPicked: urls => column.access.shareChosenFolders(urls)
    }
}
