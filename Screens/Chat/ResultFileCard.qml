// A file of a chat message as a card: its thumbnail with, for a file of the
// working set, the pick mark (top right) and the exclude control (bottom
// left), and its name. A click asks the assistant to read the file.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Pressable {
    id: card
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
    required property bool inWorkingSet
    required property string cardHelp
    signal menuWanted(var file, Item item, real x, real y)

    objectName: "chatCard:" + name
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: cardHelp
    onActivated: card.assistant.exploreChatFile(card.file.row)

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                card.menuWanted(card.file, card, mouse.x, mouse.y);
            else
                card.assistant.exploreChatFile(card.file.row);
        }
    }
    ToolTip.visible: area.containsMouse
    ToolTip.text: cardHelp
    ToolTip.delay: 700

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 3

        FileTile {
            id: tile
            size: 78
            path: card.path
            modified: card.modified
            fileSize: card.size
            isDir: card.isDir
            ext: card.ext
            isPicture: card.isPicture

            // The pick mark.
            Pressable {
                objectName: "chatCardSelect"
                visible: card.inWorkingSet
                Accessible.role: Accessible.CheckBox
                Accessible.name: "Pick " + card.name
                Accessible.checkable: true
                Accessible.checked: card.selected
                Accessible.onToggleAction: card.assistant.toggleSelection(card.fileId)
                onActivated: card.assistant.toggleSelection(card.fileId)
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 4
                width: 20
                height: 20
                radius: 10
                color: Vesperin.onyx
                Symbol {
                    anchors.centerIn: parent
                    name: card.selected ? "checkmark.circle.fill" : "circle"
                    size: 15
                    weight: 1.2
                    color: card.selected ? Vesperin.aurora : Vesperin.fgMuted
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.assistant.toggleSelection(card.fileId)
                }
            }
            // The exclude control.
            Rectangle {
                objectName: "chatCardExclude"
                visible: card.inWorkingSet
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.margins: 4
                width: 18
                height: 18
                radius: 9
                color: Vesperin.onyx
                Symbol {
                    anchors.centerIn: parent
                    name: "minus.circle.fill"
                    size: 13
                    color: Vesperin.fgMuted
                }
                PressArea {
                    Accessible.name: "Exclude " + card.name
                    id: excludeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: card.assistant.exclude(card.fileId)
                }
                ToolTip.visible: excludeMouse.containsMouse
                ToolTip.text: "Exclude from this working set"
                ToolTip.delay: 500
            }
        }
        Text {
            width: 78
            text: card.name
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 8
            font.weight: Font.Medium
        }
    }
}
