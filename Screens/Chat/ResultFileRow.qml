// A file of a chat message as a list row: the pick mark, the thumbnail, the
// name over the path, the size and the exclude control. A click asks the
// assistant to read the file.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: row
    required property AssistantState assistant
    required property var file
    required property double fileId
    required property string name
    required property string path
    required property double size
    required property double modified
    required property bool isDir
    required property string ext
    required property bool isPicture
    required property bool selected
    required property string sizeText
    signal menuWanted(var file, Item item, real x, real y)

    objectName: "chatRow:" + name
    implicitHeight: 54
    radius: 7
    color: Vesperin.vesperin

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                row.menuWanted(row.file, row, mouse.x, mouse.y);
            else
                row.assistant.exploreChatFile(row.file.row);
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 9

        Item {
            objectName: "chatRowSelect"
            implicitWidth: 18
            implicitHeight: 18
            Symbol {
                anchors.centerIn: parent
                name: row.selected ? "checkmark.circle.fill" : "circle"
                size: 15
                weight: 1.2
                color: row.selected ? Vesperin.aurora : Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Select " + row.name
                Accessible.role: Accessible.CheckBox
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: row.assistant.toggleSelection(row.fileId)
            }
        }
        FileTile {
            size: 42
            path: row.path
            modified: row.modified
            fileSize: row.size
            isDir: row.isDir
            ext: row.ext
            isPicture: row.isPicture
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                width: parent.width
                text: row.name
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.Medium
            }
            Text {
                width: parent.width
                text: row.path
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 8
                font.weight: Font.Medium
            }
        }
        Text {
            text: row.sizeText
            color: Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 8
            font.weight: Font.Medium
        }
        Item {
            objectName: "chatRowExclude"
            implicitWidth: 18
            implicitHeight: 18
            Symbol {
                anchors.centerIn: parent
                name: "minus.circle"
                size: 13
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Exclude " + row.name
                id: excludeMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: row.assistant.exclude(row.fileId)
            }
            ToolTip.visible: excludeMouse.containsMouse
            ToolTip.text: "Exclude from this working set"
            ToolTip.delay: 500
        }
    }
}
