// The folder chooser of the Sources screen and its cards: picks one folder
// and hands it on as a list of URLs.
import QtQuick
import QtQuick.Dialogs

FolderDialog {
    id: picker
    objectName: "folderPicker"
    property string startFolder: ""
    signal picked(var urls)

    currentFolder: startFolder !== "" ? "file://" + startFolder : ""
    onAccepted: picker.picked([selectedFolder])
}
