// One file's square tile: its thumbnail, asked for once, cut to fill the
// square; a photo symbol on onyx until (or unless) one arrives.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: tile
    property var file: ({})
    width: 78
    height: 78

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Vesperin.onyx
        visible: !thumb.hasImage
        Symbol { anchors.centerIn: parent; name: "photo"; size: 16; color: Vesperin.fgFaint }
    }
    ThumbnailImage {
        id: thumb
        objectName: "tileThumb"
        anchors.fill: parent
        once: true
        crop: true
        radius: 8
        path: tile.file.path || ""
        mtime: tile.file.modified || 0
        fileSize: tile.file.size || 0
        pixel: 234
        preferApplicationIcon: false
        visible: hasImage
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Vesperin.char
    }
}
