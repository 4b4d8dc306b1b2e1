// One search result: its tick box (indexed files only; installed
// applications have none) and its card with the picture, the name, the
// folder and the size. A click selects it, a double click opens it, and a
// drag carries it out (with the other ticked results when it is ticked).
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Item {
    id: row
    required property int index
    required property var fileId
    required property string name
    required property string path
    required property var size
    required property bool isDir
    required property var file
    required property var screen
    readonly property FindState find: AppState.find
    readonly property bool ticked: fileId >= 0 && find.selectedResultIDs.indexOf(fileId) >= 0
    readonly property bool current: find.selectedFileID === fileId
    // The reveal applies to the first page only, and not with reduced motion.
    readonly property bool hidden: !screen.reduceMotion && index < screen.searchPageSize
                                   && index >= screen.revealedSearchResultCount
    signal picked()

    objectName: "resultRow:" + index
    implicitHeight: card.implicitHeight
    height: implicitHeight
    opacity: hidden ? 0 : 1
    transform: [
        Scale { origin.x: row.width / 2; xScale: row.hidden ? 0.985 : 1; yScale: xScale },
        Translate { y: row.hidden ? -7 : 0 }
    ]
    Behavior on opacity { enabled: !row.screen.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

    RowLayout {
        anchors.fill: parent
        spacing: 9

        Rectangle {
            objectName: "resultTick"
            visible: row.fileId >= 0
            Layout.preferredWidth: 17
            Layout.preferredHeight: 17
            radius: 4
            color: row.ticked ? Vesperin.aurora : "transparent"
            border.color: row.ticked ? Vesperin.aurora : Vesperin.fgFaint
            border.width: 1.5
            Symbol {
                anchors.centerIn: parent
                visible: row.ticked
                name: "checkmark"
                size: 11
                weight: 2
                color: Vesperin.onAccent
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: row.find.toggleResultSelection(row.fileId)
            }
            HoverHandler { id: tickHover }
            ToolTip.visible: tickHover.hovered
            ToolTip.text: row.ticked ? "Deselect" : "Select"
        }

        FileDragArea {
            id: card
            objectName: "resultCard"
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 24
            path: row.path
            selection: row.ticked ? row.find.selectedResultPaths() : []

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: row.ticked || row.current ? Vesperin.auroraSoft : Vesperin.onyx
                border.color: row.ticked || row.current ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.6)
                                                        : Vesperin.char
                border.width: row.ticked || row.current ? 1.5 : 1
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    row.find.selectRow(row.index);
                    row.picked();
                }
                onDoubleClicked: {
                    row.find.selectRow(row.index);
                    row.find.openSelected();
                }
            }
            RowLayout {
                id: content
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 13
                V2Thumb { file: row.file; big: false }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "resultName"
                        Layout.fillWidth: true
                        text: row.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "resultFolder"
                        Layout.fillWidth: true
                        text: AppState.folderLine(row.path)
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                }
                Text {
                    objectName: "resultSize"
                    Layout.leftMargin: 8
                    text: row.isDir ? "folder" : row.size < 1 ? "—" : AppState.byteText(row.size)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
            }
        }
    }
}
