// One file of a near-duplicate set; the whole line opens the file's details.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell
import Korvane.Cleanup

Pressable {
    id: line
    readonly property DetailState detail: AppState.detail
    Accessible.name: file ? file.name : ""
    Accessible.role: Accessible.ListItem
    onActivated: line.detail.openDetail(line.file.row)
    objectName: "similarFile:" + (file ? file.name : "")
    property var file: ({})
    property bool kept: false

    width: parent ? parent.width : 600
    height: layout.implicitHeight + 14
    radius: 8
    color: kept ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.05) : "transparent"

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 10

        V2FileIcon { ext: line.file.ext || "" }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            spacing: 2
            Row {
                id: nameRow
                Layout.fillWidth: true
                spacing: 6
                Text {
                    width: Math.min(implicitWidth, nameRow.width - (keptPill.visible ? keptPill.width + 6 : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.file.name || ""
                    elide: Text.ElideMiddle
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                DotPill {
                    id: keptPill
                    objectName: "similarKept"
                    visible: line.kept
                    anchors.verticalCenter: parent.verticalCenter
                    text: "newest — kept"
                    tint: Vesperin.aurora
                }
            }
            Text {
                Layout.fillWidth: true
                text: line.file.path || ""
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Text {
            objectName: "similarFileSize"
            text: LibraryScreenTexts.bytes(line.file.size || 0)
            color: Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
        Text {
            objectName: "similarFileDate"
            Layout.preferredWidth: 90
            horizontalAlignment: Text.AlignRight
            text: LibraryScreenTexts.fileDate(line.file.modified || 0)
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: line.detail.openDetail(line.file.row)
    }
}
