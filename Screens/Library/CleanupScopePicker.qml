// What the clean-up lists cover: the system disk, one of the external drives
// or a folder the user picks. The closed control names the scope; the menu
// lists the choices, and choosing one (the current one too) rebuilds the list.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Pressable {
    id: picker
    objectName: "cleanupScopePicker"
    required property CleanupState cleanup
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Scope: " + CleanupScreenTexts.scopeLabel(cleanup.cleanupScope, cleanup.cleanupScopeName)
    onActivated: openMenu()

    implicitWidth: row.implicitWidth + 26
    implicitHeight: row.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: Vesperin.char

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Symbol {
            objectName: "cleanupScopeIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: CleanupScreenTexts.scopeIcon(picker.cleanup.cleanupScope)
            size: 12
            color: Vesperin.aurora
        }
        Text {
            objectName: "cleanupScopeLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: CleanupScreenTexts.scopeLabel(picker.cleanup.cleanupScope, picker.cleanup.cleanupScopeName)
            color: Vesperin.fg
            font.family: Vesperin.mono
            font.pixelSize: 12
            font.weight: Font.Medium
            maximumLineCount: 1
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 9
            color: Vesperin.fgMuted
        }
    }
    // The menu is built as it opens, from the drives listed at that moment.
    function openMenu() {
        while (menu.count > 0)
            menu.takeItem(0).destroy();
        for (const entry of CleanupScreenTexts.scopeMenu(picker.cleanup.cleanupExternalVolumesQml())) {
            if (entry.kind === "separator")
                menu.addItem(separatorEntry.createObject(null));
            else
                menu.addItem(scopeEntry.createObject(null, {entry: entry}));
        }
        menu.popup(picker, 0, picker.height + 4);
    }

    function choose(entry) {
        if (entry.kind === "systemDisk")
            picker.cleanup.setCleanupScope("", CleanupScreenTexts.systemDisk);
        else if (entry.kind === "drive")
            picker.cleanup.setCleanupScope(entry.path, entry.title);
        else if (entry.kind === "folder")
            picker.cleanup.pickCleanupFolder();
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: picker.openMenu()
    }

    BarMenu {
        id: menu
        objectName: "cleanupScopeMenu"
        name: "Scope"
    }
    Component {
        id: scopeEntry
        MenuEntry {
            property var entry: ({})
            objectName: "scope:" + entry.title
            title: entry.title
            symbol: entry.icon
            onTriggered: picker.choose(entry)
        }
    }
    Component {
        id: separatorEntry
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: Vesperin.char
            }
        }
    }
}
