// Qt's file panel, as every file question of the app asks it (to open one
// file or several, or to save one). Drawn in the window, it holds the window
// while it shows: nothing behind it takes a click, the keys or a screen
// reader's press (ShellKit.holdWindow).
import QtQuick
import QtQuick.Dialogs
import Korvane.Shell

FileDialog {
    id: panel
    onVisibleChanged: {
        if (panel.visible)
            ShellKit.holdWindow(panel);
    }
}
