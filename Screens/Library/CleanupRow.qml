// One file of the clean-up list: a check box, its type, name and folder, when
// it was last opened, its extension and size. A click selects it (Shift: the
// range from the anchor, Ctrl: adds or removes it); the secondary click opens
// the file's menu. A file on its way to the Trash, or just compressed, fades
// out and takes no clicks; one going into the Glacier archive has snow falling
// over it as it goes.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup
import Korvane.Drive

Pressable {
    id: row
    objectName: "cleanRow:" + name
    required property CleanupState cleanup
    required property real fileId
    required property string name
    required property string path
    required property string ext
    required property real size
    required property real accessed
    required property bool isDir
    required property bool selected
    required property var file
    // Opens the file's menu at a point of this row.
    signal menuRequested(var file, Item item, real x, real y)

    // A row to a listener: the file, picked or not; Space or Return picks it
    // or lets it go (as a Ctrl+click does), the menu key opens its menu.
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: path
    Accessible.selectable: true
    Accessible.selected: selected
    onActivated: cleanup.cleanupRowTapped(fileId, false, true)
    hasMenu: true
    onMenuByKey: menuRequested(file, row, width / 2, height / 2)

    readonly property bool archiving: cleanup.glacierDepartingIDs.indexOf(fileId) >= 0
    readonly property bool leaving: archiving || cleanup.trashDepartingIDs.indexOf(fileId) >= 0

    width: parent ? parent.width : 600
    implicitHeight: layout.implicitHeight + 18
    height: implicitHeight
    enabled: !leaving
    opacity: leaving ? 0 : 1
    Behavior on opacity {
        NumberAnimation { duration: row.archiving ? 1000 : 350; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.archiving ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.2)
             : row.selected ? Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.08)
             : "transparent"
        border.width: 1
        border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, row.archiving ? 0.6 : 0)
    }

    // While the file goes into the Glacier archive, a snowfall over the row.
    Item {
        anchors.fill: parent
        clip: true
        Loader {
            objectName: "cleanRowSnowfall"
            anchors.fill: parent
            active: row.archiving
            sourceComponent: SnowfallOverlay { flakes: 16 }
        }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 11

        Rectangle {
            objectName: "cleanRowCheck"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            radius: 5
            color: row.selected ? Vesperin.signal : "transparent"
            border.width: 1.5
            border.color: row.selected ? Vesperin.signal : Vesperin.charBright
            Symbol {
                anchors.centerIn: parent
                name: "checkmark"
                size: 8
                weight: 2
                color: Vesperin.onAccent
                opacity: row.selected ? 1 : 0
            }
        }
        V2FileIcon {
            ext: row.ext
            isDir: row.isDir
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.name
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                objectName: "cleanRowFolder"
                Layout.fillWidth: true
                text: CleanupScreenTexts.folderText(row.path)
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Item { Layout.preferredWidth: 8 }
        Column {
            Layout.preferredWidth: 92
            spacing: 2
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: "opened"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 8
                font.weight: Font.Medium
            }
            Text {
                objectName: "cleanRowOpened"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: CleanupScreenTexts.openedText(row.accessed)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Text {
            Layout.preferredWidth: 64
            horizontalAlignment: Text.AlignRight
            text: CleanupScreenTexts.extText(row.ext)
            elide: Text.ElideRight
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
        Text {
            objectName: "cleanRowSize"
            Layout.preferredWidth: 80
            horizontalAlignment: Text.AlignRight
            text: CleanupScreenTexts.bytes(row.size)
            color: Vesperin.fg
            font.family: Vesperin.mono
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        objectName: "cleanRowMouse"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                row.menuRequested(row.file, row, mouse.x, mouse.y);
                return;
            }
            row.cleanup.cleanupRowTapped(row.fileId, (mouse.modifiers & Qt.ShiftModifier) !== 0,
                                         (mouse.modifiers & Qt.ControlModifier) !== 0);
        }
    }
}
