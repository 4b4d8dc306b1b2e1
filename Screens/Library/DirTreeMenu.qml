// The menu of a folder-tree node: show it in the file manager, open it, copy
// its path; hand a folder to the Glacier archive sheet, add the node to a
// transfer package or share it with AI; move it to the Trash.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

BarMenu {
    id: menu
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "dirTreeMenu"
    name: "Actions for " + (menu.node.name ?? "")
    required property CleanupState cleanup
    // The node as the tree hands it ({name, path, isDir, ...}).
    property var node: ({})
    readonly property bool folder: node.isDir === true

    function openFor(child, item, x, y) {
        menu.node = child;
        popup(item, x, y);
    }

    MenuEntry {
        text: "Show in Files"
        symbol: "app.window"
        onTriggered: menu.fileActions.showInFiles(menu.node.path)
    }
    MenuEntry {
        text: menu.folder ? "Open in Files" : "Open"
        symbol: "arrow.up.forward.app"
        onTriggered: menu.fileActions.open(menu.fileActions.rowFor(menu.node.path, menu.folder))
    }
    MenuEntry {
        text: "Copy path"
        symbol: "doc.on.doc"
        onTriggered: {
            AppState.bridge.copyText(menu.node.path);
            AppState.shell.flashToast("Copied path");
        }
    }
    MenuSeparator {}
    MenuEntry {
        text: "Add to Glacier Archive…"
        symbol: "snowflake"
        visible: menu.folder
        height: visible ? implicitHeight : 0
        onTriggered: menu.cleanup.openArchiveSheet(menu.node.path)
    }
    MenuEntry {
        text: "Add to Package && transfer"
        symbol: "shippingbox"
        onTriggered: AppState.bundles.addDirToPackage(menu.node.path)
    }
    MenuEntry {
        text: "Share with AI"
        symbol: "point.3.connected.trianglepath.dotted"
        onTriggered: AppState.access.shareDirWithAI(menu.node.path)
    }
    MenuSeparator {}
    MenuEntry {
        text: "Move to Trash"
        symbol: "trash"
        onTriggered: menu.cleanup.trashDir(menu.node)
    }
}
