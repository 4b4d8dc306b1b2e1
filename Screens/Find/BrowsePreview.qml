// The preview pane of Browse: the selected file's picture, name and facts
// with Open and Show in Files, or a prompt when nothing is selected. It is
// built anew for another file or for the same file changed on disk.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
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
        delegate: Flickable {
            id: flick
            width: pane.width
            height: pane.height
            contentHeight: body.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property var file: pane.file
            readonly property var facts: file.isDir ? pane.find.browseDirectoryFacts[file.path] : undefined

            ColumnLayout {
                id: body
                x: 20
                width: flick.width - 40
                spacing: 0

                Item { Layout.preferredHeight: 20 }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(240, width * 0.75)
                    radius: 10
                    color: Vesperin.vesperin
                    border.width: 1
                    border.color: Vesperin.char
                    clip: true
                    Symbol {
                        visible: flick.file.isDir
                        anchors.centerIn: parent
                        name: "folder"
                        size: 48
                        color: Vesperin.fgMuted
                    }
                    ThumbnailView {
                        visible: !flick.file.isDir
                        anchors.fill: parent
                        anchors.margins: 12
                        file: flick.file
                        pixel: 360
                    }
                }
                Item { Layout.preferredHeight: 14 }
                Text {
                    objectName: "browsePreviewName"
                    Layout.fillWidth: true
                    text: flick.file.name
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
                }
                Item { Layout.preferredHeight: 4 }
                Text {
                    Layout.fillWidth: true
                    text: AppState.folderLine(flick.file.path)
                    elide: Text.ElideMiddle
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                Item { Layout.preferredHeight: 16 }
                Hairline { Layout.fillWidth: true }
                Item { Layout.preferredHeight: 8 }
                Repeater {
                    model: [
                        { label: "Kind", value: flick.file.isDir ? "Folder"
                                               : (flick.file.ext === "" ? "File" : flick.file.ext.toUpperCase() + " file") },
                        { label: "Size", value: flick.file.isDir
                                                ? (flick.facts ? AppState.byteText(flick.facts.bytes) : "—")
                                                : (flick.file.size < 1 ? "—" : AppState.byteText(flick.file.size)) },
                        { label: flick.file.isDir ? "Files" : "Type",
                          value: flick.file.isDir ? (flick.facts ? AppState.groupedText(flick.facts.fileCount) : "—")
                                                  : (flick.file.group || "—") },
                        { label: "Modified", value: flick.file.modified > 0
                                               ? Qt.formatDateTime(new Date(flick.file.modified * 1000), "yyyy-MM-dd HH:mm") : "—" },
                        { label: "Indexed", value: flick.file.id > 0 ? "Yes" : "No" },
                    ]
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 26
                        spacing: 10
                        Text {
                            Layout.preferredWidth: 74
                            text: parent.modelData.label.toUpperCase()
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.8
                        }
                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: parent.modelData.value
                            elide: Text.ElideMiddle
                            color: Vesperin.fgMuted
                            font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                        }
                    }
                }
                Item { Layout.preferredHeight: 16 }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    PaneButton {
                        objectName: "browsePreviewOpen"
                        symbol: flick.file.isDir ? "folder" : "arrow.up.forward.app"
                        label: flick.file.isDir ? "Browse" : "Open"
                        onClicked: flick.file.isDir ? pane.find.browseRoot(flick.file.path) : AppState.open(flick.file)
                    }
                    PaneButton {
                        symbol: "folder"
                        label: "Show in Files"
                        onClicked: AppState.showInFiles(flick.file)
                    }
                    Item { Layout.fillWidth: true }
                }
                Item { Layout.preferredHeight: 20 }
            }
        }
    }

    component PaneButton: Rectangle {
        id: button
        property string symbol
        property string label
        signal clicked()
        implicitWidth: buttonRow.implicitWidth + 22
        implicitHeight: 30
        radius: 8
        color: buttonHover.hovered ? Vesperin.char : Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 12
                color: Vesperin.fgMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
            }
        }
        HoverHandler { id: buttonHover }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }
}
