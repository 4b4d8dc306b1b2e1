// A file's square thumbnail in the chat: the picture once the shared cache
// delivers it (asked for once, at three times the tile's size), else a
// "photo" placeholder.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: tile
    property string path
    property double modified: 0
    property double fileSize: 0
    property bool isDir: false
    property real size: 78

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Vesperin.vesperin
        visible: !thumb.hasImage
        Symbol {
            anchors.centerIn: parent
            name: "photo"
            size: 16
            color: Vesperin.fgFaint
        }
    }
    ThumbnailImage {
        id: thumb
        objectName: "chatTileImage"
        anchors.fill: parent
        active: !tile.isDir
        once: true
        crop: true
        radius: 8
        path: tile.path
        mtime: tile.modified
        fileSize: tile.fileSize
        pixel: tile.size * 3
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Vesperin.char
    }
}
