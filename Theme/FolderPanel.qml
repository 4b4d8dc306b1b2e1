// Qt's folder panel, as every folder question of the app asks it. Drawn in
// the window, it holds the window while it shows: nothing behind it takes a
// click, the keys or a screen reader's press (ShellKit.holdWindow). There it
// also chooses the folder it shows, as its "… Here" buttons say, until a
// folder in its list is picked.
import QtQuick
import QtQuick.Dialogs
import Korvane.Shell

FolderDialog {
    id: panel
    onVisibleChanged: {
        if (panel.visible)
            ShellKit.holdWindow(panel);
    }
}
