// The menu of one file, the same wherever files are listed (folders too): chat
// about it or hand its text to an assistant in the browser, open, preview or
// show it, copy it, mail it or add it to a collection, make a copy, a zip or
// move it, and share it with outside assistants or stop sharing it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Models

BarMenu {
    id: menu
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "fileActionsMenu"
    name: "Actions for " + (menu.file.name ?? "")
    // The file as a row object ({id, name, path, ext, ...}), and as the file
    // actions take it.
    property var file: ({})
    property fileRow row
    // Read as the menu opens, so the last entry says what it will do and the
    // first names the engine that would answer.
    property bool shared: false
    property string chatLabel: "Chat with file"

    // Opens the menu for `file` at the point (x, y) of `item`, where it was clicked.
    function openFor(file, item, x, y) {
        menu.file = file;
        // A row object of a list carries its row; an item known only by its
        // path gets one made from it.
        menu.row = file.row ?? menu.fileActions.rowFor(file.path, file.isDir === true);
        menu.shared = AppState.access.nominated.indexOf(file.id) >= 0;
        menu.chatLabel = menu.fileActions.chatWithFileLabel();
        popup(item, x, y);
    }

    MenuEntry {
        title: menu.chatLabel
        symbol: "bubble.left.and.text.bubble.right"
        onTriggered: AppState.assistant.startChat([menu.file], menu.file.name, "Chat with file")
    }
    MenuEntry {
        text: "Contents → ChatGPT"
        symbol: "sparkles"
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.row, "https://chatgpt.com/")
    }
    MenuEntry {
        text: "Contents → Claude"
        symbol: "sparkles"
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.row, "https://claude.ai/new")
    }
    MenuEntry {
        text: "Contents → Gemini"
        symbol: "sparkles"
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.row, "https://gemini.google.com/app")
    }
    MenuSeparator {}
    MenuEntry {
        text: "Open"
        symbol: "arrow.up.forward.app"
        onTriggered: menu.fileActions.open(menu.row)
    }
    MenuEntry {
        text: "Preview"
        symbol: "eye"
        onTriggered: Preview.toggle(menu.file.path)
    }
    MenuEntry {
        text: "Reveal in Korvane"
        symbol: "square.grid.2x2"
        onTriggered: menu.fileActions.revealInKorvane(menu.row)
    }
    MenuEntry {
        text: "Show in Files"
        symbol: "folder"
        onTriggered: menu.fileActions.showInFiles(menu.row.path)
    }
    MenuSeparator {}
    MenuEntry {
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: menu.fileActions.copyToPasteboard(menu.row)
    }
    MenuEntry {
        text: "Copy path"
        symbol: "link"
        onTriggered: menu.fileActions.copyPath(menu.row.path)
    }
    MenuEntry {
        text: "Send…"
        symbol: "square.and.arrow.up"
        onTriggered: menu.fileActions.sendFile(menu.row)
    }
    MenuEntry {
        text: "Add to File Collection…"
        symbol: "folder.badge.plus"
        onTriggered: AppState.fileCollections.promptAddToCollection([menu.file])
    }
    MenuSeparator {}
    MenuEntry {
        text: "Duplicate"
        symbol: "plus.square.on.square"
        onTriggered: menu.fileActions.duplicate(menu.row)
    }
    MenuEntry {
        text: "Compress"
        symbol: "archivebox"
        onTriggered: menu.fileActions.compress(menu.row)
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
        onTriggered: AppState.access.toggleNominate(menu.row)
    }

    FolderPanel {
        id: moveDialog
        objectName: "moveDialog"
        title: "Choose a destination folder"
        acceptLabel: "Move Here"
        currentFolder: ShellKit.homeFolder()
        onAccepted: menu.fileActions.moveTo(menu.row, selectedFolder)
    }
}
