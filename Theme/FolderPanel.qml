// Qt's folder panel, as every folder question of the app asks it. Opened on a
// folder with no folders inside, Qt's own panel selects nothing there, and
// its accept button then chooses nothing: the folder shown could not be
// picked. There, the folder shown is the one chosen, as the button says.
import QtQuick
import QtQuick.Dialogs

FolderDialog {
    id: panel
    onCurrentFolderChanged: {
        if (String(panel.selectedFolder) === "")
            panel.selectedFolder = panel.currentFolder;
    }
}
