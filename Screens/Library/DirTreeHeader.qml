// What floats over the folder tree's top-left corner: the order switch
// ("Largest" or "Fastest growing · 30d"), the legend of the outlines and what
// the sizes leave out.
import QtQuick
import Korvane.Shell
import Korvane.Cleanup

Row {
    id: header
    required property CleanupState cleanup
    spacing: 10

    Rectangle {
        width: chips.implicitWidth + 6
        height: chips.implicitHeight + 6
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.85)
        border.width: 1
        border.color: Vesperin.char
        Row {
            id: chips
            anchors.centerIn: parent
            spacing: 3
            DirTreeSortChip {
                objectName: "dirSortLargest"
                title: "Largest"
                on: !header.cleanup.dirSortByGrowth
                onClicked: header.cleanup.setDirSortByGrowth(false)
            }
            DirTreeSortChip {
                objectName: "dirSortGrowth"
                title: "Fastest growing · 30d"
                on: header.cleanup.dirSortByGrowth
                onClicked: header.cleanup.setDirSortByGrowth(true)
            }
        }
    }
    Rectangle {
        width: legend.implicitWidth + 22
        height: legend.implicitHeight + 12
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.85)
        border.width: 1
        border.color: Vesperin.char
        Row {
            id: legend
            anchors.centerIn: parent
            spacing: 14
            DirTreeLegendItem { swatch: Vesperin.aurora; label: "Indexed" }
            DirTreeLegendItem { swatch: Vesperin.solar; dashed: true; label: "On disk · not indexed" }
            // The sizes are those of indexed files, so what the index never
            // holds (hidden files and folders such as .cache) is not in them.
            Text {
                objectName: "dirTreeLeftOut"
                anchors.verticalCenter: parent.verticalCenter
                text: "Hidden files and folders not counted"
                font.family: Vesperin.mono
                font.pixelSize: 9
                color: Vesperin.fgFaint
            }
        }
    }
}
