// The menu of one file, the same wherever files are listed: hand its text to
// an assistant in the browser, open, preview or show it, copy it, make a copy, a zip
// or move it, and share it with outside assistants or stop sharing it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Shell

BarMenu {
    id: menu
    objectName: "fileActionsMenu"
    // The file as a row object ({id, name, path, ext, ...}).
    property var file: ({})
    // Read as the menu opens, so the last entry says what it will do.
    property bool shared: false

    // Opens the menu for `file` at the point (x, y) of `item`, where it was clicked.
    function openFor(file, item, x, y) {
        menu.file = file;
        menu.shared = AppState.nominated.indexOf(file.id) >= 0;
        popup(item, x, y);
    }

    MenuEntry {
        text: "Contents → ChatGPT"
        symbol: "sparkles"
        onTriggered: AppState.copyContentsAndOpen(menu.file, "https://chatgpt.com/")
    }
    MenuEntry {
        text: "Contents → Claude"
        symbol: "sparkles"
        onTriggered: AppState.copyContentsAndOpen(menu.file, "https://claude.ai/new")
    }
    MenuEntry {
        text: "Contents → Gemini"
        symbol: "sparkles"
        onTriggered: AppState.copyContentsAndOpen(menu.file, "https://gemini.google.com/app")
    }
    MenuSeparator {}
    MenuEntry {
        text: "Open"
        symbol: "arrow.up.forward.app"
        onTriggered: AppState.open(menu.file)
    }
    MenuEntry {
        text: "Preview"
        symbol: "eye"
        onTriggered: Preview.toggle(menu.file.path)
    }
    MenuEntry {
        text: "Show in Files"
        symbol: "folder"
        onTriggered: AppState.showInFiles(menu.file)
    }
    MenuSeparator {}
    MenuEntry {
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: AppState.copyToPasteboard(menu.file)
    }
    MenuEntry {
        text: "Copy path"
        symbol: "link"
        onTriggered: AppState.copyPath(menu.file)
    }
    MenuSeparator {}
    MenuEntry {
        text: "Duplicate"
        symbol: "plus.square.on.square"
        onTriggered: AppState.duplicate(menu.file)
    }
    MenuEntry {
        text: "Compress"
        symbol: "archivebox"
        onTriggered: AppState.compress(menu.file)
    }
    MenuEntry {
        text: "Move to…"
        symbol: "folder.badge.gearshape"
        onTriggered: moveDialog.open()
    }
    MenuSeparator {}
    MenuEntry {
        text: menu.shared ? "Remove from MCP" : "Nominate for MCP"
        symbol: "point.3.connected.trianglepath.dotted"
        onTriggered: AppState.toggleNominate(menu.file)
    }

    FolderDialog {
        id: moveDialog
        title: "Move “" + (menu.file.name || "") + "” to…"
        acceptLabel: "Move here"
        onAccepted: AppState.moveTo(menu.file, selectedFolder)
    }
}
