// A file to choose from (a shared file or a search result): a click adds it
// to the document (a picture goes to the media) or, once it is in, takes it
// out again. The path shows as the tooltip; the row can be dragged out.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

FileDragArea {
    id: row
    required property StudioSidebarModel side
    required property var file
    required property bool selected
    required property double size

    objectName: "studioResultRow:" + (file.name || "")
    path: file.path || ""
    implicitHeight: label.implicitHeight + 8

    AbstractButton {
        id: button
        Accessible.name: row.file.name || ""
        Accessible.description: row.file.path || ""
        Accessible.checkable: true
        Accessible.checked: row.selected
        anchors.fill: parent
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: row.file.path || ""
        ToolTip.delay: 600
        onClicked: row.side.pick(row.file.row)
        background: Rectangle {
            radius: 6
            color: row.selected ? Vesperin.auroraSoft : (button.hovered ? Vesperin.onyx : "transparent")
        }
        contentItem: Item {
            Row {
                id: label
                x: 7
                width: row.width - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Symbol {
                    objectName: "studioResultMark"
                    name: row.selected ? "checkmark.circle.fill" : "plus.circle"
                    size: 11
                    color: row.selected ? Vesperin.aurora : Vesperin.fgMuted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: label.width - 11 - sizeText.width - 14
                    text: row.file.name || ""
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 12
                    elide: Text.ElideMiddle
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: sizeText
                    objectName: "studioResultSize"
                    text: Format.byteText(row.size)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
