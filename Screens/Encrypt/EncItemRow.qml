// One file or folder chosen for the next vault: its kind, name, size and a
// button that takes it off the list.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property string path
    required property string name
    required property bool isDir
    required property var size
    signal remove()
    // Gives the keys to the row's remove button.
    function takeKeys() {
        removeMouse.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 400
    implicitHeight: 28 + 16
    height: implicitHeight
    radius: 9
    color: Vesperin.onyx

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 11
        Rectangle {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            radius: 7
            color: Vesperin.vesperin
            Symbol {
                objectName: "encItemIcon"
                anchors.centerIn: parent
                name: row.isDir ? "folder.fill" : "doc.fill"
                size: 13
                color: Vesperin.fgMuted
            }
        }
        Text {
            objectName: "encItemName"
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
            objectName: "encItemSize"
            text: EncryptKit.size(Number(row.size))
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 11
                weight: 1.4
                color: removeMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Remove " + row.name
                id: removeMouse
                objectName: "encItemRemove"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: row.remove()
            }
        }
    }
}
