// One of the document's source files: its picture, its name (the path as the
// tooltip) and the button that takes it out of the document, with what was
// mined from it. The row can be dragged out.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

FileDragArea {
    id: row
    required property StudioSidebarModel side
    required property var file

    objectName: "studioSourceRow:" + (file.name || "")
    path: file.path || ""
    implicitHeight: content.implicitHeight + 6

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && !removeButton.hovered
    ToolTip.text: row.file.path || ""
    ToolTip.delay: 600

    Row {
        id: content
        x: 7
        width: row.width - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        // The small list picture, drawn at two thirds so the rows stay dense.
        Item {
            width: 20; height: 24
            anchors.verticalCenter: parent.verticalCenter
            V2Thumb {
                file: row.file
                anchors.centerIn: parent
                scale: 2 / 3
            }
        }
        Text {
            width: content.width - 20 - 15 - 14
            text: row.file.name || ""
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
            elide: Text.ElideMiddle
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: removeButton
            objectName: "studioRemoveSource"
            Accessible.name: "Remove " + (row.file.name || "source")
            width: 15; height: 15
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Remove source"
            background: Rectangle { radius: 4; color: Vesperin.vesperin }
            contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; size: 7; weight: 1.6; color: Vesperin.fgFaint } }
            onClicked: row.side.removeSource(row.file.row)
        }
    }
}
