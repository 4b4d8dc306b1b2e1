// One box of the folder-size tree: the open/close chevron (or a file or
// "show more" glyph), the name, the size, in growth order the 30-day growth,
// and a thin bar as long as the node's share of the largest root. A click
// selects the node (or shows the next page, on the summary row); the right
// button asks for the node's menu.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Pressable {
    id: node
    // One entry of the layout's `nodes`.
    required property var modelData
    required property CleanupState cleanup
    signal menuRequested(var child, Item at, real px, real py)
    // The keys asked for another box: `step` boxes on in reading order (-1 the
    // one before), or with `toFolder` the folder this box is in.
    signal focusMoveRequested(int step, bool toFolder)
    // A node of the tree to a listener: Return or Space picks it (or loads
    // the rest of a long folder), Up and Down go to the box before and after
    // in reading order, Right opens a folder and then goes to its first box,
    // Left closes an open folder and otherwise goes to the folder the box is
    // in, the menu key opens its menu.
    Accessible.role: Accessible.TreeItem
    Accessible.name: more ? "Show more" : child.name
    Accessible.selectable: !more
    Accessible.selected: selected
    // The box of a folder's smaller items says, as drawn, how many it holds
    // and how many the next press shows.
    Accessible.description: folder ? (modelData.expanded ? "open" : "closed") : more ? child.name : ""
    ringRadius: boxRadius
    onActivated: more ? cleanup.loadMoreChildren(child.path) : cleanup.selectDir(child)
    Keys.onUpPressed: focusMoveRequested(-1, false)
    Keys.onDownPressed: focusMoveRequested(1, false)
    Keys.onRightPressed: {
        if (folder && !modelData.expanded)
            cleanup.toggleDir(child);
        else if (folder)
            focusMoveRequested(1, false);
    }
    Keys.onLeftPressed: {
        if (folder && modelData.expanded)
            cleanup.toggleDir(child);
        else
            focusMoveRequested(0, true);
    }
    hasMenu: !more
    onMenuByKey: menuRequested(child, node, width / 2, height / 2)

    readonly property var child: modelData.child
    // Names this box across layouts: the boxes are made again on every change.
    readonly property string treeKey: (more ? "more:" : "node:") + child.path
    readonly property string kind: modelData.kind
    readonly property bool more: kind === "more"
    readonly property bool folder: modelData.folder
    readonly property bool selected: modelData.selected
    readonly property real fraction: modelData.fraction
    readonly property color accent: more ? Vesperin.fgFaint
                                         : kind === "folder" ? Vesperin.aurora
                                         : kind === "file" ? Vesperin.sky
                                         : Vesperin.solar
    readonly property real boxRadius: child.isDir ? 7 : 12
    readonly property color outlineColor: selected ? Vesperin.aurora
                                                   : Qt.rgba(accent.r, accent.g, accent.b, 0.2 + 0.4 * fraction)
    readonly property real outlineWidth: selected ? 1.5 : 1

    objectName: "dirNode:" + child.name
    x: modelData.x
    y: modelData.y - height / 2
    width: 196
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: node.boxRadius
        color: node.selected ? Vesperin.auroraSoft : Vesperin.onyx
        border.width: node.child.indexed ? node.outlineWidth : 0
        border.color: node.outlineColor
    }
    DirTreeOutline {
        visible: !node.child.indexed
        anchors.fill: parent
        radius: node.boxRadius
        strokeColor: node.outlineColor
        lineWidth: node.outlineWidth
        dashed: true
    }

    MouseArea {
        objectName: "dirNodeArea:" + node.child.name
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                if (!node.more)
                    node.menuRequested(node.child, node, mouse.x, mouse.y);
            } else if (node.more) {
                node.cleanup.loadMoreChildren(node.child.path);
            } else {
                node.cleanup.selectDir(node.child);
            }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Item {
            id: lead
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                anchors.centerIn: parent
                size: 9
                weight: node.folder ? 1.5 : 1
                name: node.folder ? (node.modelData.loading ? "circle.dotted"
                                     : node.modelData.expanded ? "chevron.down" : "chevron.right")
                                  : node.more ? "plus.circle" : "doc"
                color: node.folder ? Vesperin.fgMuted : node.more ? Vesperin.aurora : Vesperin.fgFaint
            }
            MouseArea {
                objectName: "dirChevron:" + node.child.name
                visible: node.folder
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: node.cleanup.toggleDir(node.child)
            }
        }

        Column {
            id: texts
            width: parent.width - lead.width - parent.spacing
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter

            Text {
                objectName: "dirNodeName"
                width: parent.width
                text: node.child.name
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: Vesperin.sans
                font.pixelSize: 11
                font.weight: Font.Medium
                color: node.more ? Vesperin.fgMuted : Vesperin.fg
            }
            Row {
                id: figures
                width: parent.width
                spacing: 5
                Text {
                    id: bytesText
                    objectName: "dirNodeBytes"
                    anchors.verticalCenter: parent.verticalCenter
                    text: node.modelData.byteText
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    color: node.accent
                }
                Text {
                    id: growthText
                    objectName: "dirNodeGrowth"
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: node.modelData.growthText
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    color: node.modelData.growthFaint ? Vesperin.fgFaint : Vesperin.signal
                }
                Item {
                    id: bar
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, figures.width - bytesText.width - figures.spacing
                                       - (growthText.visible ? growthText.width + figures.spacing : 0))
                    height: 2
                    Rectangle {
                        objectName: "dirNodeBar"
                        width: bar.width * node.fraction
                        height: 2
                        radius: 1
                        color: Qt.rgba(node.accent.r, node.accent.g, node.accent.b, 0.5)
                    }
                }
            }
        }
    }
}
