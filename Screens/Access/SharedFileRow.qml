// One shared file as a row: a loose row (a card of its own) or, `inGroup`,
// a smaller row inside an open block. Copy a prompt, stop sharing, and the
// file's menu on a right click; from the keys the row is a stop of its own,
// named by its file, whose menu Return, Space or the menu key opens.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: row
    readonly property AccessState access: AppState.access
    property var file: ({})
    property bool inGroup: false
    property var screen
    property var menu: null
    objectName: (inGroup ? "fileRow:" : "looseRow:") + (file.name || "")
    // A link, or a file shared for its name only: assistants get none of its content.
    readonly property string note: access.namesOnlyRevision >= 0 ? access.shareNote(file.id || 0, file.path || "") : ""
    readonly property string where: Format.abbreviated(access.folderOf(file.path || ""))

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: file.name || ""
    Accessible.description: where + (note !== "" ? " · " + note : "")
    hasMenu: true
    onActivated: if (row.menu) row.menu.openFor(row.file, row)
    onMenuByKey: if (row.menu) row.menu.openFor(row.file, row)

    implicitHeight: Math.max(texts.implicitHeight, icon.height) + (inGroup ? 14 : 22)
    radius: inGroup ? 8 : 11
    color: inGroup ? Vesperin.vesperin : Vesperin.onyx
    border.width: inGroup ? 0 : 1
    border.color: Vesperin.char

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: if (row.menu) row.menu.openFor(row.file)
    }
    V2FileIcon {
        id: icon
        anchors.left: parent.left; anchors.leftMargin: row.inGroup ? 10 : 14
        anchors.verticalCenter: parent.verticalCenter
        ext: row.file.ext || ""
        isDir: !!row.file.isDir
    }
    Column {
        id: texts
        anchors.left: icon.right; anchors.leftMargin: 11
        anchors.right: buttons.left; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.file.name || ""
            elide: Text.ElideMiddle
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
        }
        Text {
            width: parent.width
            text: row.where
            elide: Text.ElideMiddle
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
        Text {
            objectName: "shareNote:" + (row.file.name || "")
            visible: row.note !== ""
            width: parent.width
            text: row.note
            elide: Text.ElideRight
            color: Vesperin.solar
            font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right; anchors.rightMargin: row.inGroup ? 10 : 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: row.inGroup ? 4 : 6
        IconButton {
            objectName: "copyFile:" + (row.file.name || "")
            symbol: "doc.on.doc"
            edge: row.inGroup ? 22 : 24
            symbolSize: row.inGroup ? 9 : 10
            framed: !row.inGroup
            tip: "Copy a prompt asking your assistant to read this file"
            text: "Copy a prompt to read " + (row.file.name || "")
            onClicked: row.access.copyFilePrompt(row.file.row)
        }
        IconButton {
            objectName: "stopFile:" + (row.file.name || "")
            symbol: "xmark"
            weight: 2
            edge: row.inGroup ? 22 : 24
            symbolSize: row.inGroup ? 9 : 10
            framed: !row.inGroup
            tip: "Stop sharing this file"
            text: "Stop sharing " + (row.file.name || "")
            onClicked: row.screen.removeKeepingKeys(row, () => row.access.removeSharedFile(row.file.row), "")
        }
    }
}
