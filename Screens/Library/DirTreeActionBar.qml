// The bar over the bottom of the folder tree while a node is selected: its
// name and "<size> · <n> files", "Archive to Glacier" for a folder, "Move to
// Trash" (which asks first for a folder) and a close button that clears the
// selection.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Item {
    id: bar
    required property CleanupState cleanup
    // The selected node with its `summary` (the layout's `selected`).
    required property var node

    implicitHeight: content.implicitHeight + 22

    SoftShadow {
        anchors.fill: parent
        radius: 12
        blur: 20
        offsetY: 8
        color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.5 : 0.3)
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    // Clicks on the bar stay on the bar.
    MouseArea { anchors.fill: parent }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Column {
            width: content.width - buttons.width - content.spacing
            spacing: 1
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "dirBarName"
                width: parent.width
                text: bar.node ? bar.node.name : ""
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Vesperin.fg
            }
            Text {
                objectName: "dirBarSummary"
                width: parent.width
                text: bar.node ? bar.node.summary : ""
                elide: Text.ElideRight
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Vesperin.fgFaint
            }
        }
        Row {
            id: buttons
            spacing: 12
            anchors.verticalCenter: parent.verticalCenter
            CTA {
                objectName: "dirBarArchive"
                visible: bar.node !== null && bar.node.isDir
                anchors.verticalCenter: parent.verticalCenter
                title: "Archive to Glacier"
                icon: "snowflake"
                ghost: true
                small: true
                onClicked: {
                    const sel = bar.cleanup.dirSelected;
                    if (sel && sel.isDir && !sel.isMore)
                        bar.cleanup.openArchiveSheet(sel.path);
                }
            }
            CTA {
                objectName: "dirBarTrash"
                anchors.verticalCenter: parent.verticalCenter
                title: "Move to Trash"
                icon: "trash"
                small: true
                onClicked: bar.cleanup.trashSelectedDir()
            }
            Rectangle {
                objectName: "dirBarClose"
                width: 24
                height: 24
                radius: 7
                anchors.verticalCenter: parent.verticalCenter
                color: Vesperin.vesperin
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 11
                    weight: 1.5
                    color: Vesperin.fgMuted
                }
                PressArea {
                    Accessible.name: "Clear selection"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    // Selecting the selected node again clears the selection.
                    onActivated: {
                        if (bar.cleanup.dirSelected)
                            bar.cleanup.selectDir(bar.cleanup.dirSelected);
                    }
                }
            }
        }
    }
}
