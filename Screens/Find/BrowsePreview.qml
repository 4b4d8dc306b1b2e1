// The preview pane of Browse: the selected file's details (the inline detail
// pane, topped by its picture), or a prompt when nothing is selected. It is
// built anew for another file or for the same file changed on disk.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Files
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: pane
    objectName: "browsePreview"
    readonly property FindState find: AppState.find
    readonly property var file: find.selectedFileObj
    // The pane's identity: path, modified time and size.
    readonly property string identity: file === null ? "" : file.path + "|" + file.modified + "|" + file.size

    color: Vesperin.rail

    Column {
        objectName: "browsePreviewEmpty"
        visible: pane.file === null
        anchors.centerIn: parent
        spacing: 10
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "doc.text.magnifyingglass"
            size: 28
            weight: 0.8
            color: Vesperin.fgFaint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a file to preview"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 13
        }
    }

    // Built anew for each identity (another file, or the file changed on disk).
    Repeater {
        model: pane.identity !== "" ? [pane.identity] : []
        delegate: FileDetailPane {
            width: pane.width
            height: pane.height
        }
    }
}
