// The folder chooser of the Sources screen and its cards: picks one folder
// and hands it on as a list of URLs. It opens in `startFolder`, else in the
// home folder.
import QtQuick
import Korvane.Theme
import Korvane.Shell

FolderPanel {
    id: picker
    objectName: "folderPicker"
    property string startFolder: ""
    signal picked(var urls)

    currentFolder: startFolder !== "" ? "file://" + startFolder : ShellKit.homeFolder()
    onAccepted: picker.picked([selectedFolder])
}
