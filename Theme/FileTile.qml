// A file's square thumbnail (the chat's grids, Insights' answers): the
// picture once the shared cache delivers it (asked for once, at three times
// the tile's size, cut to fill the square). Until then, or when there is
// none, a picture shows the "photo" placeholder and any other file its type,
// as the other file lists show it: the desktop's icon for the type, else the
// drawn type tile (a folder always the tile).
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: tile
    property string path
    property string ext
    property double modified: 0
    property double fileSize: 0
    property bool isDir: false
    // The file is a photo or picture (TypeGroups::isPicture, a file row's
    // "isPicture").
    property bool isPicture: false
    property real size: 78
    // Behind the placeholder.
    property color fill: Vesperin.vesperin

    readonly property string typeIconUrl: isDir || isPicture ? "" : ShellKit.typeIcon(ext)

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: tile.fill
        visible: !thumb.hasImage
        Symbol {
            objectName: "tilePhoto"
            visible: tile.isPicture
            anchors.centerIn: parent
            name: "photo"
            size: 16
            color: Vesperin.fgFaint
        }
        Image {
            objectName: "tileTypeIcon"
            visible: !tile.isPicture && tile.typeIconUrl !== ""
            anchors.centerIn: parent
            width: Math.round(tile.size * 0.6)
            height: width
            source: tile.typeIconUrl
            sourceSize: Qt.size(width * 2, height * 2)
            fillMode: Image.PreserveAspectFit
        }
        V2FileIcon {
            objectName: "tileType"
            visible: !tile.isPicture && tile.typeIconUrl === ""
            anchors.centerIn: parent
            ext: tile.ext
            isDir: tile.isDir
            big: tile.size >= 60
        }
    }
    ThumbnailImage {
        id: thumb
        objectName: "tileThumb"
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
