// One shared block (a folder or a saved set): a header that opens and closes
// it, with its file count and buttons to copy a prompt or stop sharing the
// whole block; open, its files as rows or cells, a page of 60 at a time.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: block
    readonly property AccessState access: AppState.access
    property var screen
    property var menu: null
    // The block's row of AppState.access.sharedGroupsCache.
    required property string groupId
    required property string label
    required property string sub
    required property string kind
    required property int fileCount
    required property var files

    readonly property bool open: !!screen.expanded[groupId]
    readonly property var page: block.access.groupPage(fileCount, screen.pageSize[groupId])
    readonly property bool grid: block.access.aiAccessGrid
    objectName: "groupBlock:" + groupId

    implicitHeight: body.implicitHeight
    radius: 11
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: body
        width: parent.width

        // The header: a click anywhere outside its buttons opens or closes.
        Item {
            id: header
            objectName: "groupHeader:" + block.groupId
            width: parent.width
            height: Math.max(titles.implicitHeight, 24) + 22
            PressArea {
                objectName: "groupToggle:" + block.groupId
                Accessible.name: block.label
                // What a listener cannot see: how many files, where, and
                // whether the block is open.
                Accessible.description: Format.groupedText(block.fileCount) + block.access.filesSuffix(block.fileCount)
                                        + " · " + block.sub + (block.open ? " · open" : " · closed")
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: block.screen.toggleGroup(block.groupId)
            }
            Item {
                id: chevron
                x: 14; width: 14; height: parent.height
                Symbol {
                    anchors.centerIn: parent
                    name: block.open ? "chevron.down" : "chevron.right"
                    size: 10; weight: 2; color: Vesperin.fgMuted
                }
            }
            Symbol {
                id: kindIcon
                objectName: "groupKind:" + block.groupId
                anchors.left: chevron.right; anchors.leftMargin: 11
                anchors.verticalCenter: parent.verticalCenter
                name: block.kind === "set" ? "line.3.horizontal.decrease.circle.fill" : "folder.fill"
                size: 15; color: Vesperin.aurora
            }
            Column {
                id: titles
                anchors.left: kindIcon.right; anchors.leftMargin: 11
                anchors.right: count.left; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: block.label
                    elide: Text.ElideMiddle
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: block.sub
                    elide: Text.ElideMiddle
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            Text {
                id: count
                anchors.right: buttons.left; anchors.rightMargin: 11
                anchors.verticalCenter: parent.verticalCenter
                text: Format.groupedText(block.fileCount)
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.DemiBold
            }
            Row {
                id: buttons
                anchors.right: parent.right; anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 11
                IconButton {
                    objectName: "copyGroup:" + block.groupId
                    symbol: "doc.on.doc"
                    tip: "Copy a prompt asking your assistant to read this group"
                    text: "Copy a prompt to read " + block.label
                    onClicked: block.access.copyGroupPrompt(block.groupId)
                }
                IconButton {
                    objectName: "removeGroup:" + block.groupId
                    symbol: "xmark"; weight: 2
                    tip: "Stop sharing this whole group"
                    text: "Stop sharing " + block.label
                    onClicked: block.screen.removeKeepingKeys(block, () => block.screen.removeGroup(block.groupId), "")
                }
            }
        }

        Hairline {
            visible: block.open
            x: 12
            width: parent.width - 24
        }

        // Rows: only the first page is built.
        Column {
            visible: block.open && !block.grid
            x: 12; width: parent.width - 24
            topPadding: 10; bottomPadding: 10
            spacing: 6
            Repeater {
                model: block.open && !block.grid && block.files ? block.page.shown : 0
                SharedFileRow {
                    required property int index
                    width: block.width - 24
                    screen: block.screen
                    inGroup: true
                    menu: block.menu
                    file: block.files.get(index)
                }
            }
        }
        // Cells of at least 150 wide.
        Grid {
            id: cells
            visible: block.open && block.grid
            x: 12; y: 0
            width: parent.width - 24
            topPadding: 12; bottomPadding: 12
            spacing: 10
            columns: Math.max(1, Math.floor((width + 10) / 160))
            readonly property real cellWidth: (width - (columns - 1) * 10) / columns
            Repeater {
                model: block.open && block.grid && block.files ? block.page.shown : 0
                SharedGridCell {
                    required property int index
                    width: cells.cellWidth
                    height: implicitHeight
                    menu: block.menu
                    file: block.files.get(index)
                }
            }
        }

        Item {
            visible: block.open && block.page.remaining > 0
            width: parent.width
            height: visible ? more.height + 12 : 0
            AbstractButton {
                id: more
                objectName: "showMore:" + block.groupId
                Accessible.name: block.page.moreText
                anchors.horizontalCenter: parent.horizontalCenter
                contentItem: Text {
                    text: block.page.moreText
                    color: Vesperin.aurora
                    font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
                }
                onClicked: block.screen.showMore(block.groupId)
            }
        }
    }
}
