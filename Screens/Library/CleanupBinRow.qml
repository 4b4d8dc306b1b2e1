// One item of the Bin: its kind, name, when it was deleted and its size; the
// context menu puts it back where it was deleted from or shows it in the
// file manager.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Pressable {
    id: row
    Accessible.name: name
    Accessible.role: Accessible.ListItem
    Accessible.description: path
    Keys.onMenuPressed: menu.popup(row, 0, height)
    onActivated: menu.popup(row, 0, height)
    objectName: "binRow:" + name
    required property CleanupState cleanup
    required property string name
    required property string path
    required property real size
    required property real deleted
    required property bool isDir
    readonly property string dateText: CleanupScreenTexts.binDate(deleted)

    width: parent ? parent.width : 600
    implicitHeight: layout.implicitHeight + 14

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 10
        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 16
            Symbol {
                anchors.centerIn: parent
                name: row.isDir ? "folder.fill" : "doc.fill"
                size: 12
                color: row.isDir ? Vesperin.sky : Vesperin.fgMuted
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            text: row.name
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        Text {
            objectName: "binRowDate"
            visible: row.dateText !== ""
            Layout.preferredWidth: 96
            horizontalAlignment: Text.AlignRight
            text: row.dateText
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
        Text {
            objectName: "binRowSize"
            Layout.preferredWidth: 74
            horizontalAlignment: Text.AlignRight
            text: CleanupScreenTexts.bytes(row.size)
            color: Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        lineColor: Vesperin.char
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.popup(row, mouse.x, mouse.y)
    }
    BarMenu {
        id: menu
        name: "Actions for " + row.name
        MenuEntry {
            text: "Restore"
            symbol: "arrow.uturn.backward"
            onTriggered: row.cleanup.restoreTrashEntry(row.path)
        }
        MenuEntry {
            text: "Show in Files"
            symbol: "folder"
            onTriggered: row.cleanup.revealTrashEntry(row.path)
        }
    }
}
