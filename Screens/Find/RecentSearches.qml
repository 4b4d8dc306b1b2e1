// The recent searches under an empty search box, three chips to a row, most
// recent first; a chip runs its search again. "Clear" forgets them all.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Item {
    id: recent
    objectName: "recentSearches"
    readonly property FindState find: AppState.find
    readonly property var searches: find.recentSearches

    implicitHeight: searches.length === 0 ? hint.y + hint.height : block.y + block.height
    height: visible ? implicitHeight : 0

    Text {
        id: hint
        objectName: "recentHint"
        visible: recent.searches.length === 0
        y: 22
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Your recent searches will show up here."
        color: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 13
    }

    Column {
        id: block
        visible: recent.searches.length > 0
        y: 18
        width: parent.width
        spacing: 10

        RowLayout {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(520, parent.width)
            spacing: 8
            Text {
                text: "RECENT"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1.2
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "recentClear"
                text: "Clear"
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                PressArea {
                    Accessible.name: "Clear recent searches"
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onActivated: recent.find.clearRecentSearches()
                }
            }
        }
        Repeater {
            model: Math.floor((recent.searches.length + 2) / 3)
            Row {
                id: chipRow
                required property int index
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: recent.searches.slice(chipRow.index * 3, chipRow.index * 3 + 3)
                    Rectangle {
                        id: chip
                        required property string modelData
                        objectName: "recentChip:" + modelData
                        width: Math.min(chipText.implicitWidth + 26, (block.width - 16) / 3)
                        height: chipText.implicitHeight + 14
                        radius: height / 2
                        color: Vesperin.onyx
                        border.color: Vesperin.char
                        border.width: 1
                        Text {
                            id: chipText
                            x: 13
                            width: parent.width - 26
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData
                            elide: Text.ElideRight
                            color: Vesperin.fgMuted
                            font.family: Vesperin.sans; font.pixelSize: 12
                        }
                        PressArea {
                            Accessible.name: chip.modelData
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onActivated: {
                                recent.find.searchText = chip.modelData;
                                recent.find.submitSearch();
                            }
                        }
                    }
                }
            }
        }
    }
}
