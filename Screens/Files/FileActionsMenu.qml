// The menu of one file, the same wherever files are listed (folders too): chat
// about it or hand its text to an assistant in the browser, open, preview or
// show it, copy it, mail it or add it to a collection, make a copy, a zip or
// move it, and share it with outside assistants or stop sharing it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Shell

BarMenu {
    id: menu
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "fileActionsMenu"
    // The file as a row object ({id, name, path, ext, ...}).
    property var file: ({})
    // Read as the menu opens, so the last entry says what it will do and the
    // first names the engine that would answer.
    property bool shared: false
    property string chatLabel: "Chat with file"

    // Opens the menu for `file` at the point (x, y) of `item`, where it was clicked.
    function openFor(file, item, x, y) {
        menu.file = file;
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
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.file, "https://chatgpt.com/")
    }
    MenuEntry {
        text: "Contents → Claude"
        symbol: "sparkles"
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.file, "https://claude.ai/new")
    }
    MenuEntry {
        text: "Contents → Gemini"
        symbol: "sparkles"
        onTriggered: menu.fileActions.copyContentsAndOpen(menu.file, "https://gemini.google.com/app")
    }
    MenuSeparator {}
    MenuEntry {
        text: "Open"
        symbol: "arrow.up.forward.app"
        onTriggered: menu.fileActions.openRow(menu.file)
    }
    MenuEntry {
        text: "Preview"
        symbol: "eye"
        onTriggered: Preview.toggle(menu.file.path)
    }
    MenuEntry {
        text: "Reveal in Korvane"
        symbol: "square.grid.2x2"
        onTriggered: menu.fileActions.revealRowInKorvane(menu.file)
    }
    MenuEntry {
        text: "Show in Files"
        symbol: "folder"
        onTriggered: menu.fileActions.showRowInFiles(menu.file)
    }
    MenuSeparator {}
    MenuEntry {
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: menu.fileActions.copyRow(menu.file)
    }
    MenuEntry {
        text: "Copy path"
        symbol: "link"
        onTriggered: menu.fileActions.copyPath(menu.file)
    }
    MenuEntry {
        text: "Send…"
        symbol: "square.and.arrow.up"
        onTriggered: menu.fileActions.sendFile(menu.file)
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
        onTriggered: menu.fileActions.duplicateRow(menu.file)
    }
    MenuEntry {
        text: "Compress"
        symbol: "archivebox"
        onTriggered: menu.fileActions.compressRow(menu.file)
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
        onTriggered: AppState.access.toggleNominate(menu.file)
    }

    FolderDialog {
        id: moveDialog
        objectName: "moveDialog"
        title: "Choose a destination folder"
        acceptLabel: "Move Here"
        currentFolder: ShellKit.homeFolder()
        onAccepted: menu.fileActions.moveRowTo(menu.file, selectedFolder)
    }
}
