// Qt's folder panel, as every folder question of the app asks it. Drawn in
// the window, it holds the window while it shows: nothing behind it takes a
// click, the keys or a screen reader's press (ShellKit.holdWindow).
//
// Opened on a folder with no folders inside, Qt's own panel selects nothing
// there, and its accept button then chooses nothing: the folder shown could
// not be picked. There, the folder shown is the one chosen, as the button
// says.
import QtQuick
import QtQuick.Dialogs
import Korvane.Shell

FolderDialog {
    id: panel
    onVisibleChanged: {
        if (panel.visible)
            ShellKit.holdWindow(panel);
    }
    onCurrentFolderChanged: {
        if (String(panel.selectedFolder) === "")
            panel.selectedFolder = panel.currentFolder;
    }
}
