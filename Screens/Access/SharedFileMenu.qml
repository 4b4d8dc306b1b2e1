// The context menu of a shared file: copy a prompt, read it in an installed
// assistant, show it in the file manager, stop sharing it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

BarMenu {
    id: menu
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "sharedFileMenu"
    name: "Actions for " + (menu.file.name ?? "")
    readonly property AccessState access: AppState.access
    property var file: ({})
    property var screen
    // The row or cell the keys opened the menu from, null for the pointer.
    property Item opener: null
    readonly property var assistants: menu.access.sharableAssistants

    // At the pointer, or, opened from the keys, under the row or cell `at`.
    function openFor(f, at) {
        menu.file = f;
        menu.opener = at || null;
        if (at)
            menu.popup(at, 0, at.height);
        else
            menu.popup();
    }

    MenuEntry {
        text: "Copy prompt"
        symbol: "doc.on.doc"
        onTriggered: menu.access.copyFilePrompt(menu.file.row)
    }
    Instantiator {
        model: menu.assistants
        delegate: MenuEntry {
            required property var modelData
            title: "Read in " + modelData.name
            symbol: "arrow.up.forward.app"
            onTriggered: menu.access.openFileInAssistant(menu.file.row, modelData.id)
        }
        onObjectAdded: (index, object) => menu.insertItem(1 + index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    MenuEntry {
        text: "No assistant apps installed"
        enabled: false
        visible: menu.assistants.length === 0
        height: visible ? implicitHeight : 0
    }
    MenuSeparator {}
    MenuEntry {
        text: "Show in Files"
        symbol: "folder"
        onTriggered: menu.fileActions.showInFiles(menu.file.path)
    }
    MenuEntry {
        text: "Stop sharing"
        symbol: "xmark.circle"
        onTriggered: {
            const row = menu.file.row;
            if (menu.opener)
                menu.screen.removeKeepingKeys(menu.opener, () => menu.access.removeSharedFile(row), "");
            else
                menu.access.removeSharedFile(row);
        }
    }
}
