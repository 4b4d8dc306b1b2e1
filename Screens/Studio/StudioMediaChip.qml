// One image of the document: its thumbnail (or a symbol), a badge for a
// rendered chart or map, its name, the style button of a map that can be
// restyled, and the remove button. It can be dragged out as a file.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

FileDragArea {
    id: chip
    required property StudioState studio
    required property StudioSidebarModel side
    required property string path
    // Worked out from the disk each time the chip is made or the list changes.
    readonly property var info: {
        chip.studio.media;
        chip.studio.brand;
        return chip.side.mediaChip(chip.path);
    }

    objectName: "studioMediaChip:" + info.name
    url: info.file
    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 8

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && !removeButton.hovered && !styleButton.hovered
    ToolTip.text: chip.info.tooltip
    ToolTip.delay: 600

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Vesperin.onyx
        border.width: 1
        border.color: chip.info.artifact ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35) : Vesperin.char
    }
    Row {
        id: row
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Item {
            width: thumb.status === Image.Ready ? 18 : 12
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            Image {
                id: thumb
                anchors.fill: parent
                visible: status === Image.Ready
                source: chip.info.file
                sourceSize: Qt.size(36, 36)
                fillMode: Image.PreserveAspectCrop
                asynchronous: false
                cache: false
            }
            Symbol {
                objectName: "studioMediaFallback"
                visible: thumb.status !== Image.Ready
                anchors.centerIn: parent
                name: chip.info.artifact ? "chart.bar.doc.horizontal" : "photo"
                size: 9
                color: Vesperin.fgMuted
            }
        }
        Symbol {
            objectName: "studioMediaBadge"
            visible: chip.info.artifact
            name: chip.info.map ? "map" : "chart.bar.xaxis"
            size: 8
            color: Vesperin.aurora
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            width: Math.min(implicitWidth, 110)
            text: chip.info.name
            color: Vesperin.fg
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            elide: Text.ElideMiddle
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: styleButton
            objectName: "studioMapStyle"
            Accessible.name: "Map style"
            visible: chip.info.styleable
            width: 10; height: 10
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Open the map style controller — gradient, scale, 3D, labels"
            background: Item {}
            contentItem: Symbol { name: "paintpalette"; size: 8; color: Vesperin.aurora }
            onClicked: chip.side.styleMap(chip.path)
        }
        AbstractButton {
            id: removeButton
            objectName: "studioRemoveMedia"
            Accessible.name: "Remove " + chip.info.name
            width: 10; height: 10
            anchors.verticalCenter: parent.verticalCenter
            background: Item {}
            contentItem: Symbol { name: "xmark"; size: 6; weight: 1.6; color: Vesperin.fgFaint }
            onClicked: chip.studio.removeMedia(chip.path)
        }
    }
}
