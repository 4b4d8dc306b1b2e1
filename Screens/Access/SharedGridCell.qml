// One shared file as a grid cell: its picture with the copy button over the
// corner, and its name. Stopping is in the file's menu: a right click, or,
// from the keys, Return, Space or the menu key on the cell, a stop of its own
// named by its file.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: cell
    readonly property AccessState access: AppState.access
    property var file: ({})
    property var menu: null
    objectName: "gridCell:" + (file.name || "")
    // A link, or a file shared for its name only: assistants get none of its content.
    readonly property string note: access.namesOnlyRevision >= 0 ? access.shareNote(file.id || 0, file.path || "") : ""

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: file.name || ""
    Accessible.description: Format.abbreviated(cell.access.folderOf(cell.file.path || ""))
                            + (note !== "" ? " · " + note : "")
    hasMenu: true
    onActivated: if (cell.menu) cell.menu.openFor(cell.file, cell)
    onMenuByKey: if (cell.menu) cell.menu.openFor(cell.file, cell)

    implicitHeight: 8 + 92 + 6 + 30 + 8
    radius: 9
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: if (cell.menu) cell.menu.openFor(cell.file)
    }
    Rectangle {
        id: picture
        x: 8; y: 8
        width: parent.width - 16
        height: 92
        radius: 8
        color: Vesperin.vesperin
        clip: true
        V2Thumb {
            anchors.fill: parent
            file: cell.file
            big: true
        }
        Rectangle {
            objectName: "shareNote:" + (cell.file.name || "")
            visible: cell.note !== ""
            anchors.left: parent.left; anchors.leftMargin: 4
            anchors.bottom: parent.bottom; anchors.bottomMargin: 4
            width: noteText.implicitWidth + 12
            height: noteText.implicitHeight + 6
            radius: height / 2
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.solar
            Text {
                id: noteText
                anchors.centerIn: parent
                text: cell.note !== "" ? cell.access.shareNote(cell.file.id || 0, cell.file.path || "", true) : ""
                color: Vesperin.solar
                font.family: Vesperin.sans; font.pixelSize: 10; font.weight: Font.DemiBold
            }
        }
        IconButton {
            anchors.right: parent.right; anchors.rightMargin: 4
            anchors.top: parent.top; anchors.topMargin: 4
            objectName: "copyCell:" + (cell.file.name || "")
            symbol: "doc.on.doc"
            edge: 22
            symbolSize: 9
            ink: Vesperin.fg
            fill: Vesperin.onyx
            tip: "Copy a prompt asking your assistant to read this file"
            text: "Copy a prompt to read " + (cell.file.name || "")
            onClicked: cell.access.copyFilePrompt(cell.file.row)
        }
    }
    Text {
        anchors.top: picture.bottom; anchors.topMargin: 6
        x: 8
        width: parent.width - 16
        height: 30
        text: cell.file.name || ""
        maximumLineCount: 2
        wrapMode: Text.WrapAnywhere
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Vesperin.fg
        font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
    }
}
